// Result table: results text with hidden columns and sorting, copy of
// scattered selections, empty tables, double-clicks on empty positions.
#include "widgets/table_widget_copy_contents.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

using lexmera::TableWidgetCopyContents;

namespace {

void fill(TableWidgetCopyContents &t)
{
    t.setColumnCount(3);
    t.setHorizontalHeaderLabels({"Type", "Freq", "Range"});
    t.addListRows({{"b", 10, 2}, {"a", 9, 1}, {"c\td", 100, 3}, {"e", 5, 4, "dropped"}});
    t.sortItems(1, Qt::DescendingOrder);
}

} // namespace

TEST(TableWidgetCopyContents, ResultsTextHasHiddenColumnsAndDisplayOrder)
{
    TableWidgetCopyContents t;
    fill(t);
    t.setColumnHidden(1, true);
    t.setColumnHidden(2, true);
    EXPECT_EQ(t.getHeaders(), (QStringList{"Type", "Freq", "Range"}));
    // Numbers sort as numbers (100 > 10 > 9 > 5); a TAB inside a cell goes out unchanged.
    EXPECT_EQ(t.contentsText(), "Type\tFreq\tRange\nc\td\t100\t3\nb\t10\t2\na\t9\t1\ne\t5\t4\n");
    std::unique_ptr<QMimeData> data(t.getContents());
    EXPECT_EQ(data->text(), t.contentsText());
    EXPECT_FALSE(data->hasHtml());

    // Select all and copy: hidden columns included.
    t.selectAll();
    ASSERT_NE(t.copyTableItems(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), t.contentsText());

    TableWidgetCopyContents empty;
    empty.setColumnCount(2);
    empty.setHorizontalHeaderLabels({"A", "B"});
    EXPECT_EQ(empty.contentsText(), "");
}

TEST(TableWidgetCopyContents, CopyOfScatteredSelection)
{
    TableWidgetCopyContents t;
    fill(t);
    QApplication::clipboard()->setText("before");
    EXPECT_EQ(t.copyTableItems(), nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    // Columns 0 and 2 of one row: empty middle field in header and body.
    auto *sel = t.selectionModel();
    sel->select(t.model()->index(1, 0), QItemSelectionModel::Select);
    sel->select(t.model()->index(1, 2), QItemSelectionModel::Select);
    t.copyTableItems();
    EXPECT_EQ(QApplication::clipboard()->text(), "Type\t\tRange\nb\t\t2\n");

    // Whole rows 1 and 3: the row between them is a line of empty fields.
    sel->clearSelection();
    sel->select(t.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(t.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    t.copyTableItems();
    EXPECT_EQ(QApplication::clipboard()->text(), "Type\tFreq\tRange\nb\t10\t2\n\t\t\ne\t5\t4\n");
}

TEST(TableWidgetCopyContents, DoubleClickOnlyOnItems)
{
    TableWidgetCopyContents t;
    t.setColumnCount(2);
    t.addListRows({{"x"}});
    QSignalSpy spy(&t, &TableWidgetCopyContents::doubleClickAction);
    emit t.cellDoubleClicked(0, 1); // no item there
    EXPECT_EQ(spy.count(), 0);
    emit t.cellDoubleClicked(0, 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(2).toString(), "x");
}
