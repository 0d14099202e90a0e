// Term list. Row i always shows term i: additions and removals change the
// term list and rebuild the rows; an edit in place or an internal move of a
// row is copied back into the term list and reported like any change.
#include "widgets/term_list.h"

#include "base/natural_sort.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QSet>

#include <algorithm>

namespace lexmera {

// Row-to-term sync for in-place edits: the handler skips signals raised while rows are being
// rebuilt or removed, rows outside the term list, and signals whose text already equals the stored
// term, so only a real edit rewrites term r and emits the whole list.
ListWidgetDragDropTerms::ListWidgetDragDropTerms(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            &ListWidgetDragDropTerms::showContextMenu);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int r = row(item);
        if (m_rebuilding || r < 0 || r >= m_terms.size() || m_terms.at(r) == item->text())
            return;
        m_terms[r] = item->text();
        emit signalFileListChanged(m_terms);
    });
}

// Refills the view from m_terms, one editable row per term. Repainting stays off until every row
// is in, and m_rebuilding keeps the itemChanged handler from treating the new rows as edits.
void ListWidgetDragDropTerms::rebuildRows()
{
    m_rebuilding = true;
    setUpdatesEnabled(false);
    clear();
    for (const QString &term : m_terms) {
        auto *item = new QListWidgetItem(term);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        addItem(item);
    }
    setUpdatesEnabled(true);
    m_rebuilding = false;
}

// Reads the row texts back after an internal move and emits only when the order differs. For
// example, terms a, b, c with c dragged to the top give c, a, b, which replaces m_terms and is
// reported.
void ListWidgetDragDropTerms::syncTermsFromRows()
{
    QStringList rows;
    for (int i = 0; i < count(); ++i)
        rows << item(i)->text();
    if (rows != m_terms) {
        m_terms = rows;
        emit signalFileListChanged(m_terms);
    }
}

void ListWidgetDragDropTerms::addTerms(const QStringList &terms)
{
    // The stored terms come first in the concatenation, so a duplicate of a stored term is the
    // copy dropped: {"x"} plus {"y", "x"} gives {"x", "y"} before sorting.
    m_terms = lexmera::naturalSort(getUniqueEntries(m_terms + terms));
    rebuildRows();
    emit signalFileListChanged(m_terms);
}

void ListWidgetDragDropTerms::removeTerms()
{
    QList<int> rows;
    for (const QListWidgetItem *it : selectedItems())
        rows << row(it);
    // Without a selection every term goes, as with removeAllTerms.
    if (rows.isEmpty()) {
        m_terms.clear();
        m_rebuilding = true;
        clear();
        m_rebuilding = false;
    } else {
        // Rows are removed from the highest down so that each removal leaves the lower indices
        // still to remove unchanged. With rows 1 and 3, removing 1 first would move the old row 3
        // to index 2.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        m_rebuilding = true;
        for (int r : rows) {
            if (r >= 0 && r < m_terms.size())
                m_terms.removeAt(r);
            // takeItem hands the item over without deleting it, so it is deleted here.
            delete takeItem(r);
        }
        m_rebuilding = false;
    }
    emit signalFileListChanged(m_terms);
}

void ListWidgetDragDropTerms::removeAllTerms()
{
    m_terms.clear();
    m_rebuilding = true;
    clear();
    m_rebuilding = false;
    emit signalFileListChanged(m_terms);
}

QStringList ListWidgetDragDropTerms::getSelectedItems() const
{
    QStringList out;
    for (const QListWidgetItem *it : selectedItems())
        out << m_terms.value(row(it), it->text());
    return out;
}

void ListWidgetDragDropTerms::copyItems()
{
    const QStringList items = getSelectedItems();
    if (!items.isEmpty())
        QApplication::clipboard()->setText(items.join(QLatin1Char('\n')));
}

void ListWidgetDragDropTerms::pasteItems()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (data && data->hasText())
        addTerms(get_terms_from_text(data->text()));
}

QStringList ListWidgetDragDropTerms::get_terms_from_text(const QString &text)
{
    QStringList terms;
    // Example: " a \n\nb" gives {"a", "b"}: the pieces are trimmed and the empty middle line is
    // dropped.
    for (const QString &piece : text.split(QLatin1Char('\n'))) {
        const QString term = piece.trimmed();
        if (!term.isEmpty())
            terms << term;
    }
    return terms;
}

QStringList ListWidgetDragDropTerms::naturalSort(const QStringList &texts)
{
    return lexmera::naturalSort(texts);
}

// Keeps each string's first occurrence in input order: {"b", "a", "b"} gives {"b", "a"}.
QStringList ListWidgetDragDropTerms::getUniqueEntries(const QStringList &items)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &item : items) {
        if (!seen.contains(item)) {
            seen.insert(item);
            out << item;
        }
    }
    return out;
}

void ListWidgetDragDropTerms::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyItems();
    } else if (event->matches(QKeySequence::Paste)) {
        pasteItems();
    } else if (event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Delete) {
        removeTerms();
    } else {
        QListWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ListWidgetDragDropTerms::dragEnterEvent(QDragEnterEvent *event)
{
    // Text dragged in from outside is accepted here; a drag from this list goes to the base class,
    // which handles it as an internal move.
    if (event->source() != this && event->mimeData()->hasText()) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void ListWidgetDragDropTerms::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() != this && event->mimeData()->hasText()) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void ListWidgetDragDropTerms::dropEvent(QDropEvent *event)
{
    // An outside text drop becomes terms through addTerms. An internal move lets the base class
    // reorder the rows first, and syncTermsFromRows then copies the new order into the term list.
    if (event->source() != this && event->mimeData()->hasText()) {
        addTerms(get_terms_from_text(event->mimeData()->text()));
        event->acceptProposedAction();
        return;
    }
    QListWidget::dropEvent(event);
    syncTermsFromRows();
}

void ListWidgetDragDropTerms::showContextMenu(const QPoint &pos)
{
    QMenu menu(this);
    // The label is plural only when more than one row is selected.
    const bool several = selectedItems().size() > 1;
    QAction *remove = menu.addAction(several ? tr("Remove Items") : tr("Remove Item"));
    connect(remove, &QAction::triggered, this, &ListWidgetDragDropTerms::removeTerms);
    menu.exec(viewport()->mapToGlobal(pos));
}

} // namespace lexmera
