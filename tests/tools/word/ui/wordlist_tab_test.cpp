// The Word tab offscreen: runs through the tab, the warning queue, the AI
// entry with a fake worker, the busy guard, history on Enter only, Words
// under Regex, the settings page, sort choices per list type, the lock for
// word-list corpora, columns, filters, pages and the normalised values.
#include "../../../app/saved_results.h"
#include "../../../app/tab_test_kit.h"
#include "../word_test_corpora.h"
#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "tools/word/ui/wordlist_controller.h"
#include "tools/word/ui/wordlist_settings_viewer.h"
#include "tools/word/ui/wordlist_viewer.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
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

// Stands in for the AI worker: run emits each stored warning in order, then the answer unless it
// is a null QString, and always ends with signalFinished, so a test can drive the tab's AI path
// without a thread doing real work.
class FakeAiWorker : public QObject
{
    Q_OBJECT
public:
    FakeAiWorker(QString answer, QStringList warnings)
        : m_answer(std::move(answer)), m_warnings(std::move(warnings))
    {
    }
    void run()
    {
        for (const QString &w : m_warnings)
            emit signalWarning(w);
        // isNull rather than isEmpty, so an empty but non-null answer is still delivered as a
        // response.
        if (!m_answer.isNull())
            emit signalResponse(m_answer);
        emit signalFinished();
    }
signals:
    void signalResponse(const QString &answer);
    void signalWarning(const QString &message);
    void signalFinished();

private:
    QString m_answer;
    QStringList m_warnings;
};

// Closes boxes as they come until MS have passed without a new one.
QStringList collectBoxes(int ms = 300)
{
    QStringList texts;
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < ms) {
        // qWait runs the event loop, so boxes queued by the tab can open between polls; the idle
        // timer restarts on each batch, so the total wait can run well past MS.
        QTest::qWait(20);
        const QStringList now = closeViewerBoxes();
        if (!now.isEmpty()) {
            texts << now;
            idle.restart();
        }
    }
    return texts;
}

// Both corpora are built once for the whole suite and shared read-only; each test builds its own
// tab and starts from default settings.
class WordlistTabTest : public CorpusSuiteTest
{
protected:
    static void SetUpTestSuite()
    {
        TextCorpus plain;
        // With the token definition used for untagged corpora, a.txt gives 8 tokens (the, cat,
        // ",", the, dog, "--", can't, e-mail) and b.txt gives 2, so 10 tokens of 7 types.
        plain.texts = {{"a.txt", "the cat , the dog -- can't e-mail\n"}, {"b.txt", "the cat\n"}};
        s_corpus = buildTextCorpus(suiteFolder(), "plain", plain);
        // Stored frequencies are zebra 3 and ant 7; the lock test later expects these two rows
        // whatever the search text.
        s_list =
            word_test::buildWordListCorpus(suiteFolder(), "stored", "type,freq\nzebra,3\nant,7\n");
    }

    void SetUp() override
    {
        // Every settings module, the AI worker factory and any leftover boxes are reset so no test
        // sees another's state; TearDown repeats this for whatever runs next.
        wordlist_settings::module().resetToDefaults();
        Global::Filters().resetToDefaults();
        dialog_adv_search_settings::Controllers().resetToDefaults();
        SearchToolWidget::setAiWorkerFactory(nullptr);
        closeViewerBoxes();
    }
    void TearDown() override { SetUp(); }

    std::unique_ptr<Wordlist> tabOn(const QString &corpus)
    {
        auto tab = lexmera::tabOn<Wordlist>(corpus);
        // The sort combo is filled here, so the sort-choice test starts from the list for the
        // default list type.
        tab->set_sort_by_options();
        return tab;
    }

    QStringList shownTypes(Wordlist &tab) { return column(tab.wordViewer()->tableWidget, 0); }

    static inline QString s_corpus, s_list;
};

TEST_F(WordlistTabTest, RunsListHidesPunctuationAndReportsTime)
{
    auto tab = tabOn(s_corpus);
    QSignalSpy times(tab.get(), &ToolWidget::signalTime);
    tab->wordController()->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_TRUE(closeViewerBoxes().isEmpty());
    // "," and "--" hidden; ranks keep their gaps.
    EXPECT_EQ(shownTypes(*tab), (QStringList{"the", "cat", "dog", "can't", "e-mail"}));
    // The punctuation types "," and "--" are hidden: 5 of the 7 types remain, and their
    // frequencies the 3 + cat 2 + dog, can't and e-mail 1 each give 8 of the 10 tokens.
    EXPECT_EQ(tab->wordViewer()->labelEntries->text(), "5/7");
    EXPECT_EQ(tab->wordViewer()->labelTotalFreq->text(), "8/10");
    ASSERT_FALSE(times.isEmpty());
    EXPECT_EQ(times.last().at(0).toString(), "Time taken (creating word list results): ");

    // No corpus: refused through the queue.
    tab->setCorpusPath(QString());
    // With an empty path the run is refused and the message comes as a queued box rather than a
    // result.
    tab->findHits();
    EXPECT_EQ(collectBoxes(), QStringList{"No corpus has been loaded."});
}

TEST_F(WordlistTabTest, WarningQueueBusyGuardAndHistory)
{
    auto tab = tabOn(s_corpus);
    tab->showWarning("first");
    // A warning of only spaces opens no box; the queue shows the other two in the order they were
    // sent.
    tab->showWarning("   ");
    tab->showWarning("second");
    EXPECT_EQ(collectBoxes(), (QStringList{"first", "second"}));

    // Enter starts and adds the text to the history; Start adds nothing.
    wordlist::Controller *bar = tab->wordController();
    bar->comboBoxSearchTerm->setEditText("cat");
    bar->pushButtonStart->click();
    // A second start while the first runs is refused.
    tab->findHits();
    ASSERT_TRUE(waitForIdle(*tab));
    // Starting with the button leaves the history empty; only the Enter key below adds an entry.
    EXPECT_EQ(bar->comboBoxSearchTerm->count(), 0);
    const QStringList boxes = collectBoxes();
    EXPECT_TRUE(boxes.isEmpty() || boxes == QStringList{"Wait for the previous action to finish."});
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(bar->comboBoxSearchTerm->count(), 1);
    EXPECT_EQ(bar->comboBoxSearchTerm->itemText(0), "cat");
    EXPECT_EQ(shownTypes(*tab), QStringList{"cat"});
}

TEST_F(WordlistTabTest, AiSearchAnswerAndMergedWarnings)
{
    AIParams sent;
    SearchToolWidget::setAiWorkerFactory(
        [&](const AIParams &params, SearchToolWidget *tab, QThread *thread) -> QObject * {
            sent = params;
            auto *w = new FakeAiWorker(" cat \n\n  dog ", {"The prompt could not be processed",
                                                           "Model not found.", "Model not found."});
            SearchToolWidget::attachAiWorker(w, tab, thread);
            return w;
        });
    auto tab = tabOn(s_corpus);
    tab->wordController()->comboBoxSearchTerm->setEditText("  small pets ");
    tab->wordController()->checkBoxAISearch->setChecked(true);
    tab->wordController()->pushButtonStart->click();
    // The AI answer arrives through signals, so the test waits up to 20 seconds for rows before
    // checking idleness.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return tab->wordViewer()->tableWidget->rowCount() > 0; }, 20000));
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(sent.messages.size(), 2);
    // The request holds two messages; the second is the user's text with its outer spaces trimmed.
    EXPECT_EQ(sent.messages[1].content, "small pets");
    EXPECT_FALSE(tab->wordController()->checkBoxAISearch->isChecked());
    // The answer " cat \n\n  dog " becomes "cat | dog": each line is trimmed, empty lines are
    // dropped and the rest are joined with " | ", then searched as alternatives.
    EXPECT_EQ(tab->wordController()->comboBoxSearchTerm->currentText(), "cat | dog");
    EXPECT_EQ(shownTypes(*tab), (QStringList{"cat", "dog"}));
    // Of the three warnings, only "Model not found." opens a box, and only once: the generic text
    // gives way to a specific one and duplicates merge.
    EXPECT_EQ(collectBoxes(), QStringList{"Model not found."});

    // The generic text alone stays.
    EXPECT_EQ(Wordlist::combineAiWarnings(
                  {"The prompt could not be processed", "The prompt could not be processed"},
                  tab->aiGenericFailure()),
              "The prompt could not be processed");
}

TEST_F(WordlistTabTest, SortChoicesFollowTheListType)
{
    auto tab = tabOn(s_corpus);
    wordlist::Controller *bar = tab->wordController();
    auto items = [&] {
        QStringList out;
        for (int i = 0; i < bar->comboBoxWordSortBy->count(); ++i)
            out << bar->comboBoxWordSortBy->itemText(i);
        return out;
    };
    EXPECT_EQ(items(), (QStringList{"Type", "TypeEnd", "Frequency", "Range"}));
    bar->comboBoxWordSortBy->setCurrentText("TypeEnd");
    // "TypeEnd" is not offered for a POS list, so the current choice falls to the first item and
    // that choice is written back to the settings.
    tab->set_list_type("POS");
    EXPECT_EQ(items(), (QStringList{"POS", "Frequency", "Range"}));
    EXPECT_EQ(bar->comboBoxWordSortBy->currentText(), "POS");
    EXPECT_EQ(wordlist_settings::Controllers().toString("comboBoxWordSortBy"), "POS");
    // A choice that is still offered, here "Frequency", survives the change of list type.
    bar->comboBoxWordSortBy->setCurrentText("Frequency");
    tab->set_list_type("Type+POS");
    EXPECT_EQ(items(), (QStringList{"Type", "TypeEnd", "POS", "Frequency", "Range"}));
    EXPECT_EQ(bar->comboBoxWordSortBy->currentText(), "Frequency");
    tab->set_list_type("headword+[type]+[pos]");
    EXPECT_EQ(items(), (QStringList{"Headword", "Frequency", "Range"}));
    // An empty list type leaves only the choices that need no word column.
    tab->set_list_type("");
    EXPECT_EQ(items(), (QStringList{"Frequency", "Range"}));
    EXPECT_EQ(bar->spinBoxWordMinFreq->minimum(), 1);
    EXPECT_EQ(bar->spinBoxWordMinFreq->maximum(), 9999);
    EXPECT_EQ(bar->spinBoxWordMinRange->maximum(), 99999);
}

TEST_F(WordlistTabTest, RegexAndWordListLock)
{
    auto tab = tabOn(s_corpus);
    wordlist::Controller *bar = tab->wordController();
    // Checking Regex disables the Words option, and unchecking it enables Words again.
    bar->checkBoxRegex->setChecked(true);
    EXPECT_FALSE(bar->checkBoxWords->isEnabled());
    bar->checkBoxRegex->setChecked(false);
    EXPECT_TRUE(bar->checkBoxWords->isEnabled());

    tab->setCorpusPath(s_list);
    // A corpus imported from a word list locks every control tied to the search text and leaves
    // the list filters, sorting, AI and Start usable.
    tab->set_format_and_list_types();
    for (QWidget *w :
         QList<QWidget *>{bar->comboBoxSearchTerm, bar->checkBoxWords, bar->checkBoxCase,
                          bar->checkBoxRegex, bar->checkBoxAdvSearch})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QWidget *w :
         QList<QWidget *>{bar->spinBoxWordMinFreq, bar->comboBoxWordSortBy, bar->checkBoxWordInvert,
                          bar->checkBoxAISearch, bar->pushButtonStart})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Rebuilding the interface keeps the lock.
    tab->setupInterface();
    EXPECT_FALSE(bar->checkBoxWords->isEnabled());
    // The stored list, whatever the search text.
    bar->comboBoxSearchTerm->setEditText("zzz");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(shownTypes(*tab), (QStringList{"ant", "zebra"}));

    tab->setCorpusPath(s_corpus);
    tab->set_format_and_list_types();
    EXPECT_TRUE(bar->comboBoxSearchTerm->isEnabled());
    EXPECT_TRUE(bar->checkBoxWords->isEnabled());

    // An unreadable corpus: the main window's warning, the tab stays usable.
    tab->setCorpusPath(suiteFolder() + "/missing.db");
    // A path with no database behind it gives exactly one box, naming only the file, and the
    // search controls stay enabled.
    tab->set_format_and_list_types();
    const QStringList boxes = collectBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith("The selected target corpus \"missing.db\" could not be "
                                         "loaded."));
    EXPECT_TRUE(bar->comboBoxSearchTerm->isEnabled());
}

TEST_F(WordlistTabTest, SettingsPageResetAndApply)
{
    // Stored list types are lower case; the page shows them with "Type", "POS" and "Headword"
    // capitalised, in the stored order.
    wordlist_settings::Preferences().set("comboBoxListTypes",
                                         QStringList{"type", "type+pos", "headword+[pos]"});
    WordlistSettingsViewer page;
    page.setupInterface();
    QStringList shown;
    for (int i = 0; i < page.comboBoxListType->count(); ++i)
        shown << page.comboBoxListType->itemText(i);
    EXPECT_EQ(shown, (QStringList{"Type", "Type+POS", "Headword+[POS]"}));
    page.checkBoxShowNormValues->setChecked(true);
    // Ticking the box writes the preference at once, with no apply needed.
    EXPECT_TRUE(wordlist_settings::Preferences().toBool("checkBoxShowNormValues"));
    page.pushButtonReset->click();
    EXPECT_FALSE(wordlist_settings::Preferences().toBool("checkBoxShowNormValues"));
    EXPECT_FALSE(page.checkBoxShowNormValues->isChecked());
    QSignalSpy apply(&page, &SettingsPage::updateSettings);
    // Apply emits updateSettings once, naming the "word" module.
    page.applyButton()->click();
    ASSERT_EQ(apply.size(), 1);
    EXPECT_EQ(apply.first().at(0).toString(), "word");
}

TEST(WordlistViewer, PagesColumnsNormalisedValuesAndJump)
{
    wordlist_settings::module().resetToDefaults();
    Global::Filters().resetToDefaults();
    wordlist::Viewer viewer;
    WordListResult r;
    r.columns = QStringList{"type"};
    // Row i gets frequency-like values i + 1, 5 and 3; with 250 rows and the default page size of
    // 100, the pages hold 100, 100 and 50 rows.
    for (int i = 0; i < 250; ++i)
        r.rows.push_back(WordListRow{QStringLiteral("w%1").arg(i), {}, {}, i + 1, 5, 3});
    r.corpus_token_count = 2000000;
    r.corpus_type_count = 250;
    r.file_count = 8;
    r.float_precision = 3;
    r.norm_freq_scaler = 1000000;
    // With raw values off and normalised values on, columns 4 and 5 are hidden and the normalised
    // columns from 6 on are shown.
    wordlist_settings::Preferences().set("checkBoxShowRawValues", false);
    wordlist_settings::Preferences().set("checkBoxShowNormValues", true);
    viewer.show_results(r, "type");
    TableWidgetCopyContents *t = viewer.tableWidget;
    EXPECT_FALSE(t->isColumnHidden(0));
    EXPECT_TRUE(t->isColumnHidden(1));
    EXPECT_FALSE(t->isColumnHidden(3));
    EXPECT_TRUE(t->isColumnHidden(4));
    EXPECT_TRUE(t->isColumnHidden(5));
    EXPECT_FALSE(t->isColumnHidden(6));
    ASSERT_EQ(t->rowCount(), 100);
    // Row w0 holds 5 and 3: 5 × 1,000,000 / 2,000,000 tokens = 2.500, and 3 / 8 files = 0.375,
    // both at precision 3; rows keep their given order, since page 3 starts at w200.
    EXPECT_EQ(t->item(0, 6)->text(), "2.500");
    EXPECT_EQ(t->item(0, 7)->text(), "0.375");
    viewer.paginationController->showNextPage();
    viewer.paginationController->showNextPage();
    ASSERT_EQ(t->rowCount(), 50);
    EXPECT_EQ(t->item(0, 0)->text(), "w200");
    viewer.paginationController->comboBoxPageSize->setCurrentText("All hits");
    EXPECT_EQ(t->rowCount(), 250);

    // The stop list hides types from the table and the counts.
    Global::Filters().set("groupBoxApplyStopListWords", true);
    Global::Filters().set("stopListWords", QStringList{"w0", "w1"});
    // The stop list is applied when the window is redrawn, without a new run; 248 rows remain, and
    // 248 × 5 = 1240 over the corpus's 2,000,000 tokens.
    viewer.updateResultsWindow();
    EXPECT_EQ(t->item(0, 0)->text(), "w2");
    EXPECT_EQ(viewer.labelEntries->text(), "248/250");
    EXPECT_EQ(viewer.labelTotalFreq->text(), "1240/2000000");
    Global::Filters().resetToDefaults();
    viewer.updateResultsWindow();

    // A base of 0 shows 0, never inf or NaN.
    EXPECT_EQ(wordlist::normalisedText(5, 0, 3), "0.000");

    QSignalSpy jump(&viewer, &wordlist::Viewer::doubleClickAction);
    // A double click on column 4 emits nothing; only the type column jumps, passing the cell text.
    viewer.getRowData(0, 4, "5");
    viewer.getRowData(0, 0, "w0");
    ASSERT_EQ(jump.size(), 1);
    EXPECT_EQ(jump.first().at(0).toString(), "w0");

    // A "pos" list passes the punctuation filter whole.
    WordListResult pos;
    pos.columns = QStringList{"pos"};
    pos.rows.push_back(WordListRow{{}, ",", {}, 1, 1, 1});
    // A "pos" list is exempt from the punctuation filter, so the "," row stays.
    viewer.show_results(pos, "pos");
    EXPECT_EQ(t->rowCount(), 1);

    // No rows: the box at once, labels 0.
    viewer.clear_view();
    // An empty result opens the no-hits box at once, sets the entry label to "0" and leaves no
    // earlier row shown.
    viewer.show_results(WordListResult{}, "type");
    EXPECT_EQ(closeViewerBoxes(), QStringList{"No hits found!"});
    EXPECT_EQ(viewer.labelEntries->text(), "0");
    EXPECT_TRUE(viewer.shownRows().empty()) << "no row of the \"pos\" list stays shown";
}

} // namespace
} // namespace lexmera

#include "wordlist_tab_test.moc"
