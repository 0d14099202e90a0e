// The Cluster tab offscreen: defaults and control ranges, the settings page,
// the position rule in both text directions, the start guards and their
// order, a sort change that starts a search, a real run with its table and
// jump, and the viewer's filters on any slot, columns, normalised values and
// pages.
#include "../../../app/saved_results.h"
#include "../../../app/tab_test_kit.h"
#include "base/global.h"
#include "search/display_filters.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/ui/cluster.h"
#include "tools/cluster/ui/cluster_controller.h"
#include "tools/cluster/ui/cluster_settings_viewer.h"
#include "tools/cluster/ui/cluster_viewer.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using word_test::buildTextCorpus;
using word_test::TextCorpus;

// Builds the two corpora once for the whole suite and resets the cluster, filter, direction and
// advanced-search settings around every test, so a radio, filter or term list set by one test
// cannot change the records or warnings of the next.
class ClusterTabTest : public CorpusSuiteTest
{
protected:
    static void SetUpTestSuite()
    {
        TextCorpus plain;
        // In a.txt "the" is followed by cat twice and mat once, and in b.txt by dog, which gives
        // the three left clusters, their ranks and the 4 tokens checked in the run test.
        plain.texts = {{"a.txt", "the cat sat on the mat . the cat ran\n"},
                       {"b.txt", "the dog sat\n"}};
        s_corpus = buildTextCorpus(suiteFolder(), "plain", plain);
        s_tagged = buildTaggedCorpus(suiteFolder());
    }

    void SetUp() override
    {
        cluster_settings::module().resetToDefaults();
        Global::Filters().resetToDefaults();
        Global::Direction().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        // Closes any viewer message box left open, so a later closeViewerBoxes() call returns only
        // the boxes of the current test.
        closeViewerBoxes();
    }
    // Running SetUp again after each test leaves the shared settings at their defaults for
    // whatever runs next in the same process.
    void TearDown() override { SetUp(); }

    // Paths of the suite's corpora: written once in SetUpTestSuite and only read by the tests.
    static inline QString s_corpus;
    static inline QString s_tagged;
};

TEST_F(ClusterTabTest, DefaultsRangesAndSettingsPage)
{
    // A null parent keeps the tab a top-level widget that is never shown, so the test runs without
    // a window.
    Cluster tab(nullptr);
    cluster::Controller *bar = tab.clusterController();
    EXPECT_EQ(bar->spinBoxClusterMinSize->value(), 2);
    EXPECT_EQ(bar->spinBoxClusterMinFreq->value(), 1);
    EXPECT_EQ(bar->spinBoxClusterMinRange->value(), 1);
    EXPECT_EQ(bar->comboBoxClusterSortBy->currentText(), "Frequency");
    EXPECT_FALSE(bar->checkBoxClusterInvert->isChecked());
    EXPECT_TRUE(bar->radioButtonClusterOnLeft->isChecked());
    EXPECT_FALSE(bar->comboBoxSearchTerm->toolTip().isEmpty()) << "the search-syntax tip";
    // Out-of-range values are clamped rather than refused: 0 becomes 1 and 26 becomes 25, which
    // pins the size range to 1..25 and the upper bounds of frequency and range to 9999 and 99999.
    bar->spinBoxClusterMinSize->setValue(0);
    EXPECT_EQ(bar->spinBoxClusterMinSize->value(), 1);
    bar->spinBoxClusterMinSize->setValue(26);
    EXPECT_EQ(bar->spinBoxClusterMinSize->value(), 25);
    bar->spinBoxClusterMinFreq->setValue(10000);
    EXPECT_EQ(bar->spinBoxClusterMinFreq->value(), 9999);
    bar->spinBoxClusterMinRange->setValue(100000);
    EXPECT_EQ(bar->spinBoxClusterMinRange->value(), 99999);

    // The radios are one exclusive group; two on in an edited file: the
    // first in table order wins.
    bar->radioButtonClusterOnLeftRight->click();
    // The click writes through to the settings controller, so the exclusive group also clears the
    // stored Left flag, not just the widget.
    EXPECT_FALSE(cluster_settings::Controllers().toBool("radioButtonClusterOnLeft"));
    EXPECT_EQ(tab.buildRecords().params.position, "leftright");
    // Right is written before Left, so the "left" result shows that table order decides between
    // two set flags, not the last write.
    cluster_settings::Controllers().set("radioButtonClusterOnRight", true);
    cluster_settings::Controllers().set("radioButtonClusterOnLeft", true);
    EXPECT_EQ(tab.buildRecords().params.position, "left");

    // These defaults are what the viewer test sees later: raw columns shown and the two normalised
    // columns hidden.
    const SettingsClass &prefs = cluster_settings::Preferences();
    EXPECT_TRUE(prefs.toBool("checkBoxShowRawValues"));
    EXPECT_FALSE(prefs.toBool("checkBoxShowNormValues"));
    EXPECT_FALSE(prefs.toBool("checkBoxOnlyTrueClusters"));
    EXPECT_EQ(prefs.toString("comboBoxPageSize"), "100 hits");

    // The page: list types of a tagged corpus in their display form, the
    // true-cluster box bound to the setting, Apply with the tab's key.
    auto tagged = tabOn<Cluster>(s_tagged);
    ClusterSettingsViewer page;
    page.setupInterface();
    QStringList shown;
    for (int i = 0; i < page.comboBoxListType->count(); ++i)
        shown << page.comboBoxListType->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Type", "Type+POS", "Type+Headword", "Type+POS+Headword", "POS",
                                  "Headword", "Headword+POS"}));
    page.checkBoxOnlyTrueClusters->click();
    EXPECT_TRUE(tagged->buildRecords().params.only_true_clusters);
    // The combo shows display labels; the records carry the lower-case key, "Type+POS" becoming
    // "type+pos".
    page.comboBoxListType->setCurrentText("Type+POS");
    EXPECT_EQ(tagged->buildRecords().params.list_type, "type+pos");
    // Apply must emit updateSettings exactly once, carrying the key "cluster".
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.buttonBox->button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).value(0).toString(), "cluster");
}

TEST_F(ClusterTabTest, PositionFollowsTheTextDirection)
{
    struct Case
    {
        const char *radio;
        bool rtl;
        const char *position;
    };
    // With right-to-left text the stored Left and Right radios swap in the records, while
    // LeftRight is the same in both directions.
    const Case cases[] = {
        {"radioButtonClusterOnLeft", false, "left"},
        {"radioButtonClusterOnRight", false, "right"},
        {"radioButtonClusterOnLeftRight", false, "leftright"},
        {"radioButtonClusterOnLeft", true, "right"},
        {"radioButtonClusterOnRight", true, "left"},
        {"radioButtonClusterOnLeftRight", true, "leftright"},
    };
    // One tab serves every case; each click replaces the previous case's radio in the exclusive
    // group.
    Cluster tab(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.radio) + (c.rtl ? " rtl" : " ltr"));
        // Both direction flags are written so the pair never has both or neither set.
        Global::Direction().set("radioButtonRTL", c.rtl);
        Global::Direction().set("radioButtonLTR", !c.rtl);
        tab.clusterController()->findChild<QRadioButton *>(c.radio)->click();
        EXPECT_EQ(tab.buildRecords().params.position, c.position);
    }
    // Labels map to snake-case keys, "TypeEnd" to "type_end"; a label with no key gives an empty
    // string.
    EXPECT_EQ(cluster_settings::sortKeyOfLabel("TypeEnd"), "type_end");
    EXPECT_EQ(cluster_settings::sortKeyOfLabel("Likelihood"), "") << "no key: the worker refuses";
}

TEST_F(ClusterTabTest, GuardsInTheirOrder)
{
    struct Case
    {
        const char *name;
        bool corpus;
        const char *query;
        int size;
        QStringList termList; // Adv Search with the term list, when not empty
        QString refusal;
    };
    const QString tooLong = "The number of search terms exceeds the cluster size setting.";
    // Cases are ordered as the guards are: the first has neither corpus nor term and must report
    // the corpus. A term's length is that of its longest alternative ("of the" is 2 words), the
    // wildcard in "a * b" counts as a word (3), and an empty refusal means the start is allowed.
    const Case cases[] = {
        {"no corpus before no term", false, "", 2, {}, "No corpus has been loaded."},
        {"no term", true, "   ", 2, {}, "No search term has been entered."},
        {"two alternatives, size 1", true, "the|of the", 1, {}, tooLong},
        {"two alternatives, size 2", true, "the|of the", 2, {}, ""},
        {"a * b, size 2", true, "a * b", 2, {}, tooLong},
        {"a * b, size 3", true, "a * b", 3, {}, ""},
        {"term list measured, not the box", true, "the", 1, {"the", "of the"}, tooLong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in each case so the previous case's term list cannot carry into one that leaves
        // Adv Search off.
        dialog_adv_search_settings::Controllers().resetToDefaults();
        cluster_settings::Controllers().set("checkBoxAdvSearch", !c.termList.isEmpty());
        if (!c.termList.isEmpty()) {
            dialog_adv_search_settings::Controllers().set("groupBoxListSearch", true);
            dialog_adv_search_settings::Controllers().set("listWidgetSearchTerms", c.termList);
        }
        cluster_settings::Controllers().set("comboBoxSearchTerm", QString(c.query));
        cluster_settings::Controllers().set("spinBoxClusterMinSize", c.size);
        // A fresh tab per case, built after the settings for that case have been written.
        Cluster tab(nullptr);
        tab.setCorpusPath(c.corpus ? s_corpus : QString());
        EXPECT_EQ(tab.refusalOf(tab.buildRecords()), c.refusal);
    }
    cluster_settings::Controllers().set("checkBoxAdvSearch", false);

    // A refused start shows its message and leaves the view and Start alone.
    Cluster tab(nullptr);
    // Warnings collects the messages the tab would show, so they can be read with take() instead
    // of sitting in a dialog.
    Warnings warnings(tab);
    tab.findHits();
    EXPECT_EQ(warnings.take(), QStringList{"No corpus has been loaded."});
    EXPECT_TRUE(tab.startButton()->isEnabled());
    EXPECT_FALSE(tab.isSearchRunning());
}

TEST_F(ClusterTabTest, SortChangeStartsASearchInvertDoesNot)
{
    Cluster tab(nullptr);
    Warnings warnings(tab);
    cluster::Controller *bar = tab.clusterController();
    // Toggling Invert Order only changes the stored flag; it must not start a search, so no guard
    // message appears.
    bar->checkBoxClusterInvert->click();
    EXPECT_TRUE(warnings.take().isEmpty()) << "Invert Order starts nothing";
    cluster_settings::Controllers().set("comboBoxClusterSortBy", "Range");
    // setupInterface copies "Range" into the combo without this counting as a user change, so no
    // start is tried.
    tab.setupInterface();
    EXPECT_TRUE(warnings.take().isEmpty()) << "set-up fills the bar silently";
    EXPECT_EQ(bar->comboBoxClusterSortBy->currentText(), "Range");
    // A sort change made by the user does start a search, and with no corpus loaded the first
    // guard refuses it.
    bar->comboBoxClusterSortBy->setCurrentText("Type");
    EXPECT_EQ(warnings.take(), QStringList{"No corpus has been loaded."})
        << "the start runs through the guards";
    EXPECT_EQ(tab.buildRecords().params.sort_by, "type");
    // Still set from the click at the top of the test: neither the set-up nor the sort change
    // reset it.
    EXPECT_TRUE(tab.buildRecords().params.invert_order);
}

TEST_F(ClusterTabTest, RunFillsTheTableAndJumpsOnTheClusterCell)
{
    auto tab = tabOn<Cluster>(s_corpus);
    Warnings warnings(*tab);
    EXPECT_EQ(tab->buildRecords().params.list_type, "type");
    EXPECT_EQ(tab->get_headers(),
              (QStringList{"Cluster", "Rank", "Freq", "Range", "NormFreq", "NormRange"}));
    // Spies on signalTime to count how many timing messages the tab passes on during the run.
    QSignalSpy times(tab.get(), &ToolWidget::signalTime);
    cluster::Controller *bar = tab->clusterController();
    bar->comboBoxSearchTerm->setEditText("the");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_TRUE(warnings.take(0).isEmpty());
    // Exactly one: the tab reports its own time for building the results and drops the worker's.
    ASSERT_EQ(times.count(), 1) << "the worker's own time is not passed on";
    EXPECT_EQ(times.at(0).value(0).toString(), "Time taken (creating cluster results): ");

    cluster::Viewer *viewer = tab->clusterViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    EXPECT_EQ(column(table, 0), (QStringList{"the cat", "the dog", "the mat"}));
    // "the cat" (freq 2) ranks 1; "the dog" and "the mat" (freq 1 each) tie and share rank 2.
    EXPECT_EQ(column(table, 1), (QStringList{"1", "2", "2"}));
    // Labels read shown/total: 3 cluster types, and 4 tokens from the frequencies 2 + 1 + 1.
    EXPECT_EQ(viewer->labelTypes->text(), "3/3");
    EXPECT_EQ(viewer->labelTokens->text(), "4/4");

    // Saved text: the header line and every column, hidden ones too.
    const QString text = tab->save_contents()->text;
    EXPECT_TRUE(text.startsWith("Cluster\tRank\tFreq\tRange\tNormFreq\tNormRange\n"))
        << text.toStdString();
    // For "the cat": freq 2 of 4 tokens gives NormFreq 0.500, and range 1 of 2 documents gives
    // NormRange 0.500.
    EXPECT_TRUE(text.contains("the cat\t1\t2\t1\t0.500\t0.500")) << text.toStdString();

    QSignalSpy jumps(tab.get(), qOverload<const QVariant &>(&ToolWidget::doubleClickAction));
    // Emits the table's own signal directly, as a double-click would; column 2 is Freq, which must
    // not jump.
    emit table->doubleClickAction(0, 2, table->item(0, 2)->text());
    EXPECT_EQ(jumps.count(), 0) << "only the cluster cell jumps";
    // Only column 0, the cluster text, is passed on as the tab's doubleClickAction.
    emit table->doubleClickAction(0, 0, table->item(0, 0)->text());
    ASSERT_EQ(jumps.count(), 1);
    EXPECT_EQ(jumps.at(0).value(0).toString(), "the cat");

    // On the right with size 3: the term ends every cluster.
    bar->radioButtonClusterOnRight->click();
    bar->spinBoxClusterMinSize->setValue(3);
    bar->comboBoxSearchTerm->setEditText("sat");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(column(table, 0), (QStringList{"the cat sat", "the dog sat"}));
    EXPECT_EQ(viewer->labelTokens->text(), "2/2");
}

TEST_F(ClusterTabTest, ViewerFiltersAnySlotAndWritesNormalisedValues)
{
    // Builds one row: the words fill the slots, and an empty QString is a missing slot.
    auto rowOf = [](QStringList words, int64_t rank, int64_t freq, int64_t range) {
        ClusterRow row;
        row.words = std::move(words);
        row.rank = rank;
        row.freq = freq;
        row.range = range;
        return row;
    };
    ClusterResult result;
    // Each row tests one filter path: punctuation in the second slot, a tagged form "the_DT" that
    // a stop word "the" must not match, and a missing second slot.
    result.rows = {rowOf({"the", "cat"}, 1, 7, 2), rowOf({"cat", ","}, 2, 2, 1),
                   rowOf({"the_DT", "dog"}, 3, 1, 1), rowOf({"a", QString()}, 3, 1, 1)};
    result.token_count = 1000;
    result.type_count = 4;
    // No documents, so NormRange must come out as 0 rather than a division by zero.
    result.file_count = 0;
    result.float_precision = 3;

    cluster::Viewer viewer;
    TableWidgetCopyContents *table = viewer.tableWidget;
    struct Case
    {
        const char *name;
        bool hidePunctuation;
        QStringList stopList; // applied when not empty
        bool allowListOn;
        QStringList shown;
        const char *types;
    };
    // The empty allow list keeps only "a", the row whose second slot is missing; every row with
    // two words is dropped.
    const Case cases[] = {
        {"punctuation in any slot", true, {}, false, {"the cat", "the_DT dog", "a"}, "3/4"},
        {"no filter", false, {}, false, {"the cat", "cat ,", "the_DT dog", "a"}, "4/4"},
        {"stop list on a whole slot value",
         false,
         {"the"},
         false,
         {"cat ,", "the_DT dog", "a"},
         "3/4"},
        {"empty allow list keeps rows with a missing slot", false, {}, true, {"a"}, "1/4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in each case so one case's stop list or allow list is not carried into the next.
        Global::Filters().resetToDefaults();
        Global::Filters().set("checkBoxHidePunctuation", c.hidePunctuation);
        Global::Filters().set("groupBoxApplyStopListWords", !c.stopList.isEmpty());
        Global::Filters().set("stopListWords", c.stopList);
        Global::Filters().set("groupBoxApplyAllowListWords", c.allowListOn);
        Global::Filters().set("allowListWords", QStringList());
        viewer.show_results(result);
        EXPECT_EQ(column(table, 0), c.shown);
        EXPECT_EQ(viewer.labelTypes->text(), c.types);
    }

    // Normalised values: 7 of 1000 tokens; no documents gives 0.
    Global::Filters().resetToDefaults();
    viewer.show_results(result);
    // NormFreq of "the cat" is 7 / 1000 = 0.007 at 3 decimals; with 0 documents its NormRange is
    // 0.000.
    EXPECT_EQ(table->item(0, 4)->text(), "0.007");
    EXPECT_EQ(table->item(0, 5)->text(), "0.000");
    // Under the default filters three rows are shown; 9 = 7 + 1 + 1, so the punctuation row "cat
    // ," is the one left out.
    EXPECT_EQ(viewer.labelTokens->text(), "9/1000");

    // Columns follow the display options at the next fill only.
    auto hidden = [&] {
        QList<bool> out;
        for (int c = 0; c < 6; ++c)
            out << table->isColumnHidden(c);
        return out;
    };
    EXPECT_EQ(hidden(), (QList<bool>{false, false, false, false, true, true}));
    cluster_settings::Preferences().set("checkBoxShowRawValues", false);
    cluster_settings::Preferences().set("checkBoxShowNormValues", true);
    // Changing the preferences alone leaves the columns as they are; only the next add_rows
    // applies them.
    EXPECT_EQ(hidden(), (QList<bool>{false, false, false, false, true, true}));
    viewer.add_rows();
    EXPECT_EQ(hidden(), (QList<bool>{false, false, true, true, false, false}));

    // A filter changed after the counts leaves the page short, counts kept.
    Global::Filters().set("groupBoxApplyStopListWords", true);
    Global::Filters().set("stopListWords", QStringList{"cat"});
    viewer.add_rows();
    EXPECT_EQ(column(table, 0), (QStringList{"the_DT dog", "a"}));
    EXPECT_EQ(viewer.labelTypes->text(), "3/4");
    Global::Filters().resetToDefaults();

    // "All hits": no page buttons, every row.
    PaginationController *pages = viewer.paginationController;
    // Switching the page size refills the table: the three rows of the default filters all appear
    // on one page, and both page buttons are disabled.
    pages->comboBoxPageSize->setCurrentText("All hits");
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_FALSE(pages->nextPageButton->isEnabled());
    EXPECT_FALSE(pages->previousPageButton->isEnabled());

    // A record without tokens: the viewer's own box, an empty table.
    viewer.clear_view();
    // An empty result has no tokens: the table stays empty and the viewer opens its own "No hits
    // found!" box.
    viewer.show_results(ClusterResult{});
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(closeViewerBoxes(), QStringList{"No hits found!"});
}

} // namespace
} // namespace lexmera
