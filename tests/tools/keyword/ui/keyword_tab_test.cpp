// The Keyword tab offscreen: the search bar and settings page with their
// items, ranges and defaults, the list types two corpora share and the
// sources they allow, the locking of the search controls for a word-list
// target and its release, an unreadable corpus, the four start guards, the
// restart on a new sort order, and the viewer's columns, filters,
// normalised values, pages and jumps.
#include "../../../app/tab_test_kit.h"
#include "base/global.h"
#include "search/doc_filter_manager.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/keyword/ui/keyword_controller.h"
#include "tools/keyword/ui/keyword_settings_viewer.h"
#include "tools/keyword/ui/keyword_viewer.h"
#include "tools/keyword/ui/keywordlist.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using word_test::buildTextCorpus;
using word_test::TextCorpus;

QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList shownHeaders(const TableWidgetCopyContents *table)
{
    QStringList out;
    for (int c = 0; c < table->columnCount(); ++c) {
        if (!table->isColumnHidden(c))
            out << table->horizontalHeaderItem(c)->text();
    }
    return out;
}

// Every test in the suite shares the corpora built once in SetUpTestSuite. The per-test SetUp
// resets the settings, so one test's choices cannot reach the next.
class KeywordTabTest : public CorpusSuiteTest
{
protected:
    // Two plain corpora from the same text and two tagged ones from the same text give each pair
    // the same format under different paths. "stored" is a word-list corpus with two rows for
    // "apple". "broken" is a file of 4096 'x' bytes, which the reference-loading test expects to
    // fail to load.
    static void SetUpTestSuite()
    {
        TextCorpus plain;
        // One text of three tokens, "apple" twice, is enough for the format and list-type checks;
        // no test here reads its counts.
        plain.texts = {{"a.txt", "apple banana apple\n"}};
        s_plain = buildTextCorpus(suiteFolder(), "plain", plain);
        s_plain2 = buildTextCorpus(suiteFolder(), "plain2", plain);
        TextCorpus tagged;
        // With tagged set, the "both tagged" case expects POS and headword list types; a tagged
        // target against a plain reference shares only "type".
        tagged.tagged = true;
        tagged.texts = {{"t.txt", "the_DT_the cat_NN_cat\n"}};
        s_tagged = buildTextCorpus(suiteFolder(), "tagged", tagged);
        s_tagged2 = buildTextCorpus(suiteFolder(), "tagged2", tagged);
        s_stored = word_test::buildWordListCorpus(suiteFolder(), "stored",
                                                  "type,pos,freq\napple,NN,1\napple,VB,2\n");
        s_broken = suiteFolder() + "/broken.db";
        // The bytes are written without checking open or write; the file only has to exist and be
        // unreadable as a corpus.
        QFile f(s_broken);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
    }
    // SetUp resets the keyword module, the global filter, statistics and direction settings, and
    // the advanced-search controllers. It also closes any message box a viewer left open, and each
    // test relies on starting from these defaults.
    void SetUp() override
    {
        keyword_settings::module().resetToDefaults();
        Global::Filters().resetToDefaults();
        Global::Statistics().resetToDefaults();
        Global::Direction().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        closeViewerBoxes();
    }
    // Calling SetUp again on teardown leaves defaults behind for whatever runs after the suite.
    void TearDown() override { SetUp(); }

    // The main window's order: target path and list types, then reference.
    static void load(Keywordlist &tab, const QString &tar, const QString &ref)
    {
        // The list types are recomputed after the target alone and again once the reference is
        // set. An empty path skips the recompute, so a missing corpus leaves nothing read and
        // nothing locked.
        tab.setTarCorpusPath(tar);
        if (!tar.isEmpty())
            tab.set_format_and_list_types();
        tab.setRefCorpusPath(ref);
        if (!ref.isEmpty())
            tab.set_format_and_list_types();
    }

    // Paths to the suite's corpora, filled once in SetUpTestSuite and read by every test.
    static inline QString s_plain, s_plain2, s_tagged, s_tagged2, s_stored, s_broken;
};

TEST_F(KeywordTabTest, FormsWithTheirItemsRangesAndDefaults)
{
    // With no corpus loaded, the source box already shows "Word" and is disabled.
    Keywordlist tab(nullptr);
    keyword::Controller *bar = tab.keywordController();
    EXPECT_EQ(itemsOf(bar->comboBoxSource),
              (QStringList{"Cluster", "N-Gram", "Collocate", "Word"}));
    EXPECT_EQ(bar->comboBoxSource->currentText(), "Word");
    EXPECT_FALSE(bar->comboBoxSource->isEnabled());
    EXPECT_EQ(itemsOf(bar->comboBoxKeywordSortBy),
              (QStringList{"Type", "TypeEnd", "Frequency(Tar)", "Range(Tar)", "Frequency(Ref)",
                           "Range(Ref)", "Likelihood", "Effect"}));
    EXPECT_EQ(bar->comboBoxKeywordSortBy->currentText(), "Likelihood");
    EXPECT_FALSE(bar->checkBoxKeywordInvert->isChecked());
    EXPECT_EQ(bar->spinBoxKeywordMinFreq->minimum(), 1);
    EXPECT_EQ(bar->spinBoxKeywordMinFreq->maximum(), 9999);
    EXPECT_EQ(bar->spinBoxKeywordMinRange->minimum(), 1);
    EXPECT_EQ(bar->spinBoxKeywordMinRange->maximum(), 99999);
    // The page-size default lives in the preferences, not in a widget of the bar.
    EXPECT_EQ(keyword_settings::Preferences().toString("comboBoxPageSize"), "100 hits");

    KeywordlistSettingsViewer page;
    // setupInterface fills the page's widgets from the current settings; the defaults below are
    // read right after it.
    page.setupInterface();
    EXPECT_EQ(itemsOf(page.comboBoxProbStat),
              (QStringList{"Chi-Squared", "Chi-Squared (YatesCorrection)",
                           "Log-Likelihood (2-term)", "Log-Likelihood (4-term)",
                           "TextDispersionKeyness (2-term)", "TextDispersionKeyness (4-term)"}));
    // Only the counts of the threshold and effect lists are checked, not their texts.
    EXPECT_EQ(itemsOf(page.comboBoxProbStatThreshold).size(), 9);
    EXPECT_EQ(itemsOf(page.comboBoxEffectStat).size(), 12);
    EXPECT_EQ(itemsOf(page.comboBoxEffectStatThreshold),
              (QStringList{"All values", "top 10", "top 50", "top 100", "top 500", "top 1000",
                           "top 5000"}));
    EXPECT_EQ(page.comboBoxProbStat->currentText(), "Log-Likelihood (4-term)");
    EXPECT_EQ(page.comboBoxProbStatThreshold->currentText(), "p<0.05 (3.84 with Bonferroni)");
    EXPECT_EQ(page.comboBoxEffectStat->currentText(), "Dice");
    EXPECT_EQ(page.comboBoxEffectStatThreshold->currentText(), "All values");
    EXPECT_TRUE(page.checkBoxShowRawValues->isChecked());
    EXPECT_FALSE(page.checkBoxShowNormValues->isChecked());
    EXPECT_FALSE(page.checkBoxShowNegKeywords->isChecked());

    // The page's choices reach the records; the list type as shown, lower-cased.
    load(tab, s_tagged, s_tagged2);
    // setupInterface runs again after the two tagged corpora are loaded, so the page's list-type
    // box holds the types that load computed.
    page.setupInterface();
    page.comboBoxListType->setCurrentText("Type+POS");
    page.comboBoxEffectStatThreshold->setCurrentText("top 10");
    page.checkBoxShowNegKeywords->click();
    // buildRecords reads the current settings. "Type+POS" arrives lower-cased as "type+pos", and
    // the default sort "Likelihood" arrives as "likelihood".
    const Keywordlist::Records r = tab.buildRecords();
    EXPECT_EQ(r.keyword.list_type, "type+pos");
    EXPECT_EQ(r.keyword.effect_size_measure_threshold, "top 10");
    EXPECT_TRUE(r.keyword.show_negative_keywords);
    EXPECT_EQ(r.params.sort_by, "likelihood");
    // Apply emits updateSettings once, carrying the module name "keyword" as its only checked
    // argument.
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.buttonBox->button(QDialogButtonBox::Apply)->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).value(0).toString(), "keyword");
}

// Common list types and sources by the formats of the two corpora; a
// word-list target locks the search controls until a target built from
// texts releases them.
TEST_F(KeywordTabTest, CommonListTypesSourcesAndLocking)
{
    // Each case names two corpora and what they must yield: the shared list types, the source
    // items, whether the source box is enabled, and whether the five search controls are locked.
    struct Case
    {
        const char *name;
        QString tar, ref;
        QStringList listTypes;
        QStringList sources;
        bool sourceEnabled;
        bool locked;
    };
    const QStringList all = {"Cluster", "N-Gram", "Collocate", "Word"};
    const Case cases[] = {
        {"both tagged",
         s_tagged,
         s_tagged2,
         {"type", "type+pos", "type+[pos]", "type+headword", "type+pos+headword", "pos", "headword",
          "headword+[type]", "headword+pos", "headword+[pos]", "headword+[type]+[pos]"},
         all,
         true,
         false},
        {"tagged against plain", s_tagged, s_plain, {"type"}, all, true, false},
        {"word-list target reduced", s_stored, s_plain, {"type"}, {"Word"}, false, true},
        // Nothing is read while a corpus is missing: no lock either.
        {"word-list target, no reference", s_stored, QString(), {}, all, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Before each tab is built, the stored source is reset and then set to "Cluster". This
        // shows whether the corpora keep that choice (all four sources offered) or force "Word".
        keyword_settings::module().resetToDefaults();
        keyword_settings::Controllers().set("comboBoxSource", "Cluster");
        Keywordlist tab(nullptr);
        load(tab, c.tar, c.ref);
        keyword::Controller *bar = tab.keywordController();
        // The chosen list type is the first shared one. value(0) on the empty list of the
        // no-reference case gives an empty string.
        EXPECT_EQ(keyword_settings::Preferences().toStringList("comboBoxListTypes"), c.listTypes);
        EXPECT_EQ(keyword_settings::Preferences().toString("comboBoxListType"),
                  c.listTypes.value(0));
        EXPECT_EQ(itemsOf(bar->comboBoxSource), c.sources);
        EXPECT_EQ(bar->comboBoxSource->isEnabled(), c.sourceEnabled);
        // When "Cluster" is still offered the stored choice survives; otherwise the tab falls back
        // to "Word" and also writes it to the settings.
        const QString source = c.sources.contains("Cluster") ? "Cluster" : "Word";
        EXPECT_EQ(bar->comboBoxSource->currentText(), source);
        EXPECT_EQ(keyword_settings::Controllers().toString("comboBoxSource"), source);
        // The search term, word, case, regex and advanced-search controls follow the lock
        // together. AI search, Start and the sort box stay enabled in every case.
        for (QWidget *w :
             QList<QWidget *>{bar->comboBoxSearchTerm, bar->checkBoxWords, bar->checkBoxCase,
                              bar->checkBoxRegex, bar->checkBoxAdvSearch})
            EXPECT_EQ(w->isEnabled(), !c.locked) << w->objectName().toStdString();
        EXPECT_TRUE(bar->checkBoxAISearch->isEnabled());
        EXPECT_TRUE(bar->pushButtonStart->isEnabled());
        EXPECT_TRUE(bar->comboBoxKeywordSortBy->isEnabled());
    }

    // Released: a target built from texts again offers all four sources
    // with "Word", the choice the word-list target left.
    Keywordlist tab(nullptr);
    // Loading the word-list target first leaves "Word" stored. The next load on the same tab must
    // keep that choice while unlocking.
    load(tab, s_stored, s_plain);
    EXPECT_EQ(keyword_settings::Controllers().toString("comboBoxSource"), "Word");
    load(tab, s_plain2, s_plain);
    keyword::Controller *bar = tab.keywordController();
    EXPECT_EQ(itemsOf(bar->comboBoxSource), all);
    EXPECT_TRUE(bar->comboBoxSource->isEnabled());
    EXPECT_EQ(bar->comboBoxSource->currentText(), "Word");
    for (QWidget *w :
         QList<QWidget *>{bar->comboBoxSearchTerm, bar->checkBoxWords, bar->checkBoxCase,
                          bar->checkBoxRegex, bar->checkBoxAdvSearch})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // A target built from texts is recorded with the format "raw_files".
    EXPECT_EQ(tab.buildRecords().keyword.tar_corpus_format, "raw_files");

    // Settings loaded again set the bar up; the corpora still decide the
    // source choice.
    tab.setupInterface();
    // Reloading settings through setupInterface does not override the source box that the loaded
    // corpora decided.
    EXPECT_TRUE(bar->comboBoxSource->isEnabled());
    EXPECT_EQ(itemsOf(bar->comboBoxSource), all);
}

// An unreadable reference gives the unreadable-corpus warning, leaves no
// list type and nothing escapes; a start then hits the last guard.
TEST_F(KeywordTabTest, UnreadableCorpusAndGuards)
{
    Keywordlist tab(nullptr);
    // Warnings collects what the tab reports; take drains what has been gathered so far.
    Warnings warnings(tab);
    load(tab, s_plain, s_broken);
    const QStringList shown = warnings.take(100);
    // Exactly one warning comes from the broken reference, naming its file.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith("The selected reference corpus \"broken.db\" could not "
                                         "be loaded.\nReason: "))
        << shown.first().toStdString();
    // Since the reference cannot be read, no list type is shared and the list-types preference
    // stays empty.
    EXPECT_TRUE(keyword_settings::Preferences().toStringList("comboBoxListTypes").isEmpty());

    // An empty refusal marks the case where every guard passes.
    struct Case
    {
        QString tar, ref;
        const char *refusal;
    };
    const Case cases[] = {
        {QString(), QString(),
         "No target or reference corpora have been loaded. Choose them using the File "
         "Menu->Corpus Manager."},
        {QString(), s_plain,
         "No target corpus has been loaded. Choose one using the File Menu->Corpus Manager."},
        {s_plain, QString(),
         "No reference corpus has been loaded. Choose one using the File Menu->Corpus Manager."},
        {s_plain, s_broken, "The target and reference corpora wordlist cannot be compared."},
        {s_plain, s_plain2, ""},
    };
    // Each case uses a fresh tab. Warnings from loading, such as the broken reference's, are
    // drained first so that only the start's refusal is compared.
    for (const Case &c : cases) {
        Keywordlist guarded(nullptr);
        Warnings spy(guarded);
        load(guarded, c.tar, c.ref);
        spy.take(100);
        // The guards run in order: both missing, target missing, reference missing, and then
        // corpora that cannot be compared.
        EXPECT_EQ(guarded.guardRefusal(), c.refusal);
        // Only refusing cases press Start, so the passing case never launches a search here.
        if (*c.refusal) {
            guarded.findHits();
            EXPECT_EQ(spy.take(100), QStringList{c.refusal});
            EXPECT_FALSE(guarded.isSearchRunning());
        }
    }

    // A run whose thread has ended but whose end the tab has not handled yet
    // still refuses a second start.
    Keywordlist running(nullptr);
    Warnings spy(running);
    load(running, s_plain, s_plain2);
    spy.take(100);
    // This start passes the guards and launches a real run in objThread.
    running.findHits();
    ASSERT_TRUE(running.objThread);
    // Waiting on the thread ends the run without running the event loop, so the tab has not yet
    // handled the end.
    ASSERT_TRUE(running.objThread->wait(20000)) << "the keyword run did not end within 20 s";
    // The second start is refused while the end is unhandled, even though the thread has finished.
    running.findHits();
    EXPECT_EQ(spy.take(100), QStringList{"Wait for the previous action to finish."});
    // qWaitFor spins the event loop; Start comes back enabled once the tab processes the run's
    // end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return running.startButton()->isEnabled(); }, 20000))
        << "Start did not come back within 20 s";
}

// Choosing a sort order starts a search at once; "Invert Order", the source
// and the limits wait for the next one.
TEST_F(KeywordTabTest, SortChoiceRestarts)
{
    Keywordlist tab(nullptr);
    keyword::Controller *bar = tab.keywordController();
    // Every start the bar asks for is counted through signalStart.
    QSignalSpy starts(bar, &SearchBarFrame::signalStart);
    Warnings warnings(tab);
    // Inverting the order and raising the minimum frequency store their values but emit no start.
    bar->checkBoxKeywordInvert->click();
    bar->spinBoxKeywordMinFreq->setValue(3);
    EXPECT_EQ(starts.count(), 0);
    // Changing the sort order emits exactly one start and stores the new choice.
    bar->comboBoxKeywordSortBy->setCurrentText("Range(Ref)");
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(keyword_settings::Controllers().toString("comboBoxKeywordSortBy"), "Range(Ref)");
    // Without corpora the start meets the first guard.
    EXPECT_EQ(warnings.take(100).size(), 1);
    const Keywordlist::Records r = tab.buildRecords();
    // The shown label "Range(Ref)" is recorded as "range_ref". The earlier invert and minimum
    // frequency of 3 reach the same records.
    EXPECT_EQ(r.params.sort_by, "range_ref");
    EXPECT_TRUE(r.params.invert_order);
    EXPECT_EQ(r.params.min_freq, 3);
    // The tab fills the sources with signals blocked: no start, no write.
    bar->set_sources({"Word"});
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(keyword_settings::Controllers().toString("comboBoxSource"), "Word");
}

// One copy of the source tools' settings and the text direction goes with
// the records; the reference gets its own document filter only, never one
// stored for the corpus without a role, and never the advanced SQL terms.
TEST_F(KeywordTabTest, RecordsCarryCopiesAndTheReferenceFilter)
{
    // The collocate span runs 5 to the left and 2 to the right, with LogDice as the effect
    // measure. The cluster minimum size is 3, and the text direction is right to left.
    collocate_settings::module().resetToDefaults();
    collocate_settings::Controllers().set("spinBoxCollocateSpanFrom", 5);
    collocate_settings::Controllers().set("spinBoxCollocateSpanTo", 2);
    collocate_settings::Preferences().set("comboBoxEffectStat", "LogDice");
    cluster_settings::Controllers().set("spinBoxClusterMinSize", 3);
    Global::Direction().set("radioButtonRTL", true);
    // plain2 gets a filter under the role "reference" and plain gets one with no role, so the two
    // filters can be told apart in the SQL.
    doc_filter_manager().write([&](DocFilterStore &store) {
        store.set_category_filter(s_plain2, {"news"}, "reference");
        store.set_category_filter(s_plain, {"fiction"});
    });
    Keywordlist tab(nullptr);
    load(tab, s_plain, s_plain2);
    const Keywordlist::Records r = tab.buildRecords();
    // The span's From value becomes the left span and To becomes the right span.
    EXPECT_EQ(r.params.collocate_span_left, 5);
    EXPECT_EQ(r.params.collocate_span_right, 2);
    EXPECT_EQ(r.params.collocate_effect_size_measure, "LogDice");
    EXPECT_EQ(r.params.cluster_size, 3);
    EXPECT_TRUE(r.params.right_to_left);
    // The reference's SQL uses only its role filter ("news"). The target, having no role filter,
    // uses the role-less one ("fiction").
    EXPECT_TRUE(r.refSql.search_query.contains("news")) << r.refSql.search_query.toStdString();
    EXPECT_FALSE(r.refSql.search_query.contains("fiction"));
    EXPECT_TRUE(r.sql.search_query.contains("fiction")) << "the target falls back";
    EXPECT_TRUE(r.params.doc_filters.has_filter(s_plain2, "reference", false));

    // Swapped corpora: the reference has no filter of its own.
    Keywordlist swapped(nullptr);
    // With plain as the reference there is only a role-less filter on it, which the reference does
    // not take, so its query is empty.
    load(swapped, s_plain2, s_plain);
    EXPECT_TRUE(swapped.buildRecords().refSql.search_query.isEmpty());

    // Filters and source-tool settings are not reset by SetUp, so this test clears what it set.
    doc_filter_manager().write([&](DocFilterStore &store) {
        store.clear_filter(s_plain2, "reference");
        store.clear_filter(s_plain);
    });
    collocate_settings::module().resetToDefaults();
    cluster_settings::module().resetToDefaults();
}

// Builds a result of ROWS rows named w1, w2 and so on, each with rank i+1, target frequency 5 and
// target range 1. The target totals are 40 types, 100000 tokens and 4 files; 25 rows therefore
// shown as 125 tokens.
keyword::ShownKeywords record(int rows)
{
    keyword::ShownKeywords shown;
    shown.float_precision = 3;
    shown.norm_freq_scaler = 1000000;
    KeywordSearchResult &r = shown.result;
    for (int i = 0; i < rows; ++i) {
        KeywordRow row;
        row.type = QString("w%1").arg(i + 1);
        row.rank = i + 1;
        row.freq_tar = 5;
        row.range_tar = 1;
        r.rows << row;
    }
    r.tar_type_count = 40;
    r.tar_token_count = 100000;
    r.tar_file_count = 4;
    r.ref_token_count = 0; // no base: the reference's normalised values are 0
    r.ref_file_count = 0;
    return shown;
}

TEST_F(KeywordTabTest, ViewerColumnsValuesPagesAndJumps)
{
    keyword::Viewer viewer;
    TableWidgetCopyContents *table = viewer.tableWidget;
    // The table always holds 14 columns; the list type and the raw and normalised preferences only
    // hide or show them.
    ASSERT_EQ(table->columnCount(), 14);

    // Each row pairs a list type and the raw and normalised preferences with the headers that must
    // stay visible, in column order.
    struct Columns
    {
        const char *listType;
        bool raw, norm;
        QStringList shown;
    };
    const Columns columns[] = {
        {"type+pos",
         true,
         false,
         {"Type", "POS", "Rank", "Freq_Tar", "Freq_Ref", "Range_Tar", "Range_Ref",
          "Keyness (Likelihood)", "Keyness (Effect)"}},
        {"headword+[type]+[pos]", false, false, {"Type", "POS", "Headword", "Rank"}},
        {"pos",
         false,
         true,
         {"POS", "Rank", "NormFreq_Tar", "NormFreq_Ref", "NormRange_Tar", "NormRange_Ref"}},
    };
    for (const Columns &c : columns) {
        // The preferences are set before set_column_view, which reads them. With neither raw nor
        // normalised values on, only the type columns and Rank remain.
        keyword_settings::Preferences().set("checkBoxShowRawValues", c.raw);
        keyword_settings::Preferences().set("checkBoxShowNormValues", c.norm);
        viewer.set_column_view(c.listType);
        EXPECT_EQ(shownHeaders(table), c.shown) << c.listType;
    }

    // Precision 3, scaler 1000000: 5 of 100000 tokens is 50.000, 1 of 4
    // files 0.250; a base of 0 shows 0.
    keyword::ShownKeywords shown = record(25);
    shown.result.rows[0].jump_payload = {{"mode", "collocate"}, {"term", "w1"}, {"ids", "4,9"}};
    shown.result.rows[0].likelihood = 12.5;
    viewer.paginationController->comboBoxPageSize->setCurrentText("10 hits");
    viewer.show_results(shown, "type");
    // Columns 8 to 11 are the normalised target frequency, reference frequency, target range and
    // reference range. Columns 12 and 13 hold the likelihood and the effect; the effect was never
    // set, so it shows 0.000.
    EXPECT_EQ(table->item(0, 8)->text(), "50.000");
    EXPECT_EQ(table->item(0, 10)->text(), "0.250");
    EXPECT_EQ(table->item(0, 9)->text(), "0.000");
    EXPECT_EQ(table->item(0, 11)->text(), "0.000");
    EXPECT_EQ(table->item(0, 12)->text(), "12.500");
    EXPECT_EQ(table->item(0, 13)->text(), "0.000");
    // 25 rows were shown out of the target's 40 types. The tokens are 25 × 5 = 125 out of 100000.
    EXPECT_EQ(viewer.labelKeywordTypes->text(), "25/40");
    EXPECT_EQ(viewer.labelKeywordTokens->text(), "125/100000");

    // Pages of ten: 1-10, 11-20, 21-25.
    EXPECT_EQ(table->rowCount(), 10);
    viewer.paginationController->showNextPage();
    EXPECT_EQ(table->item(0, 0)->text(), "w11");
    viewer.paginationController->showNextPage();
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->item(4, 0)->text(), "w25");

    // Jumps: the record stored under role 32, else the text; other columns
    // do nothing.
    viewer.paginationController->comboBoxPageSize->setCurrentText("All hits");
    // Role 32 is Qt::UserRole; row 0's jump payload is stored there as a map.
    EXPECT_EQ(table->item(0, 0)->data(32).toMap().value("ids").toString(), "4,9");
    QSignalSpy jumps(&viewer, &keyword::Viewer::doubleClickAction);
    // Row 0 emits its map, row 1 has no payload and emits its text "w2", and column 3 emits
    // nothing, giving two signals.
    emit table->doubleClickAction(0, 0, "w1");
    emit table->doubleClickAction(1, 0, "w2");
    emit table->doubleClickAction(1, 3, "2");
    ASSERT_EQ(jumps.count(), 2);
    EXPECT_EQ(jumps.at(0).value(0).toMap().value("mode").toString(), "collocate");
    EXPECT_EQ(jumps.at(1).value(0), QVariant("w2"));
}

TEST_F(KeywordTabTest, ViewerFiltersOnTypeOnly)
{
    // Each case gives a type and whether the viewer must show its row.
    struct Case
    {
        const char *type;
        bool shown;
    };
    // "?!" is hidden while a hyphenated word, a digit and an empty type stay visible.
    const Case cases[] = {{"?!", false}, {"well-known", true}, {"7", true}, {"", true}};
    keyword::ShownKeywords shown = record(0);
    for (const Case &c : cases) {
        KeywordRow row;
        row.type = c.type;
        // Every row has the same POS, so only the type can decide whether a row is hidden.
        row.pos = "NN";
        row.freq_tar = 1;
        shown.result.rows << row;
    }
    keyword::Viewer viewer;
    viewer.show_results(shown, "type+pos");
    QStringList types;
    for (int r = 0; r < viewer.tableWidget->rowCount(); ++r)
        types << viewer.tableWidget->item(r, 0)->text();
    EXPECT_EQ(types, (QStringList{"well-known", "7", ""}));

    // The stop list compares whole types exactly; everything hidden shows
    // "0/" and the totals without a warning.
    Global::Filters().set("groupBoxApplyStopListWords", true);
    Global::Filters().set("stopListWords", QStringList{"well-known", "7", "Seven"});
    shown.result.rows.removeLast();
    viewer.show_results(shown, "type+pos");
    EXPECT_EQ(viewer.tableWidget->rowCount(), 0);
    // The total after the slash is still the target's 40 types even when no row is shown.
    EXPECT_EQ(viewer.labelKeywordTypes->text(), "0/40");
    EXPECT_TRUE(closeViewerBoxes().isEmpty());

    shown.result.rows.clear();
    // An empty result, unlike a fully filtered one, opens the "No hits found!" box.
    viewer.show_results(shown, "type");
    EXPECT_EQ(closeViewerBoxes(), QStringList{"No hits found!"});
}

} // namespace
} // namespace lexmera
