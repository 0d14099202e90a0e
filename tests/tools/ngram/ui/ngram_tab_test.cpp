// The N-Gram tab offscreen: defaults and ranges; the bar's sort items,
// open-slot limit, sort choice (also a stale one), history, Words under Regex
// and Adv Search; the settings page with Reset; list types of a new target;
// the three start guards; real runs with their ranks, filtered counts,
// normalised values, measure cells, pages, jump and open-slot dialog (Shift
// and double-click); clearing and a search without hits forgetting the old
// rows; and closing while an AI request waits on the service.
#include "../../../ai/fake_lm_studio.h"
#include "../../../app/saved_results.h"
#include "../../../app/tab_test_kit.h"
#include "../../../app/test_base_names.h"
#include "../../word/word_test_corpora.h"
#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/ui/ngram.h"
#include "tools/ngram/ui/ngram_controller.h"
#include "tools/ngram/ui/ngram_settings_viewer.h"
#include "tools/ngram/ui/ngram_viewer.h"
#include "tools/ngram/ui/open_slot_viewer_dialog.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using word_test::buildTextCorpus;
using word_test::TextCorpus;

// Returns the text of every item of a combo box in index order, so that tests can compare whole
// lists, empty and repeated entries included.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Settings are global modules shared by all tests, so each test starts and ends with them at their
// defaults. The two corpora are built once for the whole suite and only read.
class NgramTabTest : public ::testing::Test
{
protected:
    // The plain corpus has two documents, so a type found in both has range 2. Both corpora live
    // in one temporary directory that stays until TearDownTestSuite.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        TextCorpus plain;
        plain.texts = {{"a.txt", "the cat sat on the mat . the cat ran\n"},
                       {"b.txt", "the dog sat on the rug\n"}};
        s_corpus = buildTextCorpus(s_dir->path(), "plain", plain);
        // Four documents of three words: eight 2-grams, each once.
        TextCorpus four;
        four.texts = {
            {"1.txt", "a b c\n"}, {"2.txt", "d e f\n"}, {"3.txt", "g h i\n"}, {"4.txt", "j k l\n"}};
        s_four = buildTextCorpus(s_dir->path(), "four", four);
    }
    // Deleting the QTemporaryDir removes its directory, and the corpora built in it, from disk.
    static void TearDownTestSuite() { delete s_dir; }

    // closeViewerBoxes also runs here, so a message box left open by an earlier test cannot show
    // up in this test's checks.
    void SetUp() override
    {
        ngram_settings::module().resetToDefaults();
        Global::Filters().resetToDefaults();
        Global::Statistics().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        closeViewerBoxes();
    }
    // The same resets run after the test, so later suites in the same binary see default settings
    // too.
    void TearDown() override { SetUp(); }

    // Builds an Ngram tab on the corpus at the given path. The caller owns the tab through the
    // returned pointer.
    static std::unique_ptr<Ngram> tabOn(const QString &corpus)
    {
        return lexmera::tabOn<Ngram>(corpus);
    }

    // Runs the tab's search with the bar as it is; false on a time-out.
    static bool run(Ngram &tab)
    {
        // Clicking Start goes through the same path as a user's click, including the guards in
        // findHits.
        tab.ngramController()->pushButtonStart->click();
        return waitForIdle(tab);
    }

    static QTemporaryDir *s_dir;
    static QString s_corpus;
    static QString s_four;
};

QTemporaryDir *NgramTabTest::s_dir = nullptr;
QString NgramTabTest::s_corpus;
QString NgramTabTest::s_four;

// Each default is checked both as a string and as a string list, so list-valued keys are compared
// item by item as well.
TEST_F(NgramTabTest, DefaultsAndRangesOfTheBarAndThePage)
{
    const SettingsClass &controllers = ngram_settings::Controllers();
    const SettingsClass &prefs = ngram_settings::Preferences();
    const std::pair<const SettingsClass *, std::pair<const char *, QVariant>> defaults[] = {
        {&controllers, {"checkBoxWords", true}},
        {&controllers, {"checkBoxCase", false}},
        {&controllers, {"checkBoxRegex", false}},
        {&controllers, {"comboBoxSearchTerm", QString()}},
        {&controllers, {"spinBoxNgramSize", 2}},
        {&controllers, {"spinBoxNgramMinFreq", 1}},
        {&controllers, {"spinBoxNgramMinRange", 1}},
        {&controllers, {"spinBoxOpenSlotSize", 0}},
        {&controllers, {"comboBoxNgramSortBy", QString("Frequency")}},
        {&controllers, {"checkBoxNgramInvert", false}},
        {&controllers, {"checkBoxAdvSearch", false}},
        {&controllers, {"checkBoxAISearch", false}},
        {&prefs, {"checkBoxTreatLC", true}},
        {&prefs, {"checkBoxOnlyTrueNgrams", false}},
        {&prefs, {"checkBoxShowRawValues", true}},
        {&prefs, {"checkBoxShowNormValues", false}},
        {&prefs, {"comboBoxPageSize", QString("100 hits")}},
        {&prefs, {"comboBoxListTypes", QStringList()}},
        {&prefs, {"comboBoxListType", QString()}},
    };
    for (const auto &d : defaults) {
        const QVariant value = d.first->get(d.second.first);
        EXPECT_EQ(value.toString(), d.second.second.toString()) << d.second.first;
        EXPECT_EQ(value.toStringList(), d.second.second.toStringList()) << d.second.first;
    }
    // Only the first and last lines of the default system prompt are fixed here. Any wording
    // between them passes.
    const QString prompt = prefs.toString("plainTextEditSystemPrompt");
    EXPECT_TRUE(prompt.startsWith("Convert the user's request into a simple search query for a "
                                  "corpus tool.\n\nOutput only words"));
    EXPECT_TRUE(prompt.endsWith("dog, cat, rabbit -> dog | cat | rabbit\n"));

    // A bar built on its own, with no tab, is enough to read the spin box ranges.
    ngram::Controller bar;
    const std::tuple<QSpinBox *, int, int> ranges[] = {{bar.spinBoxNgramSize, 1, 25},
                                                       {bar.spinBoxOpenSlotSize, 0, 10},
                                                       {bar.spinBoxNgramMinFreq, 1, 9999},
                                                       {bar.spinBoxNgramMinRange, 1, 99999}};
    for (const auto &[box, low, high] : ranges) {
        EXPECT_EQ(box->minimum(), low) << box->objectName().toStdString();
        EXPECT_EQ(box->maximum(), high) << box->objectName().toStdString();
    }
    // The settings page and the bar are saved as screenshots. The bar is 1000 pixels wide and as
    // tall as its size hint.
    NgramSettingsViewer page;
    page.setupInterface();
    page.resize(500, 600);
    saveTestShot(page, "ngram_settings");
    bar.resize(1000, bar.sizeHint().height());
    saveTestShot(bar, "ngram_bar");
}

TEST_F(NgramTabTest, SortItemsAndTheOpenSlotLimit)
{
    // A tab with no parent and no corpus still builds its bar with the default items.
    Ngram tab(nullptr);
    ngram::Controller *bar = tab.ngramController();
    const QStringList base = {"Type", "TypeEnd", "Frequency", "Range"};
    EXPECT_EQ(items(bar->comboBoxNgramSortBy), base);
    EXPECT_EQ(bar->comboBoxNgramSortBy->currentText(), "Frequency");
    EXPECT_EQ(bar->spinBoxNgramSize->value(), 2);
    EXPECT_EQ(bar->spinBoxOpenSlotSize->value(), 0);

    // Edits of either box keep Open Slots within N - 2.
    struct Step
    {
        int size;
        int open; // -1: left alone
        int expectedOpen;
    };
    // Trace of the steps: size 6 accepts 4 open slots; size 4 cuts the 4 to 2; size 2 cuts it to
    // 0; asking for 3 at size 4 gives 2; size 1 gives 0, not a negative count; size 25 still stops
    // at 10, the spin box maximum.
    const Step steps[] = {{6, 4, 4}, {4, -1, 2}, {2, -1, 0}, {4, 3, 2}, {1, 3, 0}, {25, 10, 10}};
    for (const Step &s : steps) {
        bar->spinBoxNgramSize->setValue(s.size);
        if (s.open >= 0)
            bar->spinBoxOpenSlotSize->setValue(s.open);
        EXPECT_EQ(bar->spinBoxOpenSlotSize->value(), s.expectedOpen) << s.size << " " << s.open;
        // The stored setting follows the clamped value, not the value that was asked for.
        EXPECT_EQ(ngram_settings::Controllers().toInt("spinBoxOpenSlotSize"), s.expectedOpen);
    }
    // N = 25 with 10 open slots: 46 measure items, S1_ttratio to S23_entropy.
    const QStringList many = items(bar->comboBoxNgramSortBy);
    // 50 items = 4 fixed + 46 measures, two per inner position S1 to S23. With N = 25 there are 23
    // inner positions, which is N - 2, and that count holds again at N = 4.
    ASSERT_EQ(many.size(), 50);
    EXPECT_EQ(many.mid(0, 4), base);
    EXPECT_EQ(many.value(4), "S1_ttratio");
    EXPECT_EQ(many.value(5), "S1_entropy");
    EXPECT_EQ(many.last(), "S23_entropy");

    // A rebuild starts no search; a user's choice starts one, stored first.
    QSignalSpy starts(bar, &SearchBarFrame::signalStart);
    QString storedAtStart;
    QObject::connect(bar, &SearchBarFrame::signalStart, [&] {
        storedAtStart = ngram_settings::Controllers().toString("comboBoxNgramSortBy");
    });
    // Changes of size and open slots rebuild the sort list, and the spy confirms that no search
    // starts.
    bar->spinBoxNgramSize->setValue(4);
    bar->spinBoxOpenSlotSize->setValue(1);
    const QStringList four =
        base + QStringList{"S1_ttratio", "S1_entropy", "S2_ttratio", "S2_entropy"};
    EXPECT_EQ(items(bar->comboBoxNgramSortBy), four);
    EXPECT_EQ(starts.count(), 0);
    // Setting a text that is in the list counts as a user's choice, so it starts exactly one
    // search.
    bar->comboBoxNgramSortBy->setCurrentText("S2_entropy");
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(storedAtStart, "S2_entropy");
    // A measure name reaches the search record unchanged. "Frequency", in contrast, is sent as
    // "freq", as the fallback below shows.
    EXPECT_EQ(tab.buildRecords().search.sort_by, "S2_entropy");
    // Toggling Invert alone starts no search.
    bar->checkBoxNgramInvert->click();
    EXPECT_EQ(starts.count(), 1);

    // A measure the rebuilt list lacks falls back to "Frequency", stored.
    bar->spinBoxNgramSize->setValue(3);
    EXPECT_EQ(bar->comboBoxNgramSortBy->currentText(), "Frequency");
    EXPECT_EQ(ngram_settings::Controllers().toString("comboBoxNgramSortBy"), "Frequency");
    EXPECT_EQ(tab.buildRecords().search.sort_by, "freq");
    EXPECT_EQ(starts.count(), 1);
}

TEST_F(NgramTabTest, SettingsPageBindsPreferences)
{
    // The tab gives the settings page its list types, so the page shows "Type" as its first entry.
    auto tab = tabOn(s_corpus);
    NgramSettingsViewer page;
    page.setupInterface();
    EXPECT_EQ(page.comboBoxListType->currentText(), "Type");
    EXPECT_TRUE(page.checkBoxShowRawValues->isChecked());
    EXPECT_FALSE(page.checkBoxShowNormValues->isChecked());
    // A click on the page writes to Preferences at once, and the tab's next record picks it up
    // without Apply.
    page.checkBoxOnlyTrueNgrams->click();
    EXPECT_TRUE(tab->buildRecords().ngram.only_true_ngrams);
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.buttonBox->button(QDialogButtonBox::Apply)->click();
    // Apply emits updateSettings once, with the settings module's name "ngram" as its argument.
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).value(0).toString(), "ngram");
}

TEST_F(NgramTabTest, GuardsRefuseWithoutChangingTheRunSize)
{
    {
        // This inner scope destroys the tab without a corpus before the tab with a corpus is
        // built.
        Ngram none(nullptr);
        Warnings warnings(none);
        none.findHits();
        EXPECT_EQ(warnings.take(), QStringList{"No corpus has been loaded."});
        // A refused run leaves current_ngram_size empty, so no run size is recorded.
        EXPECT_FALSE(none.current_ngram_size.has_value());
    }
    auto tab = tabOn(s_corpus);
    Warnings warnings(*tab);
    // "the cat sat" has three words, one more than the default size of 2.
    ngram_settings::Controllers().set("comboBoxSearchTerm", "the cat sat");
    tab->findHits();
    EXPECT_EQ(warnings.take(),
              QStringList{"The number of search terms exceeds the ngram size setting."});
    EXPECT_FALSE(tab->current_ngram_size.has_value());
    // Size 1: the longest alternative decides.
    ngram_settings::Controllers().set("spinBoxNgramSize", 1);
    // At size 1, "cat" alone would pass, but "the cat" has two words, so the query is refused.
    ngram_settings::Controllers().set("comboBoxSearchTerm", "cat|the cat");
    tab->findHits();
    EXPECT_EQ(warnings.take(),
              QStringList{"The number of search terms exceeds the ngram size setting."});
    // The term list of the advanced search replaces the box.
    ngram_settings::Controllers().set("checkBoxAdvSearch", true);
    dialog_adv_search_settings::Controllers().set("groupBoxListSearch", true);
    // The list entries are trimmed and joined with "|": " cat " and "dog" give "cat|dog".
    dialog_adv_search_settings::Controllers().set("listWidgetSearchTerms",
                                                  QStringList{" cat ", "dog"});
    EXPECT_EQ(tab->buildRecords().search.search_query, "cat|dog");
}

// A 3-gram search for "the" with one open slot, values shown to 3 decimals, and normalised values
// shown.
TEST_F(NgramTabTest, OpenSlotRunShowsPlusMeasuresAndJumps)
{
    auto tab = tabOn(s_corpus);
    ngram::Controller *bar = tab->ngramController();
    ngram::Viewer *viewer = tab->ngramViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    bar->spinBoxNgramSize->setValue(3);
    bar->spinBoxOpenSlotSize->setValue(1);
    bar->comboBoxSearchTerm->setEditText("the");
    Global::Statistics().set("spinBoxFloatPrecision", 3);
    ngram_settings::Preferences().set("checkBoxShowNormValues", true);
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(tab->current_ngram_size, 3);
    // Six fixed columns plus one TT/Ent pair, since N = 3 has one inner position.
    EXPECT_EQ(tab->get_headers(), (QStringList{"Type", "Rank", "Freq", "Range", "NormFreq",
                                               "NormRange", "S1_TT", "S1_Ent"}));
    ASSERT_GT(table->rowCount(), 0);
    // "the + sat" twice (cat, dog) in two documents: the most frequent.
    EXPECT_EQ(table->item(0, 0)->text(), "the + sat");
    EXPECT_EQ(table->item(0, 2)->text(), "2");
    EXPECT_EQ(table->item(0, 3)->text(), "2");
    // NormRange 1.000 is range 2 divided by the 2 documents of the corpus.
    EXPECT_EQ(table->item(0, 5)->text(), "1.000");
    EXPECT_EQ(table->item(0, 6)->text(), "1.0") << "two types of two tokens";
    EXPECT_EQ(table->item(0, 7)->text(), "1.0");
    // Every row carries " + " in place of its open slot.
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_TRUE(table->item(r, 0)->text().contains(" + ")) << r;

    // A double-click on the n-gram asks for KWIC; on "Rank" nothing.
    QSignalSpy jumps(tab.get(), qOverload<const QVariant &>(&ToolWidget::doubleClickAction));
    emit table->doubleClickAction(0, 1, table->item(0, 1)->text());
    EXPECT_EQ(jumps.count(), 0);
    emit table->doubleClickAction(0, 0, table->item(0, 0)->text());
    ASSERT_EQ(jumps.count(), 1);
    EXPECT_EQ(jumps.at(0).value(0).toString(), "the + sat");

    // The open-slot dialog of the row: its fillers and their counts; none
    // for a search without open slots.
    {
        // The caller owns the dialog returned for a row, and the unique_ptr deletes it at the end
        // of the block.
        std::unique_ptr<OpenSlotViewerDialog> dialog(viewer->openSlotDialog(0));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Open Slot Viewer");
        TableWidgetCopyContents *slotsTable = dialog->tableWidget;
        EXPECT_EQ(slotsTable->getHeaders(), (QStringList{"S1", "S1 freq"}));
        // "the cat sat" and "the dog sat" fill the slot once each, which gives two rows.
        ASSERT_EQ(slotsTable->rowCount(), 2);
        EXPECT_EQ(QStringList({slotsTable->item(0, 0)->text(), slotsTable->item(1, 0)->text()}),
                  (QStringList{"cat", "dog"}));
        EXPECT_EQ(slotsTable->item(0, 1)->text(), "1");
    }

    // Save Results: header and the page's rows.
    const QString text = tab->save_contents()->text;
    EXPECT_TRUE(text.startsWith("Type\tRank\tFreq\tRange\tNormFreq\tNormRange\tS1_TT\tS1_Ent\n"));

    // A search without hits forgets the rows: a page-size change brings
    // nothing back.
    bar->comboBoxSearchTerm->setEditText("zebra");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(closeViewerBoxes(), QStringList{"No hits found!"});
    EXPECT_EQ(table->rowCount(), 0);
    // A page-size change pages the stored rows again. Since the failed search dropped them, the
    // table stays empty.
    viewer->paginationController->comboBoxPageSize->setCurrentText("All hits");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(tab->save_contents()->text, QString());
}

// A bar on its own, so signalStart can be counted without a tab running searches.
TEST_F(NgramTabTest, BarHistoryWordsAndAdvancedSearch)
{
    ngram::Controller bar;
    QSignalSpy starts(&bar, &SearchBarFrame::signalStart);
    QComboBox *box = bar.comboBoxSearchTerm;

    // Enter always starts and adds the text as typed, an empty text and a
    // repeat too; Start adds nothing.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(starts.count(), 1);
    // Enter on an empty box still starts a search and stores "" in the history.
    EXPECT_EQ(items(box), QStringList{""});
    box->setEditText("cat");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return);
    bar.pushButtonStart->click();
    EXPECT_EQ(starts.count(), 4);
    // New entries go on top: two Enters with "cat" add "cat" twice above the first "". Start's
    // click is the fourth start.
    EXPECT_EQ(items(box), (QStringList{"cat", "cat", ""}));

    // Regex turns Words off, and clearing Regex turns it back on.
    bar.checkBoxRegex->click();
    EXPECT_FALSE(bar.checkBoxWords->isEnabled());
    bar.checkBoxRegex->click();
    EXPECT_TRUE(bar.checkBoxWords->isEnabled());

    // With the term list on, Adv Search opens the dialog and disables the box.
    dialog_adv_search_settings::Controllers().set("groupBoxListSearch", true);
    bar.checkBoxAdvSearch->click();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(bar.dialogAdvancedSearch->isVisible());
    bar.dialogAdvancedSearch->close();
    bar.checkBoxAdvSearch->click();
    EXPECT_TRUE(box->isEnabled());
    // None of these toggles starts a search, so the count is still 4.
    EXPECT_EQ(starts.count(), 4);
}

TEST_F(NgramTabTest, SettingsPageResetRestoresTheShownValues)
{
    SettingsClass &prefs = ngram_settings::Preferences();
    // Stored list types are lower case. The page shows them as "Type" and "Type+POS".
    prefs.set("comboBoxListTypes", QStringList{"type", "type+pos"});
    prefs.set("comboBoxListType", "type");
    NgramSettingsViewer page;
    page.setupInterface();
    EXPECT_EQ(items(page.comboBoxListType), (QStringList{"Type", "Type+POS"}));

    // The page stores the text it shows, so the stored list type becomes "Type+POS".
    page.comboBoxListType->setCurrentText("Type+POS");
    page.checkBoxShowNormValues->click();
    page.plainTextEditSystemPrompt->setPlainText("other");
    // The page size is not on this page, yet Reset below restores it too.
    prefs.set("comboBoxPageSize", "All hits"); // as the result view's page bar does
    EXPECT_EQ(prefs.toString("comboBoxListType"), "Type+POS");
    EXPECT_TRUE(prefs.toBool("checkBoxShowNormValues"));

    // After Reset, the stored list type is "type", while the page shows it again as "Type".
    page.pushButtonReset->click();
    EXPECT_EQ(prefs.toString("comboBoxListType"), "type");
    EXPECT_FALSE(prefs.toBool("checkBoxShowNormValues"));
    EXPECT_EQ(prefs.toString("comboBoxPageSize"), "100 hits");
    EXPECT_EQ(
        prefs.toString("plainTextEditSystemPrompt"),
        ngram_settings::makeDefaults().get("Preferences", "plainTextEditSystemPrompt").toString());
    EXPECT_EQ(page.comboBoxListType->currentText(), "Type");
    EXPECT_FALSE(page.checkBoxShowNormValues->isChecked());
}

// A tab on the plain corpus fills the offered list types, and with none chosen the first one
// becomes the stored choice.
TEST_F(NgramTabTest, ListTypesOfANewTargetKeepTheChosenOne)
{
    SettingsClass &prefs = ngram_settings::Preferences();
    auto tab = tabOn(s_corpus);
    const QStringList offered = prefs.toStringList("comboBoxListTypes");
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(prefs.toString("comboBoxListType"), offered.first()) << "none chosen: the first";

    prefs.set("comboBoxListTypes", QStringList{"type", "type+pos"});
    prefs.set("comboBoxListType", "type+pos");
    // Switching to the four-document corpus rebuilds the offered list. The corpora give the same
    // list, and the chosen "type+pos" is kept and reaches the search record.
    tab->setCorpusPath(s_four);
    tab->set_format_and_list_types();
    EXPECT_EQ(prefs.toStringList("comboBoxListTypes"), offered);
    EXPECT_EQ(prefs.toString("comboBoxListType"), "type+pos");
    EXPECT_EQ(tab->buildRecords().ngram.list_type, "type+pos");
}

// Start returns while the search is still running, so a second findHits call meets the busy guard.
TEST_F(NgramTabTest, BusyGuardKeepsTheRunningSearchAndItsSize)
{
    auto tab = tabOn(s_corpus);
    Warnings warnings(*tab);
    ngram::Controller *bar = tab->ngramController();
    bar->spinBoxNgramSize->setValue(3);
    bar->pushButtonStart->click();
    ASSERT_TRUE(tab->isSearchRunning());
    // The size change comes after Start, so the running search keeps size 3.
    bar->spinBoxNgramSize->setValue(4);
    tab->findHits();
    EXPECT_EQ(warnings.take(), QStringList{"Wait for the previous action to finish."});
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(tab->current_ngram_size, 3) << "the data tables stay those of the run";
    ASSERT_GT(tab->ngramViewer()->tableWidget->rowCount(), 0);
    // Two spaces in the first row's text mean three words, the size of the run that finished.
    EXPECT_EQ(tab->ngramViewer()->tableWidget->item(0, 0)->text().count(' '), 2);
}

TEST_F(NgramTabTest, FilteredRowsKeepTheirRanksAndCounts)
{
    auto tab = tabOn(s_corpus);
    ngram::Viewer *viewer = tab->ngramViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    // Choosing "Type" from the sort list is the call that starts the search.
    tab->ngramController()->comboBoxNgramSortBy->setCurrentText("Type"); // starts the search
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_GT(table->rowCount(), 0);
    // ". the" sorts first and is hidden as punctuation; "mat ." is hidden too.
    EXPECT_EQ(table->item(0, 1)->text(), "2");
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_FALSE(table->item(r, 0)->text().contains('.')) << r;
    // Both labels read "shown/total". The totals after the slash must stay the same after
    // filtering.
    const QString corpusTypes = viewer->labelTypes->text().section('/', 1);
    const QString corpusTokens = viewer->labelTokens->text().section('/', 1);
    // With the default page of 100 hits, every row that is kept fits on one page.
    EXPECT_EQ(viewer->labelTypes->text().section('/', 0, 0).toInt(), table->rowCount());

    // An allow list that no row meets hides every row at the next refiltering.
    Global::Filters().set("groupBoxApplyAllowListWords", true);
    Global::Filters().set("allowListWords", QStringList{"zebra"});
    // Filters are applied again when the page is filled, here through a page-size change.
    viewer->paginationController->comboBoxPageSize->setCurrentText("All hits");
    EXPECT_EQ(viewer->labelTypes->text(), "0/" + corpusTypes);
    EXPECT_EQ(viewer->labelTokens->text(), "0/" + corpusTokens);
    EXPECT_EQ(table->rowCount(), 0);
}

// Each of the four documents gives two 2-grams, so the corpus has 8 n-gram tokens.
TEST_F(NgramTabTest, NormalisedValuesInFixedPoint)
{
    auto tab = tabOn(s_four);
    Global::Statistics().set("spinBoxFloatPrecision", 3);
    Global::Statistics().set("spinBoxNormFreq", 20);
    ngram::Controller *bar = tab->ngramController();
    // Only "a b" contains "a", so the run yields one row.
    bar->comboBoxSearchTerm->setEditText("a");
    ASSERT_TRUE(run(*tab));
    TableWidgetCopyContents *table = tab->ngramViewer()->tableWidget;
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "a b");
    // The normalised cells are filled even while their columns are hidden, which is why the next
    // lines can read them.
    EXPECT_TRUE(table->isColumnHidden(4)) << "normalised values are off by default";
    // freq 1 x 20 / 8 n-gram tokens; range 1 of 4 documents.
    EXPECT_EQ(table->item(0, 4)->text(), "2.500");
    // 0.250 is range 1 divided by 4 documents.
    EXPECT_EQ(table->item(0, 5)->text(), "0.250");
    // The option shows at the next page fill, without a new search.
    ngram_settings::Preferences().set("checkBoxShowNormValues", true);
    // The page-size change refills the page, and the new option takes effect without a new search.
    tab->ngramViewer()->paginationController->comboBoxPageSize->setCurrentText("All hits");
    EXPECT_FALSE(table->isColumnHidden(4));
    EXPECT_FALSE(table->isColumnHidden(5));
}

// At N = 4 with one open slot, the slot is at inner position 1 ("x + y z") or 2 ("x y + z").
TEST_F(NgramTabTest, MeasureCellsFollowTheOpenSlotOfEachRow)
{
    auto tab = tabOn(s_corpus);
    ngram::Controller *bar = tab->ngramController();
    bar->spinBoxNgramSize->setValue(4);
    bar->spinBoxOpenSlotSize->setValue(1);
    ASSERT_TRUE(run(*tab));
    TableWidgetCopyContents *table = tab->ngramViewer()->tableWidget;
    EXPECT_EQ(tab->get_headers().mid(6), (QStringList{"S1_TT", "S1_Ent", "S2_TT", "S2_Ent"}));
    const QRegularExpression secondOpen(QStringLiteral("^\\S+ \\S+ \\+ \\S+$"));
    const QRegularExpression firstOpen(QStringLiteral("^\\S+ \\+ \\S+ \\S+$"));
    // Counts rows by open-slot position, indexed by the bool "second". Both counts must be above
    // 0, so both shapes have to occur.
    int seen[2] = {0, 0};
    for (int r = 0; r < table->rowCount(); ++r) {
        const QString ngram = table->item(r, 0)->text();
        const bool second = secondOpen.match(ngram).hasMatch();
        ASSERT_TRUE(second || firstOpen.match(ngram).hasMatch()) << ngram.toStdString();
        ++seen[second];
        // Columns 6 and 7 hold S1 and columns 8 and 9 hold S2. Only the pair for the row's own
        // open slot has values.
        for (int c = 6; c < 10; ++c) {
            const bool filled = !table->item(r, c)->text().isEmpty();
            const bool ofOpenSlot = (c >= 8) == second;
            EXPECT_EQ(filled, ofOpenSlot) << ngram.toStdString() << " column " << c;
        }
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

TEST_F(NgramTabTest, PagesAllHitsAndClearingForgetTheRows)
{
    auto tab = tabOn(s_corpus);
    ngram::Viewer *viewer = tab->ngramViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    PaginationController *pages = viewer->paginationController;
    // Size 4 with one open slot: thirteen rows pass the filters.
    tab->ngramController()->spinBoxNgramSize->setValue(4);
    tab->ngramController()->spinBoxOpenSlotSize->setValue(1);
    // The page size is set before the run, so the first fill already shows 10 rows.
    pages->comboBoxPageSize->setCurrentText("10 hits");
    ASSERT_TRUE(run(*tab));
    // The number of rows kept is read from the part of the types label before the slash.
    const int kept = viewer->labelTypes->text().section('/', 0, 0).toInt();
    ASSERT_GT(kept, 10);
    EXPECT_EQ(table->rowCount(), 10);
    pages->nextPageButton->click();
    // The second page holds the rest, 3 rows of the 13 kept.
    EXPECT_EQ(table->rowCount(), kept - 10);
    pages->comboBoxPageSize->setCurrentText("All hits");
    EXPECT_EQ(table->rowCount(), kept);
    // Changing the page size goes back to page 1, so Previous is disabled.
    EXPECT_FALSE(pages->previousPageButton->isEnabled()) << "back on page 1";

    tab->ngramController()->comboBoxSearchTerm->setEditText("the");
    // clear_tool also empties the search box, and it sets the types label to a bare "0" with no
    // total.
    tab->clear_tool();
    EXPECT_EQ(tab->ngramController()->comboBoxSearchTerm->currentText(), "");
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(viewer->labelTypes->text(), "0");
    pages->comboBoxPageSize->setCurrentText("10 hits");
    EXPECT_EQ(table->rowCount(), 0) << "no page of the cleared results comes back";
    // After clearing, save_contents still returns contents: a .txt file with no text.
    const std::optional<SavedContents> saved = tab->save_contents();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->extension, ".txt");
    EXPECT_EQ(saved->text, QString());
}

TEST_F(NgramTabTest, ShiftDoubleClickOpensTheSlotsOfTheShownRow)
{
    auto tab = tabOn(s_corpus);
    ngram::Controller *bar = tab->ngramController();
    TableWidgetCopyContents *table = tab->ngramViewer()->tableWidget;
    bar->spinBoxNgramSize->setValue(3);
    bar->spinBoxOpenSlotSize->setValue(1);
    bar->comboBoxNgramSortBy->setCurrentText("Type"); // starts the search
    ASSERT_TRUE(waitForIdle(*tab));
    // The tab is shown and made active because QTest::mouseDClick sends the click to its window.
    tab->resize(900, 600);
    tab->show();
    tab->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tab.get()));
    // ". + cat" (filled by "the") sorts first and is hidden.
    ASSERT_GT(table->rowCount(), 0);
    ASSERT_EQ(table->item(0, 0)->text(), "cat + on");

    QSignalSpy jumps(tab.get(), qOverload<const QVariant &>(&ToolWidget::doubleClickAction));
    // What the modal dialogs opened by a double-click showed: entry, fillers.
    QStringList opened;
    // The dialog is modal and blocks inside the double-click. A 10 ms timer reads its labels and
    // its "filler=count" rows, then accepts it so the click can return. The timer is local, so it
    // stops when the lambda returns.
    const auto shiftDoubleClick = [&](int row, int column) {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<OpenSlotViewerDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QStringList seen;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                seen << label->text();
            for (int r = 0; r < dialog->tableWidget->rowCount(); ++r)
                seen << dialog->tableWidget->item(r, 0)->text() + "=" +
                            dialog->tableWidget->item(r, 1)->text();
            opened << seen.join(' ');
            dialog->accept();
        });
        closer.start(10);
        const QRect cell = table->visualItemRect(table->item(row, column));

        // The cell's centre is mapped from viewport coordinates to the tab's, because the click
        // goes to the tab's window.
        QTest::mouseDClick(tab->windowHandle(), Qt::LeftButton, Qt::ShiftModifier,
                           table->viewport()->mapTo(tab.get(), cell.center()));
    };
    shiftDoubleClick(0, 0);
    ASSERT_EQ(opened.size(), 1);
    // In "cat sat on", "sat" fills the slot once.
    EXPECT_EQ(opened.at(0), "Entry:  cat + on sat=1");
    shiftDoubleClick(0, 1);
    EXPECT_EQ(opened.size(), 1) << "only the n-gram column opens the dialog";
    EXPECT_EQ(jumps.count(), 0) << "Shift and double-click searches nothing in KWIC";

    // Without open slots nothing opens.
    bar->spinBoxOpenSlotSize->setValue(0);
    ASSERT_TRUE(run(*tab));
    ASSERT_GT(table->rowCount(), 0);
    // With no open slots, openSlotDialog returns null for the row.
    EXPECT_EQ(tab->ngramViewer()->openSlotDialog(0), nullptr);
    shiftDoubleClick(0, 0);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(jumps.count(), 0);
}

TEST_F(NgramTabTest, ClosingEndsARunningAiRequestAndWaitsForIt)
{
    // A fake LM Studio service that holds chat requests. The AI request stays pending, and the tab
    // has to end it while it waits.
    testing::FakeHttpServer server;
    ASSERT_TRUE(testing::serveLmStudio(server, "unused"));
    testing::holdChatRequests(server);
    auto tab = tabOn(s_corpus);
    ngram::Controller *bar = tab->ngramController();
    bar->checkBoxAISearch->click();
    bar->comboBoxSearchTerm->setEditText("words meaning big");
    bar->pushButtonStart->click();
    // The QPointer becomes null if the thread object is deleted. Here the thread must stay alive
    // and be finished.
    QPointer<QThread> thread = tab->aiThread;
    ASSERT_TRUE(thread && thread->isRunning());
    // Waits up to 20 s for the held request to reach the server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return testing::chatRequestArrived(server); }, 20000));
    // Start is disabled meanwhile; Enter asks again and is refused.
    EXPECT_FALSE(bar->pushButtonStart->isEnabled());
    Warnings warnings(*tab);
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    EXPECT_EQ(warnings.take(), QStringList{"Wait for the previous AI action to finish."});
    // The request's warnings merge with this tab's generic text dropped.
    EXPECT_EQ(Ngram::combineAiWarnings(
                  {"The prompt could not be processed", "Model not found.", "Model not found."},
                  tab->aiGenericFailure()),
              "Model not found.");
    // Destroying the tab while the request is still held must end the thread, as the check below
    // confirms.
    tab.reset(); // as the main window's end deletes it
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->isFinished()) << "the request was ended, not waited out";
    server.stop();
    // The fixture's SetUp does not reset the AI settings, so this test resets them here.
    Global::AI().resetToDefaults();
}

TEST(NgramViewerTexts, OpenSlotFillersByCount)
{
    // Fillers come back sorted by count, highest first. Fillers with equal counts keep their input
    // order.
    const auto fillers =
        ngram::openSlotFillers("washed(1); treated(21); stained(1); found(1); incubated(7); "
                               "fixed(1); screened(1); loaded(2); immunostained(1)");
    QStringList order;
    for (const auto &f : fillers)
        order << QStringLiteral("%1 %2").arg(f.first).arg(f.second);
    EXPECT_EQ(order, (QStringList{"treated 21", "incubated 7", "loaded 2", "washed 1", "stained 1",
                                  "found 1", "fixed 1", "screened 1", "immunostained 1"}));
    // Only the last parenthesis is read as the count, so "model(3)" stays the filler. An entry
    // without a count, "x", is still returned.
    const auto digits = ngram::openSlotFillers("model(3)(12); x");
    ASSERT_EQ(digits.size(), 2);
    EXPECT_EQ(digits.at(0).first, "model(3)");
    EXPECT_EQ(digits.at(0).second, 12);
    EXPECT_EQ(digits.at(1).first, "x");
}

TEST(NgramViewerTexts, MeasuresNgramsAndColumns)
{
    // Numbers are shown with at least one decimal, so 2 becomes "2.0", while 0.667 keeps its three
    // digits. An empty QVariant and a null double both give an empty cell.
    const std::pair<QVariant, QString> measures[] = {
        {QVariant(1.0), "1.0"},          {QVariant(0.5), "0.5"},
        {QVariant(0.667), "0.667"},      {QVariant(2), "2.0"},
        {QVariant(0.1), "0.1"},          {QVariant(), ""},
        {QVariant(QVariant::Double), ""}};
    for (const auto &m : measures)
        EXPECT_EQ(ngram::measureText(m.first), m.second) << m.first.toString().toStdString();
    // Each empty word becomes "+", with words separated by single spaces.
    EXPECT_EQ(ngram::ngramText({"the", QString(), QString(), "of"}), "the + + of");
    EXPECT_EQ(ngram::ngramText({"a", "b"}), "a b");
    // The headers for N = 2 are the six fixed columns only, since there is no inner position.
    EXPECT_EQ(ngram::columnHeaders(2, 0).size(), 6);
    EXPECT_EQ(ngram::columnHeaders(4, 1).mid(6),
              (QStringList{"S1_TT", "S1_Ent", "S2_TT", "S2_Ent"}));
}

} // namespace
} // namespace lexmera
