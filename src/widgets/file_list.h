// The file list of the corpus builders (ListViewDragDrop): full paths, each
// once, in natural order; files dropped from outside when their extension is
// allowed; rows reordered by dragging; copy and removal of selected rows. A
// view over FileListModel, which replaces its whole list in one model reset
// per change so that thousands of files stay responsive.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

namespace lexmera {

// The drag type of rows moved inside one file list; payload: ascending,
// unique row numbers in decimal joined by ",", UTF-8.
inline constexpr char kFileRowsMimeType[] = "application/x-lexmera-file-rows";

// Each extension plus its upper-case form, sorted, without duplicates.
QStringList withUpperCaseExtensions(const QStringList &extensions);

// Ordered full paths; shows the file name (or the full path with
// `displayFullPath`); the full path is also under Qt::UserRole.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit FileListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    const QStringList &paths() const { return m_paths; }
    // Replaces the whole list in one reset.
    void setPaths(const QStringList &paths);
    bool displayFullPath() const { return m_displayFullPath; }
    void setDisplayFullPath(bool on);

    // Moves the rows named in a drag payload as one block before `dropRow`
    // (rowCount() for the end); invalid and repeated numbers are ignored.
    void moveRows(const QByteArray &payload, int dropRow);

private:
    QStringList m_paths;
    bool m_displayFullPath = false;
};

class ListViewDragDrop : public QListView
{
    Q_OBJECT
    Q_PROPERTY(bool displayFullPath READ displayFullPath WRITE setDisplayFullPath)
public:
    explicit ListViewDragDrop(QWidget *parent = nullptr,
                              const QStringList &extensions = {QStringLiteral(".txt")});

    void setValidExtensions(const QStringList &extensions);
    QStringList validExtensions() const { return m_extensions; }
    bool displayFullPath() const;
    void setDisplayFullPath(bool on);

    // Merges the paths (exact text equality), sorts naturally, emits
    // signalFileListChanged (also when nothing was new).
    void addFiles(const QStringList &paths);
    // Removes the selected rows, or all rows without a selection; emits.
    void removeFiles();
    QStringList getFileNames() const;
    int getFileCount() const;
    // Selected rows' paths on the clipboard, joined by "\n", selection order.
    void copyItems();
    QStringList getSelectedItems() const;
    QList<int> getSelectedRows() const;
    static QStringList naturalSort(const QStringList &texts);

    FileListModel *fileModel() const { return m_model; }

    // The drop of rows dragged inside this list (what dropEvent does for an
    // internal drag): moves them before the row at `pos` (viewport
    // coordinates; below the rows: the end) and emits signalFileListChanged.
    void dropInternalRows(const QMimeData *data, const QPoint &pos);

signals:
    void signalFileListChanged();
    void signalCurrentFilePathChanged(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool isInternalDrag(const QDropEvent *event) const;
    int dropRowAt(const QPoint &pos) const;
    void showContextMenu(const QPoint &pos);

    FileListModel *m_model;
    QStringList m_extensions;
};

} // namespace lexmera
