// The KWIC viewer: frequency-score groups and folding, paging in memory and
// under database paging, Delete and Shift+Delete, jump payloads and
// right-to-left columns.
#include "../../../manager/ui/user_answers.h"
#include "base/global.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_delegates.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "widgets/pagination_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::kwic;

namespace {

// Ten consecutive lines share one doc_id (i / 10). With a KPF value, all three sort keys get the
// same triple, and lines with equal triples are the ones that group.
DisplayRow line(int i, const QString &kpf = QString(), const QString &triple = QString())
{
    DisplayRow d;
    d.doc_id = i / 10;
    d.doc_token_id = i;
    d.doc_file_name = QStringLiteral("f%1.txt").arg(i);
    d.left = QStringLiteral("left%1 ").arg(i);
    d.hit = QStringLiteral("hit%1 ").arg(i);
    d.right = QStringLiteral("right%1").arg(i);
    if (!kpf.isEmpty()) {
        d.has_kpf = true;
        d.kpf = kpf;
        d.sort_keys = QStringList{triple, triple, triple};
    }
    return d;
}

QVector<DisplayRow> lines(int n)
{
    QVector<DisplayRow> out;
    for (int i = 0; i < n; ++i)
        out << line(i);
    return out;
}

class KwicViewerTest : public ::testing::Test
{
protected:
    // TearDown runs this reset again, so settings a test changes (direction, folding, hidden file
    // name) don't carry over into later tests.
    void SetUp() override
    {
        kwic_settings::module().resetToDefaults();
        Global::resetToDefaults();
    }
    void TearDown() override { SetUp(); }
    // The page size is picked by its combo text, as a user would. Under database paging this
    // change alone emits signalPageRequested.
    static void setPageSize(Viewer &v, const QString &text)
    {
        v.paginationController->comboBoxPageSize->setCurrentText(text);
    }
};

// For each case: KPF and triple per line, whether singletons are grouped, then the expected
// displaySize and groupSize per line and the indices where a group starts.
struct GroupCase
{
    const char *name;
    QStringList kpf, triples;
    bool singletons;
    QVector<int> display, group;
    QVector<int> starts;
};

} // namespace

TEST_F(KwicViewerTest, FrequencyGroupsOfAPage)
{
    // Traced: A,A make a pair starting at 0. B stands alone under KPF 9. C and D are singletons
    // under KPF 7, and they group (size 2, start 3) only when singletons are grouped. In the third
    // case the C pair splits the singletons into A,B and D,E. In the fourth, the lone A forms no
    // group.
    const QVector<GroupCase> cases = {
        {"pairs, lone line, tie of singletons",
         {"9", "9", "9", "7", "7"},
         {"A", "A", "B", "C", "D"},
         false,
         {2, 2, 1, 1, 1},
         {2, 2, 1, 1, 1},
         {0}},
        {"singletons grouped",
         {"9", "9", "9", "7", "7"},
         {"A", "A", "B", "C", "D"},
         true,
         {2, 2, 1, 1, 1},
         {2, 2, 1, 2, 2},
         {0, 3}},
        {"a group cuts a run of singletons in two",
         {"5", "5", "5", "5", "5", "5"},
         {"A", "B", "C", "C", "D", "E"},
         true,
         {1, 1, 2, 2, 1, 1},
         {2, 2, 2, 2, 2, 2},
         {0, 2, 4}},
        {"a run of one singleton forms no group",
         {"5", "5", "5"},
         {"A", "B", "B"},
         true,
         {1, 2, 2},
         {1, 2, 2},
         {1}},
    };
    for (const GroupCase &c : cases) {
        QVector<DisplayRow> page;
        for (int i = 0; i < c.kpf.size(); ++i)
            page << line(i, c.kpf[i], c.triples[i]);
        // One entry comes back per line, in page order.
        const QVector<KpfLineGroup> g = computeKpfGroups(page, c.singletons);
        QVector<int> display, group, starts;
        for (int i = 0; i < g.size(); ++i) {
            display << g[i].displaySize;
            group << g[i].groupSize;
            if (g[i].isStart)
                starts << i;
        }
        EXPECT_EQ(display, c.display) << c.name;
        EXPECT_EQ(group, c.group) << c.name;
        EXPECT_EQ(starts, c.starts) << c.name;
    }
}

TEST_F(KwicViewerTest, GroupsAreCountedPerPageAndFoldByClick)
{
    Viewer v;
    setPageSize(v, "10 hits");
    QVector<DisplayRow> all;
    for (int i = 0; i < 12; ++i)
        all << line(i, "3", i >= 9 ? "T" : QString::number(i));
    v.show_results(all, true);
    // Lines 9, 10 and 11 share a triple: on page one line 9 is alone.
    const int kpf = 1;
    EXPECT_EQ(v.tableWidget->item(9, kpf)->data(ROLE_GROUP_SIZE).toInt(), 1);
    v.paginationController->showNextPage();
    ASSERT_EQ(v.tableWidget->rowCount(), 2);
    EXPECT_EQ(v.tableWidget->item(0, kpf)->data(ROLE_GROUP_SIZE).toInt(), 2);
    EXPECT_TRUE(v.tableWidget->item(0, kpf)->data(ROLE_IS_GROUP_START).toBool());

    // A click on the KPF cell of a group start toggles the fold, hiding the following rows and
    // setting ROLE_COLLAPSED. A click in any other column leaves the fold alone.
    v.handleCellClick(0, kpf);
    EXPECT_TRUE(v.tableWidget->isRowHidden(1));
    EXPECT_TRUE(v.tableWidget->item(0, kpf)->data(ROLE_COLLAPSED).toBool());
    v.handleCellClick(0, 2); // not the KPF cell
    EXPECT_TRUE(v.tableWidget->isRowHidden(1));
    v.handleCellClick(0, kpf);
    EXPECT_FALSE(v.tableWidget->isRowHidden(1));

    // With "Fold KPF groups" every group folds at every filling; folded lines
    // still copy with Select All.
    kwic_settings::Controllers().set("checkboxCollapseKPFGroups", true);
    v.show_results(all, true);
    v.paginationController->showNextPage();
    EXPECT_TRUE(v.tableWidget->isRowHidden(1));
    v.tableWidget->selectAll();
    // Three newlines: the header plus both lines, the hidden row included.
    EXPECT_EQ(v.tableWidget->copyTableItems()->text().count('\n'), 3);
}

TEST_F(KwicViewerTest, DeleteAndShiftDeleteInMemory)
{
    Viewer v;
    setPageSize(v, "10 hits");
    v.show_results(lines(50), false, false, 50);
    v.paginationController->showNextPage(); // window 11 to 20
    v.remove_rows_from_results({0, 2});
    ASSERT_EQ(v.rows.size(), 48);
    EXPECT_EQ(v.rows[10].doc_token_id, 11); // the 11th and 13th held lines are gone
    EXPECT_EQ(v.rows[11].doc_token_id, 13);
    EXPECT_EQ(v.paginationController->hitsLabelText(), QString("1 to 10 of 48 hits"));
    EXPECT_EQ(v.labelTotalHits->text(), QString("0")); // the tab writes the total

    // Keeping an empty list drops every line and empties both the table and the pager.
    v.leave_rows_from_results({});
    EXPECT_TRUE(v.rows.isEmpty());
    EXPECT_EQ(v.tableWidget->rowCount(), 0);
    EXPECT_EQ(v.paginationController->hitsLabelText(), QString("0 to 0 of 0 hits"));
}

TEST_F(KwicViewerTest, DatabasePagingRequestsPagesAndRefusesEdits)
{
    Viewer v;
    setPageSize(v, "500 hits");
    QSignalSpy requested(&v, &Viewer::signalPageRequested);
    // The arguments give a total of 1200, database paging, and a shown page starting at 1-based
    // row 501, so the 500 held lines are that page and not the start of the result.
    v.show_results(lines(500), false, false, 1200, true, 501);
    EXPECT_EQ(v.paginationController->hitsLabelText(), QString("501 to 1000 of 1200 hits"));
    EXPECT_EQ(v.tableWidget->rowCount(), 500);

    setPageSize(v, "100 hits");
    // The earlier choice of "500 hits", made before any result, requested nothing. The request
    // carries the first shown row and the new size, with -1 for all hits.
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.last(), (QList<QVariant>{501, 100}));
    setPageSize(v, "All hits");
    EXPECT_EQ(requested.last(), (QList<QVariant>{501, -1}));

    // The tab ignored the request: the page bar goes back to the shown page.
    setPageSize(v, "500 hits");
    v.paginationController->showNextPage();
    // restoreShownPage puts the page bar back on the page the table actually holds.
    v.restoreShownPage();
    EXPECT_EQ(v.paginationController->getCurrentPageRow(), 501);

    // Removing lines of a stored page would come back with the next page.
    UserAnswers answers;
    const int before = requested.count();
    v.tableWidget->selectRow(0);
    QTest::keyClick(v.tableWidget, Qt::Key_Delete);
    QTest::keyClick(v.tableWidget, Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.seen.size() == 2; }, 5000));
    EXPECT_TRUE(answers.seen[0].startsWith("Warning: Lines can be removed or kept only"));
    EXPECT_EQ(v.rows.size(), 500);
    EXPECT_EQ(v.tableWidget->rowCount(), 500);
    EXPECT_EQ(requested.count(), before);
}

TEST_F(KwicViewerTest, EmptyResultWarnsAndClearViewKeepsTheResult)
{
    Viewer v;
    setPageSize(v, "10 hits");
    v.show_results(lines(25), false);
    UserAnswers answers;
    // An empty result warns and keeps the previous page of 10 rows on screen.
    v.show_results({}, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 5000));
    EXPECT_EQ(answers.seen.first(), QString("Warning: No hits found!"));
    EXPECT_EQ(v.tableWidget->rowCount(), 10);

    v.show_results(lines(25), false);
    // clear_view empties only the table. The held lines stay, so a new page size of 50 refills it
    // with all 25.
    v.clear_view();
    EXPECT_EQ(v.tableWidget->rowCount(), 0);
    setPageSize(v, "50 hits");
    EXPECT_EQ(v.tableWidget->rowCount(), 25);
}

TEST_F(KwicViewerTest, DoubleClickPayloadAndRightToLeftColumns)
{
    Viewer v;
    DisplayRow d = line(0);
    d.doc_id = 4;
    d.doc_token_id = 57;
    d.hit_size = 3;
    QSignalSpy jumps(&v, &Viewer::doubleClickAction);
    v.show_results({d});
    // The jump sends the doc id and hit_size token ids starting at doc_token_id: 57, 58 and 59.
    v.getRowData(0, 2);
    ASSERT_EQ(jumps.count(), 1);
    EXPECT_EQ(jumps[0][0].toLongLong(), 4);
    EXPECT_EQ(jumps[0][1].value<QVector<qint64>>(), (QVector<qint64>{57, 58, 59}));
    EXPECT_TRUE(v.tableWidget->item(0, 1)->text().contains("left0 "));

    Global::Direction().set("radioButtonLTR", false);
    Global::Direction().set("radioButtonRTL", true);
    // Right-to-left swaps the context columns, so right context lands in column 1 and left context
    // in column 3. The hit cell is wrapped in a span at the global font size.
    v.show_results({d});
    EXPECT_TRUE(v.tableWidget->item(0, 1)->text().contains("right0"));
    EXPECT_TRUE(v.tableWidget->item(0, 3)->text().contains("left0 "));
    EXPECT_TRUE(v.tableWidget->item(0, 2)->text().startsWith(
        QStringLiteral("<span style=\"font-size:%1pt\">").arg(Global::fontSize())));

    kwic_settings::Preferences().set("checkBoxHideFileName", true);
    v.show_results({d});
    // Hiding the file name hides column 0 but still fills its items.
    EXPECT_TRUE(v.tableWidget->isColumnHidden(0));
    EXPECT_EQ(v.tableWidget->item(0, 0)->text(), QString("f0.txt"));
}
