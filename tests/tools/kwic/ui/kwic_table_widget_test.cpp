// The KWIC table: column modes, copying blocks in both forms, the whole
// table, hostile cells, the two delete keys and the cell painters' geometry.
#include "tools/kwic/ui/kwic_delegates.h"
#include "tools/kwic/ui/kwic_table_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// A table in plain mode with ROWS lines: file, left, hit, right.
void fill(KwicTableWidget &t, const QVector<QStringList> &rows)
{
    // Sets the row count before the cells so that each setItem has a row to land in; cells past
    // the end of a row's list get no item at all.
    t.setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            t.setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

// Clears the selection first so that each call selects exactly the given cells, each one as a
// single index and never as a whole row.
void selectCells(KwicTableWidget &t, const QVector<QPair<int, int>> &cells)
{
    t.clearSelection();
    for (const auto &cell : cells)
        t.selectionModel()->select(t.model()->index(cell.first, cell.second),
                                   QItemSelectionModel::Select);
}

} // namespace

// The four cases run one after another on the same widget, so each set_modes must rebuild the
// whole column layout. Media always follows File at column 1 (-1 when off), KPF comes before Left
// Context, and the centring delegate follows Hit wherever it moves (column 5, 4, 4 or 3).
TEST(KwicTableWidget, ModesSetHeadersAndMediaColumn)
{
    KwicTableWidget t;
    struct Case
    {
        bool kpf, media;
        QStringList headers;
        int mediaColumn;
    };
    const QVector<Case> cases = {
        {true, true, {"File", "Media", "KPF", "Left Context", "Hit", "Right Context"}, 1},
        {false, true, {"File", "Media", "Left Context", "Hit", "Right Context"}, 1},
        {true, false, {"File", "KPF", "Left Context", "Hit", "Right Context"}, -1},
        {false, false, {"File", "Left Context", "Hit", "Right Context"}, -1},
    };
    for (const Case &c : cases) {
        t.set_modes(c.kpf, c.media);
        EXPECT_EQ(t.getHeaders(), c.headers);
        EXPECT_EQ(t.get_media_column(), c.mediaColumn);
        // File keeps the view's default painter in every mode.
        EXPECT_EQ(t.itemDelegateForColumn(0), nullptr);
        EXPECT_EQ(t.itemDelegateForColumn(c.headers.indexOf("Hit")),
                  static_cast<QAbstractItemDelegate *>(t.delgateAlignC));
    }
}

TEST(KwicTableWidget, CopyGivesTheSelectedBlockInBothForms)
{
    KwicTableWidget t;
    fill(t, {{"a.txt", "l0 ", "h0 ", "r0"},
             {"b.txt", "l1 ", "h1 ", "r1"},
             {"c.txt", "l2 ", "h2 ", "r2"},
             {"d.txt", "l3 ", "h3 ", "r3"},
             {"e.txt", "l4 ", "h4 ", "r4"}});
    // Hit cells of rows 2 and 4 only: the row between stays as an empty line.
    selectCells(t, {{2, 2}, {4, 2}});
    // The copy covers the bounding block of the selection, here rows 2 to 4 of column 2 only. It
    // yields one header line for that column and one line per row, so the unselected row 3 comes
    // out as an empty line.
    QMimeData *data = t.copyTableItems();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QString("Hit\nh2 \n\nh4 \n"));
    // copyTableItems also puts the text form on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), data->text());
    // File and Hit of one row: the header spans the block, the middle is empty.
    selectCells(t, {{1, 0}, {1, 2}});
    data = t.copyTableItems();
    // The block spans columns 0 to 2, so the unselected Left Context cell shows up as an empty
    // field between two tabs, and the same empty cell appears in the HTML table.
    EXPECT_EQ(data->text(), QString("File\tLeft Context\tHit\nb.txt\t\th1 \n"));
    EXPECT_EQ(data->html(), QString("<table><tr><td>File</td><td>Left Context</td><td>Hit</td></tr>"
                                    "<tr><td>b.txt</td><td></td><td>h1 </td></tr></table>"));
    t.clearSelection();
    // With nothing selected the copy returns null, so callers must check before using it.
    EXPECT_EQ(t.copyTableItems(), nullptr);
}

TEST(KwicTableWidget, TextFormStripsSpansDecodesAndKeepsPlainCellsAsStored)
{
    KwicTableWidget t;
    // A file name full of markup and an entity; the expected text keeps it verbatim, so file cells
    // are never read as HTML.
    const QString hostile = QStringLiteral("a&amp;b</span><b>x</b>\u00e9.txt");
    fill(t,
         {{hostile, "<span style=\"font-size:11pt\">one\n&amp; \t\ttwo </span>",
           "<span style=\"font-size:11pt\"><span style=\"color:#ff0000\">&lt;hit&gt;</span></span>",
           "<span style=\"font-size:11pt\">&#x27;q&quot; &amp;nbsp;</span>"}});
    // Context cells lose their span tags and have entities decoded once, so "&amp;nbsp;" becomes
    // "&nbsp;". The newline and each of the two tabs inside the left cell turn into one space
    // apiece ("one & " then "  two "), which keeps a cell from breaking the line and column
    // layout.
    const QString text = t.contentsText();
    EXPECT_EQ(text, "File\tLeft Context\tHit\tRight Context\n" + hostile + "\tone & " +
                        "  two \t<hit>\t'q\" &nbsp;\n");
    // getContents hands back a new object, which the test then owns.
    std::unique_ptr<QMimeData> whole(t.getContents());
    // The file name is text in the HTML form too; the context cells are HTML.
    EXPECT_TRUE(whole->html().contains("<td>a&amp;amp;b&lt;/span&gt;&lt;b&gt;x&lt;/b&gt;"));
    EXPECT_TRUE(whole->html().contains("<span style=\"color:#ff0000\">&lt;hit&gt;</span>"));

    // An empty table still gives a bare table element in HTML but no text, not even a header line.
    KwicTableWidget empty;
    std::unique_ptr<QMimeData> none(empty.getContents());
    EXPECT_EQ(none->html(), QString("<table></table>"));
    EXPECT_EQ(none->text(), QString());
}

TEST(KwicTableWidget, DeleteKeysReportWhollySelectedRows)
{
    KwicTableWidget t;
    fill(t, {{"a", "", "", ""}, {"b", "", "", ""}, {"c", "", "", ""}});
    // Row 0 is wholly selected, row 2 only in column 0, and row 1 through the Rows flag. Only rows
    // 0 and 1 are wholly selected, so the partly selected row 2 must not be reported.
    t.selectRow(0);
    t.selectionModel()->select(t.model()->index(2, 0), QItemSelectionModel::Select);
    t.selectionModel()->select(t.model()->index(1, 0),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy deleted(&t, &KwicTableWidget::signalDelete);
    QSignalSpy left(&t, &KwicTableWidget::signalLeave);
    // Delete emits signalDelete and Shift+Delete emits signalLeave, each with the row list {0, 1}.
    // Ctrl+Shift+Delete emits neither, which is why each spy counts exactly one.
    QTest::keyClick(&t, Qt::Key_Delete);
    QTest::keyClick(&t, Qt::Key_Delete, Qt::ShiftModifier);
    QTest::keyClick(&t, Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(deleted.count(), 1);
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).value<QList<int>>(), (QList<int>{0, 1}));
    EXPECT_EQ(left.at(0).at(0).value<QList<int>>(), (QList<int>{0, 1}));
}

TEST(KwicDelegates, KpfTextAndHtmlPositions)
{
    QStandardItemModel model(1, 1);
    QModelIndex i = model.index(0, 0);
    model.setData(i, "12");
    // A bare "12" reads as "12:1". A group size of 3 gives "12:3", and a display size of 1 with a
    // group size of 4 gives "12:1(4)".
    EXPECT_EQ(KPFDisplayDelegate::displayText(i), QString("12:1"));
    model.setData(i, 3, ROLE_GROUP_SIZE);
    EXPECT_EQ(KPFDisplayDelegate::displayText(i), QString("12:3"));
    model.setData(i, 1, ROLE_DISPLAY_SIZE);
    model.setData(i, 4, ROLE_GROUP_SIZE);
    EXPECT_EQ(KPFDisplayDelegate::displayText(i), QString("12:1(4)"));

    // The cell runs from x 100 to 299. Centring a 50-wide document gives 100 + (200 - 50) / 2 =
    // 175. A 500-wide document is held at the left edge (centre) or at the right edge (right). A
    // 10-high document in the left painter is centred vertically: 10 + (20 - 10) / 2 = 15.
    const QRect cell(100, 10, 200, 20);
    HTMLDelegateAlignCenter center;
    EXPECT_EQ(center.documentRect(cell, QSizeF(50, 20)).left(), 175);  // centred
    EXPECT_EQ(center.documentRect(cell, QSizeF(500, 20)).left(), 100); // starts at the edge
    HTMLDelegateAlignRight right;
    EXPECT_EQ(right.documentRect(cell, QSizeF(500, 20)).right(), cell.right());
    HTMLDelegateAlignLeft left;
    EXPECT_EQ(left.documentRect(cell, QSizeF(500, 10)).topLeft(), QPoint(100, 15));
}
