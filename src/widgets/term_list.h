// The term list of the advanced search dialogs (ListWidgetDragDropTerms):
// terms one per row, unique and in natural order, filled by paste, text drops
// and the dialogs' Add commands. Its term list is a settings value: the
// control binding stores what signalFileListChanged carries.
#pragma once

#include <QListWidget>
#include <QStringList>

namespace lexmera {

class ListWidgetDragDropTerms : public QListWidget
{
    Q_OBJECT
public:
    explicit ListWidgetDragDropTerms(QWidget *parent = nullptr);

    // Appends, keeps first occurrences, sorts naturally (stable), rebuilds the
    // rows; emits signalFileListChanged even when nothing changed.
    void addTerms(const QStringList &terms);
    // Removes the selected rows, or every term without a selection; emits.
    void removeTerms();
    void removeAllTerms();
    QStringList getTerms() const { return m_terms; }
    QStringList getSelectedItems() const;
    void copyItems();
    void pasteItems();

    // Lines of the text, trimmed, empty ones dropped.
    static QStringList get_terms_from_text(const QString &text);
    static QStringList naturalSort(const QStringList &texts);
    static QStringList getUniqueEntries(const QStringList &items);

signals:
    void signalFileListChanged(const QStringList &terms);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildRows();
    void syncTermsFromRows();
    void showContextMenu(const QPoint &pos);

    QStringList m_terms;
    bool m_rebuilding = false;
};

} // namespace lexmera
