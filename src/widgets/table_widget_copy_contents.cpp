// Copy and results text of the result table. Neither escapes anything: a TAB
// or line break inside a cell goes out as it is, as the readers of the
// results text (word cloud, chat) expect plain tab-separated lines.
#include "widgets/table_widget_copy_contents.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <climits>

namespace lexmera {

TableWidgetCopyContents::TableWidgetCopyContents(QWidget *parent) : QTableWidget(parent)
{
    setSortingEnabled(true);
    // Cells without an item emit nothing, since there is no text to report.
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (const QTableWidgetItem *it = item(row, column))
            emit doubleClickAction(row, column, it->text());
    });
}

QMimeData *TableWidgetCopyContents::copyTableItems()
{
    // selectedIndexes can be in any order, so the bounds and the selected-cell set are both built
    // before anything is written.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return nullptr;
    // The block spans the outermost selected rows and columns: cells (1,2) and (3,4) give rows 1
    // to 3 and columns 2 to 4, with a field for every cell of the block.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    QSet<QPair<int, int>> cells;
    QSet<int> columns;
    for (const QModelIndex &index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
        cells.insert({index.row(), index.column()});
        columns.insert(index.column());
    }
    const QStringList headers = getHeaders();
    QStringList headerFields;
    for (int c = left; c <= right; ++c)
        headerFields << (columns.contains(c) ? headers.value(c) : QString());
    QStringList lines;
    for (int r = top; r <= bottom; ++r) {
        QStringList fields;
        for (int c = left; c <= right; ++c) {
            // An unselected cell inside the block, or a selected cell with no item, is written as
            // an empty field.
            const QTableWidgetItem *it = cells.contains({r, c}) ? item(r, c) : nullptr;
            fields << (it ? it->text() : QString());
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    // The header line comes first and every line ends in a newline, the last one included.
    const QString text = headerFields.join(QLatin1Char('\t')) + QLatin1Char('\n') +
                         lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    auto *data = new QMimeData;
    data->setText(text);
    // The clipboard takes ownership of data; the returned pointer is valid only while the
    // clipboard holds it.
    QApplication::clipboard()->setMimeData(data);
    return data;
}

QStringList TableWidgetCopyContents::getHeaders() const
{
    QStringList headers;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem *it = horizontalHeaderItem(c);
        // A column without a header item gives an empty header text.
        headers << (it ? it->text() : QString());
    }
    return headers;
}

QString TableWidgetCopyContents::contentsText() const
{
    // A table without rows gives empty text, not a lone header line.
    if (rowCount() == 0)
        return QString();
    QString text = getHeaders().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int r = 0; r < rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < columnCount(); ++c) {
            const QTableWidgetItem *it = item(r, c);
            fields << (it ? it->text() : QString());
        }
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

QMimeData *TableWidgetCopyContents::getContents() const
{
    auto *data = new QMimeData;
    data->setText(contentsText());
    return data;
}

void TableWidgetCopyContents::addListRows(const QList<QVariantList> &rows)
{
    // Sorting while inserting would move rows under the loop's feet.
    const bool sorting = isSortingEnabled();
    // Sorting is restored after the loop; turning it on again sorts the table by the current sort
    // indicator.
    setSortingEnabled(false);
    const int columns = columnCount();
    for (const QVariantList &values : rows) {
        const int row = rowCount();
        insertRow(row);
        // Values beyond columnCount are dropped; a short row leaves its remaining cells without
        // items, which read as empty text.
        for (int c = 0; c < std::min(columns, static_cast<int>(values.size())); ++c) {
            auto *it = new QTableWidgetItem;
            // DisplayRole keeps the variant's type, so numbers sort as numbers, not as text.
            it->setData(Qt::DisplayRole, values.at(c));
            setItem(row, c, it);
        }
    }
    setSortingEnabled(sorting);
    resizeColumnsToContents();
}

void TableWidgetCopyContents::keyPressEvent(QKeyEvent *event)
{
    // The copy shortcut is handled here and not passed on to QTableWidget; every other key goes to
    // the base class.
    if (event->matches(QKeySequence::Copy)) {
        copyTableItems();
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace lexmera
