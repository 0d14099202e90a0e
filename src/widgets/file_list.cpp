// File list model and view. Every change (add, remove, reorder) builds the
// new path list first and hands it to the model in one reset; only the
// display text of visible rows is worked out, on demand.
#include "widgets/file_list.h"

#include "base/natural_sort.h"
#include "base/walk_file_paths.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace lexmera {

// Drop handlers compare an extension by exact text, so each accepted form is listed twice. For
// {".txt"} the result is {".TXT", ".txt"}, with upper case first because the default sort is
// case-sensitive.
QStringList withUpperCaseExtensions(const QStringList &extensions)
{
    QStringList out;
    for (const QString &ext : extensions)
        out << ext << ext.toUpper();
    out.removeDuplicates();
    out.sort();
    return out;
}

FileListModel::FileListModel(QObject *parent) : QAbstractListModel(parent) {}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invisible root has children, so any valid parent reports none.
    return parent.isValid() ? 0 : m_paths.size();
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // Guards against an index from before the last reset, whose row may now be past the end.
    if (!index.isValid() || index.row() >= m_paths.size())
        return QVariant();
    const QString &path = m_paths.at(index.row());
    if (role == Qt::DisplayRole)
        return m_displayFullPath ? path : QFileInfo(path).fileName();
    if (role == Qt::UserRole)
        return path;
    return QVariant();
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    // An invalid index stands for the empty area below the rows. Making it drop-enabled lets a
    // drag end past the last row, which dropRowAt turns into the end of the list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList FileListModel::mimeTypes() const
{
    return {QString::fromLatin1(kFileRowsMimeType)};
}

QMimeData *FileListModel::mimeData(const QModelIndexList &indexes) const
{
    // Selected indexes come in selection order. Sorting them and dropping repeats gives the
    // ascending, unique payload that moveRows reads; a selection of 3 then 1 becomes "1,3".
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList numbers;
    for (int row : rows)
        numbers << QString::number(row);
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kFileRowsMimeType), numbers.join(QLatin1Char(',')).toUtf8());
    return data;
}

void FileListModel::setPaths(const QStringList &paths)
{
    // The begin/end pair around the swap makes the view drop every index and selection and ask for
    // rowCount again. There is one signal pair however many paths change.
    beginResetModel();
    m_paths = paths;
    endResetModel();
}

void FileListModel::setDisplayFullPath(bool on)
{
    // A repeated value changes nothing, so no repaint is asked for.
    if (on == m_displayFullPath)
        return;
    m_displayFullPath = on;
    // Only the display text differs, so dataChanged over all rows is enough, and it keeps the
    // selection and current row that a reset would clear. An empty list needs no signal, and
    // index(0) would be invalid there.
    if (!m_paths.isEmpty())
        emit dataChanged(index(0), index(m_paths.size() - 1), {Qt::DisplayRole});
}

void FileListModel::moveRows(const QByteArray &payload, int dropRow)
{
    // Numbers that do not parse or fall outside the current list are skipped. If nothing is left
    // after sorting and removing repeats, there is nothing to move.
    QList<int> rows;
    for (const QByteArray &part : payload.split(',')) {
        bool ok = false;
        const int row = part.trimmed().toInt(&ok);
        if (ok && row >= 0 && row < m_paths.size())
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.isEmpty())
        return;
    QStringList moved;
    QStringList rest;
    // `above` counts the moved rows that stood before the drop point, because taking them out
    // shifts that point up by as many. Example: paths a,b,c,d,e with rows 1 and 3 and dropRow 4
    // give moved b,d, rest a,c,e, above 2 and at 2, so the result is a,c,b,d,e.
    int above = 0;
    for (int i = 0; i < m_paths.size(); ++i) {
        if (std::binary_search(rows.begin(), rows.end(), i)) {
            moved << m_paths.at(i);
            if (i < dropRow)
                ++above;
        } else {
            rest << m_paths.at(i);
        }
    }
    // The clamp keeps a drop row beyond either end inside `rest`, so the block lands at the start
    // or at the end.
    const int at = std::clamp(dropRow - above, 0, static_cast<int>(rest.size()));
    for (int i = 0; i < moved.size(); ++i)
        rest.insert(at + i, moved.at(i));
    // Going through setPaths makes the move one reset, like every other change.
    setPaths(rest);
}

ListViewDragDrop::ListViewDragDrop(QWidget *parent, const QStringList &extensions)
    : QListView(parent), m_model(new FileListModel(this)),
      m_extensions(withUpperCaseExtensions(extensions))
{
    // InternalMove with MoveAction lets the view drag its own rows. Uniform item sizes let it lay
    // out rows without measuring each one, which matters for long lists. The custom menu policy
    // routes right-clicks to showContextMenu.
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &ListViewDragDrop::showContextMenu);
}

void ListViewDragDrop::setValidExtensions(const QStringList &extensions)
{
    m_extensions = withUpperCaseExtensions(extensions);
}

bool ListViewDragDrop::displayFullPath() const
{
    return m_model->displayFullPath();
}

void ListViewDragDrop::setDisplayFullPath(bool on)
{
    m_model->setDisplayFullPath(on);
}

void ListViewDragDrop::addFiles(const QStringList &paths)
{
    // Existing paths come first, so removeDuplicates keeps the earlier copy. The whole list is
    // then sorted naturally, which replaces any order set by dragging.
    QStringList merged = m_model->paths() + paths;
    merged.removeDuplicates();
    m_model->setPaths(lexmera::naturalSort(merged));
    emit signalFileListChanged();
}

void ListViewDragDrop::removeFiles()
{
    const QList<int> selected = getSelectedRows();
    // No selection means every row goes.
    if (selected.isEmpty()) {
        m_model->setPaths({});
    } else {
        // A set gives quick lookup while the kept paths are copied in their current order.
        const QSet<int> drop(selected.begin(), selected.end());
        QStringList keep;
        const QStringList &paths = m_model->paths();
        for (int i = 0; i < paths.size(); ++i) {
            if (!drop.contains(i))
                keep << paths.at(i);
        }
        m_model->setPaths(keep);
    }
    emit signalFileListChanged();
}

QStringList ListViewDragDrop::getFileNames() const
{
    return m_model->paths();
}

int ListViewDragDrop::getFileCount() const
{
    return m_model->rowCount();
}

void ListViewDragDrop::copyItems()
{
    const QStringList items = getSelectedItems();
    if (items.isEmpty())
        return;
    QApplication::clipboard()->setText(items.join(QLatin1Char('\n')));
}

QStringList ListViewDragDrop::getSelectedItems() const
{
    QStringList out;
    // Rows come from the selection model, so the paths are in selection order, not list order.
    for (int row : getSelectedRows())
        out << m_model->paths().at(row);
    return out;
}

QList<int> ListViewDragDrop::getSelectedRows() const
{
    QList<int> rows;
    // Before a model is set there is no selection model, and the result is empty.
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows << index.row();
    return rows;
}

QStringList ListViewDragDrop::naturalSort(const QStringList &texts)
{
    return lexmera::naturalSort(texts);
}

void ListViewDragDrop::keyPressEvent(QKeyEvent *event)
{
    // Copy is handled here so the clipboard gets full paths, one per line, whatever the rows show.
    // The event is accepted so it goes no further.
    if (event->matches(QKeySequence::Copy)) {
        copyItems();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool ListViewDragDrop::isInternalDrag(const QDropEvent *event) const
{
    // Both tests are needed: a drag from another file list carries the same type, but its row
    // numbers refer to that list's paths.
    return event->source() == this &&
           event->mimeData()->hasFormat(QString::fromLatin1(kFileRowsMimeType));
}

void ListViewDragDrop::dragEnterEvent(QDragEnterEvent *event)
{
    // The base handler runs first for its own drag state, and the proposed action is then accepted
    // whatever it decided. URLs are filtered only at the drop.
    if (event->mimeData()->hasUrls() || isInternalDrag(event)) {
        QListView::dragEnterEvent(event);
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void ListViewDragDrop::dragMoveEvent(QDragMoveEvent *event)
{
    // Dropped files are sorted into place anyway, so no drop indicator is drawn for them.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    if (isInternalDrag(event)) {
        QListView::dragMoveEvent(event); // draws the drop indicator
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    event->ignore();
}

int ListViewDragDrop::dropRowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    // Below the last row or over empty space, the drop goes to the end.
    if (!index.isValid())
        return m_model->rowCount();
    // The same margins as the view's drop indicator: near the lower edge the
    // indicator stands below the row; on the row or near its upper edge, before it.
    const QRect rect = visualRect(index);
    // Example: a 22-pixel row gives 22 / 5.5 = 4, which is inside the 2..12 clamp, so a point less
    // than 4 pixels above the row's bottom returns row + 1.
    const int margin = std::clamp(static_cast<int>(rect.height() / 5.5), 2, 12);
    if (rect.bottom() - pos.y() < margin)
        return index.row() + 1;
    return index.row();
}

void ListViewDragDrop::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasUrls()) {
        QStringList taken;
        // Only local files are kept, and folders are skipped rather than walked. addFiles runs
        // even when nothing passed, so the change signal is emitted for a drop that added nothing.
        for (const QUrl &url : mime->urls()) {
            if (!url.isLocalFile())
                continue;
            const QString path = url.toLocalFile();
            if (QFileInfo(path).isDir())
                continue;
            if (m_extensions.contains(fileExtension(path)))
                taken << path;
        }
        addFiles(taken);
        event->acceptProposedAction();
        return;
    }
    if (!isInternalDrag(event)) {
        event->ignore();
        return;
    }
    dropInternalRows(mime, event->pos());
    // Not a move for the drag source: the rows were moved here already, and a
    // move result would make the view remove the dragged rows.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ListViewDragDrop::dropInternalRows(const QMimeData *data, const QPoint &pos)
{
    m_model->moveRows(data->data(QString::fromLatin1(kFileRowsMimeType)), dropRowAt(pos));
    emit signalFileListChanged();
}

void ListViewDragDrop::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions)
    const QModelIndexList indexes = selectionModel()->selectedIndexes();
    if (indexes.isEmpty())
        return;
    // The drag is built here instead of in the base startDrag, which after a move result would
    // remove the selected rows itself. The view owns the QDrag, and exec blocks until the drop
    // ends.
    auto *drag = new QDrag(this);
    drag->setMimeData(m_model->mimeData(indexes));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void ListViewDragDrop::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // value() gives an empty string for a row out of range, as an invalid current index does.
    emit signalCurrentFilePathChanged(current.isValid() ? m_model->paths().value(current.row())
                                                        : QString());
}

void ListViewDragDrop::showContextMenu(const QPoint &pos)
{
    QMenu menu(this);
    // With nothing selected, removeFiles clears every row, so "Remove Item" then empties the list.
    // exec blocks until the menu closes, so a menu on the stack lives long enough.
    const bool several = getSelectedRows().size() > 1;
    QAction *remove = menu.addAction(several ? tr("Remove Items") : tr("Remove Item"));
    connect(remove, &QAction::triggered, this, &ListViewDragDrop::removeFiles);
    menu.exec(viewport()->mapToGlobal(pos));
}

} // namespace lexmera
