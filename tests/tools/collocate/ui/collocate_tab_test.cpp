// The Collocate tab offscreen: the records a run gets (spans mirrored in
// right-to-left mode, the measures of the settings page), the guards, the
// span guard of the search bar, a "Sort by" change that starts a search while
// "Invert Order" does not, the ranks of every sort key with ties from a real
// run, the worker's time passed on, the jump payload, and the viewer's
// headers, filters and pages.
#include "../../../app/saved_results.h"
#include "../../../app/tab_test_kit.h"
#include "../../../app/test_base_names.h"
#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/collocate/ui/collocate.h"
#include "tools/collocate/ui/collocate_controller.h"
#include "tools/collocate/ui/collocate_settings_viewer.h"
#include "tools/collocate/ui/collocate_viewer.h"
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
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace lexmera {
namespace {

using word_test::buildTextCorpus;
using word_test::TextCorpus;

// Collects the horizontal header texts of TABLE from left to right. Every column must have a
// header item, because the item pointer is used without a check.
QStringList headers(TableWidgetCopyContents *table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c)
        out << table->horizontalHeaderItem(c)->text();
    return out;
}

// Builds a row whose scaled frequency, range, likelihood and effect are fixed, so the tests vary
// only the type, rank and side frequencies. freq_lr is the sum of the two sides, and ids become
// "rank,rank+10"; for example, rank 3 gives "3,13".
CollocateRow rowOf(const QString &type, int64_t rank, int64_t freqL, int64_t freqR)
{
    CollocateRow row;
    row.type = type;
    row.rank = rank;
    row.freq_s = 100;
    row.freq_l = freqL;
    row.freq_r = freqR;
    row.freq_lr = freqL + freqR;
    row.range = 1;
    row.likelihood = 12.3456;
    row.effect = -0.5;
    row.ids = QStringLiteral("%1,%2").arg(rank).arg(rank + 10);
    return row;
}

// type_count is the number of rows and token_count is the sum of their freq_lr. rowOf("before", 1,
// 7, 2) therefore gives one type and 9 tokens, and the six filter rows below give 6 types and 16
// tokens.
CollocateResult resultOf(const QVector<CollocateRow> &rows)
{
    CollocateResult result;
    result.rows = rows;
    result.type_count = rows.size();
    for (const CollocateRow &row : rows)
        result.token_count += row.freq_lr;
    return result;
}

// The two corpora are built once for the whole suite. Every setting the tab reads is reset around
// each test, so a value written by one test never reaches the next.
class CollocateTabTest : public CorpusSuiteTest
{
protected:
    static void SetUpTestSuite()
    {
        // Term "x", spans 1 and 1: ring L2 R1, sing R2, bat L2, cab R1;
        // ring and bat in both documents.
        TextCorpus plain;
        // Worked from the text: x stands at positions 1, 4 and 7 of a.txt and at position 1 of
        // b.txt. With spans 1 and 1 that gives ring L2 R1, sing R2, bat L2 and cab R1, for FreqLR
        // values of 3, 2, 2 and 1 and 8 tokens in all.
        plain.texts = {{"a.txt", "ring x sing bat x sing ring x cab\n"}, {"b.txt", "bat x ring\n"}};
        s_corpus = buildTextCorpus(suiteFolder(), "plain", plain);
        s_tagged = buildTaggedCorpus(suiteFolder());
    }

    void SetUp() override
    {
        collocate_settings::module().resetToDefaults();
        Global::Filters().resetToDefaults();
        Global::Direction().resetToDefaults();
        Global::Statistics().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        // Message boxes left open by an earlier test are closed here, so later checks see only the
        // boxes of their own test.
        closeViewerBoxes();
    }
    void TearDown() override { SetUp(); }

    static inline QString s_corpus;
    static inline QString s_tagged;
};

TEST_F(CollocateTabTest, DefaultsRangesSettingsPageAndRecords)
{
    auto tab = tabOn<Collocate>(s_tagged);
    collocate::Controller *bar = tab->collocateController();
    // Default spans are 5 on each side, and the suffixes mark which side each box counts.
    EXPECT_EQ(bar->spinBoxCollocateSpanFrom->value(), 5);
    EXPECT_EQ(bar->spinBoxCollocateSpanTo->value(), 5);
    EXPECT_EQ(bar->spinBoxCollocateSpanFrom->suffix(), "L");
    EXPECT_EQ(bar->spinBoxCollocateSpanTo->suffix(), "R");
    EXPECT_EQ(bar->comboBoxCollocateSortBy->currentText(), "Likelihood");
    EXPECT_FALSE(bar->checkBoxCollocateInvert->isChecked());
    struct Limit
    {
        QSpinBox *box;
        int low, high;
    };
    // Each box is set one below its minimum and one above its maximum, and QSpinBox clamps both
    // values into its range. For example, span To set to 26 reads back 25, and minimum frequency
    // set to 0 reads back 1.
    for (const Limit &l :
         {Limit{bar->spinBoxCollocateSpanTo, 0, 25}, Limit{bar->spinBoxCollocateMinFreq, 1, 99},
          Limit{bar->spinBoxCollocateMinRange, 1, 99999}}) {
        SCOPED_TRACE(l.box->objectName().toStdString());
        l.box->setValue(l.low - 1);
        EXPECT_EQ(l.box->value(), l.low);
        l.box->setValue(l.high + 1);
        EXPECT_EQ(l.box->value(), l.high);
    }
    const SettingsClass &prefs = collocate_settings::Preferences();
    EXPECT_TRUE(prefs.toBool("checkBoxTreatLC"));
    EXPECT_EQ(prefs.toString("comboBoxPageSize"), "100 hits");

    CollocateSettingsViewer page;
    page.setupInterface();
    page.resize(500, 600);
    saveTestShot(page, "collocate_settings");
    saveTestShot(*bar, "collocate_bar");
    // The list types are read in the order the combo box offers them, so the check also covers
    // their order.
    QStringList shown;
    for (int i = 0; i < page.comboBoxListType->count(); ++i)
        shown << page.comboBoxListType->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Type", "Type+POS", "Type+Headword", "Type+POS+Headword", "POS",
                                  "Headword", "Headword+POS"}));
    EXPECT_EQ(page.comboBoxProbStat->currentText(), "Log-Likelihood (4-term)");
    EXPECT_EQ(page.comboBoxProbStatThreshold->currentText(), "p<0.05 (3.84 with Bonferroni)");
    EXPECT_EQ(page.comboBoxEffectStat->currentText(), "MI");
    EXPECT_EQ(page.comboBoxEffectStatThreshold->currentText(), "All values");
    EXPECT_EQ(page.comboBoxProbStatThreshold->count(), 9);
    EXPECT_EQ(page.comboBoxEffectStat->count(), 12);
    EXPECT_EQ(page.comboBoxEffectStatThreshold->count(), 7);

    // Changes on the settings page reach the records straight away. "Type+POS" is recorded as
    // "type+pos", the threshold left untouched keeps its default, and the default sort key
    // "Likelihood" is recorded as "likelihood".
    page.comboBoxListType->setCurrentText("Type+POS");
    page.comboBoxProbStat->setCurrentText("Log-Likelihood (2-term)");
    page.comboBoxEffectStatThreshold->setCurrentText("top 10");
    // Float precision comes from the global statistics settings, not from the collocate page.
    Global::Statistics().set("spinBoxFloatPrecision", 2);
    Collocate::Records r = tab->buildRecords();
    EXPECT_EQ(r.params.list_type, "type+pos");
    EXPECT_EQ(r.params.likelihood_measure, "Log-Likelihood (2-term)");
    EXPECT_EQ(r.params.likelihood_measure_threshold, "p<0.05 (3.84 with Bonferroni)");
    EXPECT_EQ(r.params.effect_size_measure, "MI");
    EXPECT_EQ(r.params.effect_size_measure_threshold, "top 10");
    EXPECT_EQ(r.params.float_precision, 2);
    EXPECT_EQ(r.params.sort_by, "likelihood");

    // "Reset" brings back what the page showed when it was opened.
    page.setupInterface();
    // setupInterface has just reopened the page with "top 10" already stored, so "top 10" counts
    // as the opened state. The two edits made here are the ones Reset must undo.
    page.comboBoxEffectStat->setCurrentText("T-Score");
    page.comboBoxProbStatThreshold->setCurrentText("All values");
    page.pushButtonReset->click();
    EXPECT_EQ(page.comboBoxEffectStat->currentText(), "MI");
    // The probability threshold returns to the value shown at reopening, not "All values", and the
    // stored "top 10" survives the reset.
    EXPECT_EQ(prefs.toString("comboBoxProbStatThreshold"), "p<0.05 (3.84 with Bonferroni)");
    EXPECT_EQ(prefs.toString("comboBoxEffectStatThreshold"), "top 10");

    // Apply emits updateSettings exactly once, naming the collocate module.
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.buttonBox->button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).value(0).toString(), "collocate");
}

TEST_F(CollocateTabTest, SpansFollowTheTextDirectionAndAreNeverBothZero)
{
    Collocate tab(nullptr);
    collocate::Controller *bar = tab.collocateController();
    // The Advanced Search spans (1 left, 3 right) feed only the context record, not the collocate
    // spans.
    dialog_adv_search_settings::Controllers().set("spinBoxSpanFrom", 1);
    dialog_adv_search_settings::Controllers().set("spinBoxSpanTo", 3);
    struct Case
    {
        bool rtl;
        int left, right, contextLeft, contextRight;
    };
    bar->spinBoxCollocateSpanFrom->setValue(2);
    // In left-to-right mode, From becomes span_left (2) and To becomes span_right (5). In
    // right-to-left mode both pairs swap: the params read 5 and 2, and the context reads 3 and 1.
    for (const Case &c : {Case{false, 2, 5, 1, 3}, Case{true, 5, 2, 3, 1}}) {
        SCOPED_TRACE(c.rtl ? "rtl" : "ltr");
        Global::Direction().set("radioButtonRTL", c.rtl);
        Global::Direction().set("radioButtonLTR", !c.rtl);
        const Collocate::Records r = tab.buildRecords();
        EXPECT_EQ(r.params.span_left, c.left);
        EXPECT_EQ(r.params.span_right, c.right);
        EXPECT_EQ(r.context.span_left, c.contextLeft);
        EXPECT_EQ(r.context.span_right, c.contextRight);
    }

    // Either box lowered to 0 while the other is 0 sets the other to 1.
    bar->spinBoxCollocateSpanFrom->setValue(0);
    // To is 5 here, so lowering From to 0 leaves To alone.
    EXPECT_EQ(bar->spinBoxCollocateSpanTo->value(), 5);
    // From is already 0, so To at 0 raises From to 1. The stored controller setting follows the
    // box.
    bar->spinBoxCollocateSpanTo->setValue(0);
    EXPECT_EQ(bar->spinBoxCollocateSpanFrom->value(), 1);
    EXPECT_EQ(collocate_settings::Controllers().toInt("spinBoxCollocateSpanFrom"), 1);
    // The mirror case: To is now 0 after being reset, so From at 0 raises To to 1.
    bar->spinBoxCollocateSpanFrom->setValue(0);
    EXPECT_EQ(bar->spinBoxCollocateSpanTo->value(), 1);
    EXPECT_EQ(collocate_settings::Controllers().toInt("spinBoxCollocateSpanTo"), 1);
}

TEST_F(CollocateTabTest, GuardsInTheirOrderAndNoLengthGuard)
{
    struct Case
    {
        const char *name;
        bool corpus;
        const char *query;
        QStringList termList; // Adv Search with the term list on, when not null
        bool listOn;
        QStringList warnings;
    };
    // The first case lacks both a corpus and a term but expects only the corpus warning, so the
    // corpus check comes first. The last case has "ring" typed, but with the list search on and an
    // empty list it still counts as no term.
    const Case cases[] = {
        {"no corpus before no term", false, "", {}, false, {"No corpus has been loaded."}},
        {"blank term", true, "   ", {}, false, {"No search term has been entered."}},
        {"empty term list", true, "ring", {}, true, {"No search term has been entered."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // List search is switched on both in Advanced Search and in the tab's own check box. The
        // term list is written in every case, so no earlier case leaves a list behind.
        dialog_adv_search_settings::Controllers().set("groupBoxListSearch", c.listOn);
        dialog_adv_search_settings::Controllers().set("listWidgetSearchTerms", c.termList);
        collocate_settings::Controllers().set("checkBoxAdvSearch", c.listOn);
        collocate_settings::Controllers().set("comboBoxSearchTerm", QString(c.query));
        Collocate tab(nullptr);
        tab.setCorpusPath(c.corpus ? s_corpus : QString());
        Warnings warnings(tab);
        tab.findHits();
        EXPECT_EQ(warnings.take(), c.warnings);
        // A refused run leaves Start enabled and starts nothing.
        EXPECT_TRUE(tab.startButton()->isEnabled());
        EXPECT_FALSE(tab.isSearchRunning());
    }

    // A term longer than both spans still runs; it has no hits here.
    SetUp();
    auto tab = tabOn<Collocate>(s_corpus);
    Warnings warnings(*tab);
    collocate::Controller *bar = tab->collocateController();
    // Spans of 1 and 1 against a four-word term: no length guard refuses it.
    bar->spinBoxCollocateSpanFrom->setValue(1);
    bar->spinBoxCollocateSpanTo->setValue(1);
    bar->comboBoxSearchTerm->setEditText("ring x sing bat");
    bar->pushButtonStart->click();
    // Enter while the run goes (Start itself is disabled by then).
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*tab));
    // The second start, from Enter, is refused with the busy warning instead of queuing a second
    // run.
    EXPECT_EQ(warnings.take(0), QStringList{"Wait for the previous action to finish."});
    EXPECT_EQ(closeViewerBoxes(), QStringList{"No hits found!"});
}

TEST_F(CollocateTabTest, SortChangeStartsASearchInvertDoesNot)
{
    auto tab = tabOn<Collocate>(s_corpus);
    // The threshold is lifted to "All values" so that the likelihood cut keeps no row of this
    // small corpus out of the table.
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    // Each finished run emits signalTime twice: once for the worker's time and once for the
    // results. Two signals therefore mean exactly one run.
    QSignalSpy runs(tab.get(), &ToolWidget::signalTime);
    collocate::Controller *bar = tab->collocateController();
    bar->comboBoxSearchTerm->setEditText("x");
    bar->checkBoxCollocateInvert->click();
    // The wait gives a search triggered by the Invert click time to start, if one were triggered.
    QTest::qWait(100);
    EXPECT_FALSE(tab->isSearchRunning()) << "Invert Order starts nothing";
    EXPECT_EQ(runs.count(), 0);
    // The sort key is written to the stored settings, and setupInterface loads it into the combo
    // box without the change starting a run.
    collocate_settings::Controllers().set("comboBoxCollocateSortBy", "Range");
    tab->setupInterface();
    EXPECT_FALSE(tab->isSearchRunning()) << "set-up fills the bar silently";
    EXPECT_EQ(bar->comboBoxCollocateSortBy->currentText(), "Range");
    // A user change of the sort key starts a search, and Invert is picked up by that run.
    bar->comboBoxCollocateSortBy->setCurrentText("Type");
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.count() == 2; }, 20000));
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(runs.at(0).value(0).toString(), "Time taken (creating collocate list)")
        << "the worker's time comes first";
    EXPECT_EQ(runs.at(1).value(0).toString(), "Time taken (creating collocate results): ");
    EXPECT_EQ(tab->buildRecords().params.sort_by, "type");
    EXPECT_TRUE(tab->buildRecords().params.invert_order);
    ASSERT_GT(tab->collocateViewer()->tableWidget->rowCount(), 0);
    // The default spans of 5 reach the other x tokens, so x is its own collocate. Inverted Type
    // order puts it first because it sorts last alphabetically.
    EXPECT_EQ(tab->collocateViewer()->tableWidget->item(0, 0)->text(), "x")
        << "the inverted text order";
}

TEST_F(CollocateTabTest, RanksOfEverySortKeyWithTies)
{
    auto tab = tabOn<Collocate>(s_corpus);
    Warnings warnings(*tab);
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    collocate::Controller *bar = tab->collocateController();
    bar->spinBoxCollocateSpanFrom->setValue(1);
    bar->spinBoxCollocateSpanTo->setValue(1);
    bar->comboBoxSearchTerm->setEditText("x");
    TableWidgetCopyContents *table = tab->collocateViewer()->tableWidget;
    using Ranks = std::map<QString, int>;
    struct Case
    {
        const char *item;
        bool invert;
        Ranks ranks;
    };
    // Ties share the lowest rank and skip the next ones. FreqLR of 3, 2, 2, 1 gives ranks 1, 2, 2,
    // 4. TypeEnd compares the words read from their last letter: "bac" < "gnir" < "gnis" < "tab"
    // gives cab, ring, sing, bat.
    const Case cases[] = {
        {"Type", false, {{"bat", 1}, {"cab", 2}, {"ring", 3}, {"sing", 4}}},
        {"Type", true, {{"sing", 1}, {"ring", 2}, {"cab", 3}, {"bat", 4}}},
        {"TypeEnd", false, {{"cab", 1}, {"ring", 2}, {"sing", 3}, {"bat", 4}}},
        {"Frequency(LR)", false, {{"ring", 1}, {"sing", 2}, {"bat", 2}, {"cab", 4}}},
        {"Frequency(LR)", true, {{"cab", 1}, {"sing", 2}, {"bat", 2}, {"ring", 4}}},
        {"Frequency(L)", false, {{"ring", 1}, {"bat", 1}, {"sing", 3}, {"cab", 3}}},
        {"Frequency(R)", false, {{"sing", 1}, {"ring", 2}, {"cab", 2}, {"bat", 4}}},
        {"Range", false, {{"ring", 1}, {"bat", 1}, {"sing", 3}, {"cab", 3}}},
        {"Likelihood", false, {{"ring", 1}, {"sing", 2}, {"bat", 2}, {"cab", 4}}},
        // Every collocate is 1.5 times as frequent in the windows as expected.
        {"Effect", false, {{"ring", 1}, {"sing", 1}, {"bat", 1}, {"cab", 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.invert ? " inverted" : ""));
        // Invert is set first because toggling it starts no run. The sort change or Start click
        // that follows runs the search with it.
        bar->checkBoxCollocateInvert->setChecked(c.invert);
        // Setting the current text again emits no change. When the key repeats, as with Type
        // followed by Type inverted, Start must be clicked instead.
        if (bar->comboBoxCollocateSortBy->currentText() != c.item)
            bar->comboBoxCollocateSortBy->setCurrentText(c.item); // starts the search
        else
            bar->pushButtonStart->click();
        ASSERT_TRUE(waitForIdle(*tab));
        ASSERT_TRUE(warnings.take(0).isEmpty());
        Ranks got;
        QList<int> order;
        // The rank of each collocate is read from column 1, along with the order of ranks down the
        // table.
        for (int r = 0; r < table->rowCount(); ++r) {
            got[table->item(r, 0)->text()] = table->item(r, 1)->text().toInt();
            order << table->item(r, 1)->text().toInt();
        }
        EXPECT_EQ(got, c.ranks);
        // Ranks must not decrease down the table, with ties allowed.
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "rows in rank order";
    }
    // The labels read shown/total: 4 types, and 8 tokens as the sum of FreqLR 3+2+2+1.
    EXPECT_EQ(tab->collocateViewer()->labelTypes->text(), "4/4");
    EXPECT_EQ(tab->collocateViewer()->labelTokens->text(), "8/8");
}

TEST_F(CollocateTabTest, RunTableSavedTextAndJumpPayload)
{
    auto tab = tabOn<Collocate>(s_corpus);
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    // Sorting by Type puts the rows in alphabetical order, so bat comes first with rank 1.
    collocate_settings::Controllers().set("comboBoxCollocateSortBy", "Type");
    tab->setupInterface();
    collocate::Controller *bar = tab->collocateController();
    bar->spinBoxCollocateSpanFrom->setValue(1);
    // Right span 0 is accepted because the left span is 1, so only left windows are counted.
    bar->spinBoxCollocateSpanTo->setValue(0);
    bar->comboBoxSearchTerm->setEditText("x");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    TableWidgetCopyContents *table = tab->collocateViewer()->tableWidget;
    // Left windows only: ring and bat, twice each.
    EXPECT_EQ(column(table, 0), (QStringList{"bat", "ring"}));
    // Column 4 is FreqL (2 each) and column 5 is FreqR (0 each).
    EXPECT_EQ(column(table, 4), (QStringList{"2", "2"}));
    EXPECT_EQ(column(table, 5), (QStringList{"0", "0"}));
    // The Freq(Scaled) column is hidden in the table, but it is still written to the saved text.
    EXPECT_TRUE(table->isColumnHidden(2));
    // Likelihood, column 7, shows three decimals under the default precision.
    EXPECT_EQ(table->item(0, 7)->text().section('.', 1).size(), 3) << "float precision 3";
    EXPECT_EQ(table->item(0, 3)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));

    const QString text = tab->save_contents()->text;
    EXPECT_TRUE(text.startsWith("Collocate\tRank\tFreq(Scaled)\tFreqLR\tFreqL\tFreqR\tRange\t"
                                "Likelihood\tEffect\n"))
        << text.toStdString();
    // bat: corpus frequency 2 times span size 1.
    EXPECT_TRUE(text.contains("\nbat\t1\t2\t2\t2\t0\t2\t")) << text.toStdString();

    // Only the collocate cell jumps, with the ids of its tokens.
    QSignalSpy jumps(tab.get(),
                     qOverload<const QString &, const QString &>(&ToolWidget::doubleClickAction));
    // A double click on a number cell (column 3) emits nothing.
    emit table->doubleClickAction(0, 3, table->item(0, 3)->text());
    EXPECT_EQ(jumps.count(), 0);
    emit table->doubleClickAction(0, 0, table->item(0, 0)->text());
    ASSERT_EQ(jumps.count(), 1);
    EXPECT_EQ(jumps.at(0).value(0).toString(), "bat");
    const QStringList ids = jumps.at(0).value(1).toString().split(',');
    // bat has two left-window occurrences, so its payload holds two comma-separated ids.
    EXPECT_EQ(ids.size(), 2) << jumps.at(0).value(1).toString().toStdString();

    // clear_tool empties the table, resets the type label to "0" and clears the search term.
    tab->clear_tool();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(tab->collocateViewer()->labelTypes->text(), "0");
    EXPECT_TRUE(bar->comboBoxSearchTerm->currentText().isEmpty());
}

TEST_F(CollocateTabTest, ViewerHeadersFollowTheDirectionOverUnchangedValues)
{
    collocate::Viewer viewer;
    TableWidgetCopyContents *table = viewer.tableWidget;
    // A single row with FreqL 7 and FreqR 2, so a swapped header shows up as a mismatch with its
    // cell.
    const CollocateResult result = resultOf({rowOf("before", 1, 7, 2)});
    for (bool rtl : {true, false}) {
        SCOPED_TRACE(rtl ? "rtl" : "ltr");
        Global::Direction().set("radioButtonRTL", rtl);
        viewer.show_results(result);
        const QStringList h = headers(table);
        // In right-to-left mode only the labels of columns 4 and 5 swap, while the cells keep 7
        // and 2; FreqR then heads the 7.
        EXPECT_EQ(h.mid(4, 2),
                  rtl ? (QStringList{"FreqR", "FreqL"}) : (QStringList{"FreqL", "FreqR"}));
        EXPECT_EQ(h.value(2), "Freq(Scaled)");
        EXPECT_EQ(table->item(0, 4)->text(), "7");
        EXPECT_EQ(table->item(0, 5)->text(), "2");
    }
}

TEST_F(CollocateTabTest, ViewerFiltersTheCollocateText)
{
    collocate::Viewer viewer;
    TableWidgetCopyContents *table = viewer.tableWidget;
    // The freq_lr values are 5, 4, 3, 2, 1 and 1, for 16 tokens over 6 types. The last three rows
    // are punctuation, and ",_," is punctuation joined with its tag.
    const CollocateResult result =
        resultOf({rowOf("the", 1, 5, 0), rowOf("the_DT", 2, 4, 0), rowOf("The", 3, 3, 0),
                  rowOf(",", 4, 2, 0), rowOf("--", 5, 1, 0), rowOf(",_,", 6, 1, 0)});
    struct Case
    {
        const char *name;
        bool hidePunctuation;
        QStringList stopList;  // applied when not empty
        QStringList allowList; // applied when not empty
        QStringList shown;
        const char *types;
        const char *tokens;
    };
    // Worked token counts: without punctuation, 5+4+3 = 12. Stopping "the" removes only the exact
    // lowercase row, leaving 4+3 = 7. Allowing "The" and "," gives 3+2 = 5.
    const Case cases[] = {
        {"punctuation, also joined with its tag",
         true,
         {},
         {},
         {"the", "the_DT", "The"},
         "3/6",
         "12/16"},
        {"no filter", false, {}, {}, {"the", "the_DT", "The", ",", "--", ",_,"}, "6/6", "16/16"},
        {"stop list: the whole text, letter case included",
         true,
         {"the"},
         {},
         {"the_DT", "The"},
         "2/6",
         "7/16"},
        {"allow list", false, {}, {"The", ","}, {"The", ","}, "2/6", "5/16"},
        {"everything hidden: no message", true, {}, {"cat"}, {}, "0/6", "0/16"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filters are reset in each case, so a filter this case does not name keeps its default.
        Global::Filters().resetToDefaults();
        Global::Filters().set("checkBoxHidePunctuation", c.hidePunctuation);
        Global::Filters().set("groupBoxApplyStopListWords", !c.stopList.isEmpty());
        // The sets are written even when empty, so an earlier case's list cannot stay applied.
        Global::Filters().set("stopListWords", QVariant::fromValue(QSet<QString>(
                                                   c.stopList.begin(), c.stopList.end())));
        Global::Filters().set("groupBoxApplyAllowListWords", !c.allowList.isEmpty());
        Global::Filters().set("allowListWords", QVariant::fromValue(QSet<QString>(
                                                    c.allowList.begin(), c.allowList.end())));
        viewer.show_results(result);
        EXPECT_EQ(column(table, 0), c.shown);
        EXPECT_EQ(viewer.labelTypes->text(), c.types);
        EXPECT_EQ(viewer.labelTokens->text(), c.tokens);
        // A table emptied by filters raises no "No hits found!" box, unlike an empty result.
        EXPECT_TRUE(closeViewerBoxes().isEmpty());
    }
    // Ranks come from the full list: hidden rows leave gaps.
    Global::Filters().resetToDefaults();
    Global::Filters().set("groupBoxApplyStopListWords", true);
    Global::Filters().set("stopListWords", QVariant::fromValue(QSet<QString>{"the_DT"}));
    viewer.show_results(result);
    // With the defaults, the punctuation rows do not show either. Only "the" (rank 1) and "The"
    // (rank 3) remain, each keeping its rank from the full list.
    EXPECT_EQ(column(table, 1), (QStringList{"1", "3"}));

    // A record without tokens: the viewer's own box, an empty table.
    viewer.show_results(CollocateResult{});
    EXPECT_EQ(table->rowCount(), 0);
    // The box comes from the viewer itself, so show_results alone raises it without a tab.
    EXPECT_EQ(closeViewerBoxes(), QStringList{"No hits found!"});
}

TEST_F(CollocateTabTest, ViewerPages)
{
    QVector<CollocateRow> rows;
    // 230 rows ranked 1 to 230, which is enough for two full pages of 100 and a third of 30.
    for (int i = 0; i < 230; ++i)
        rows << rowOf(QStringLiteral("w%1").arg(i), i + 1, 1, 0);
    collocate::Viewer viewer;
    TableWidgetCopyContents *table = viewer.tableWidget;
    PaginationController *pages = viewer.paginationController;
    viewer.show_results(resultOf(rows));
    struct Case
    {
        const char *pageSize;
        int nextClicks;
        int rowsShown;
        const char *first;
    };
    // From page 1, two Next clicks reach page 3, which holds rows 200 to 229: 30 rows starting at
    // w200. The second case sets the same page size again, so no page reset happens before the
    // clicks.
    const Case cases[] = {
        {"100 hits", 0, 100, "w0"},
        {"100 hits", 2, 30, "w200"},
        {"All hits", 0, 230, "w0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.pageSize) + " +" + std::to_string(c.nextClicks));
        pages->comboBoxPageSize->setCurrentText(c.pageSize);
        for (int i = 0; i < c.nextClicks; ++i)
            pages->nextPageButton->click();
        EXPECT_EQ(table->rowCount(), c.rowsShown);
        EXPECT_EQ(table->item(0, 0)->text(), c.first);
    }
    // With "All hits", everything fits on one page, so both page buttons are disabled.
    EXPECT_FALSE(pages->nextPageButton->isEnabled());
    EXPECT_FALSE(pages->previousPageButton->isEnabled());
    // The chosen page size is stored in the collocate preferences.
    EXPECT_EQ(collocate_settings::Preferences().toString("comboBoxPageSize"), "All hits");
}

} // namespace
} // namespace lexmera
