// The KWIC tab as a user meets it in the real main window: a target corpus,
// a term typed and Enter, the status line and time label, the total, a first
// page with coloured sort columns and KPF values, the next page, a rerun on a
// preset change, a term list from Advanced Search, and Ctrl+C on two cells;
// malformed patterns, each answered by one box in words; another tab's search
// while a KWIC search stores its hits; a corpus kept busy by another process,
// waited for once and told with the time really waited.
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "../tools/kwic/ui/kwic_store_hold.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "tab_window_kit.h"
#include "test_base_names.h"

#include "app/main_window.h"
#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/dialog_adv_search.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "tools/word/ui/wordlist_viewer.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/term_list.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace lexmera;

TEST(KwicEndToEnd, ATermTypedInTheRealWindowGivesAPagedSortedConcordance)
{
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    dialog_adv_search_settings::Controllers().resetToDefaults();
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 150; ++i)
        text += (i % 3 ? "a cat sat on the mat today " : "the dog ran to the cat slowly ") +
                QByteArray::number(i) + " .\n";
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"story.txt", text}, {"other.txt", "one cat and one dog .\n"}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", content);

    std::unique_ptr<MainWindow> opened(openMainWindow(dir, corpus));
    ASSERT_NE(opened, nullptr);
    MainWindow &window = *opened;
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic::Controller *bar = kwic->kwicController();
    kwic::Viewer *viewer = kwic->kwicViewer();

    QTest::keyClicks(bar->comboBoxSearchTerm, "cat");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    // The steps went through the status line, and the ended search left it
    // empty, as the list tabs do.
    EXPECT_TRUE(
        window.status_log_entries.filter("Step 4/4: Fetching rows and sending to viewer").size() ==
        1);
    EXPECT_EQ(window.statusWidget->text(), "");
    EXPECT_TRUE(window.statusTimeWidget->text().startsWith("Time taken (creating KWIC results): "));
    EXPECT_EQ(viewer->labelTotalHits->text(), QString("151"));
    KwicTableWidget *table = viewer->tableWidget;
    ASSERT_EQ(table->rowCount(), 100);
    EXPECT_EQ(table->getHeaders().value(1), QString("KPF"));
    EXPECT_FALSE(table->item(0, 1)->text().isEmpty());
    EXPECT_TRUE(table->item(0, 4)->text().contains("<span style=\"color:#ff0000\">"));
    EXPECT_TRUE(table->item(0, 4)->text().contains("<span style=\"color:#00bb00\">"));

    viewer->paginationController->nextPageButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->shownPageStart() == 101; }, 20000));
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_EQ(table->rowCount(), 51);

    // A new preset reruns the search, now sorted to the left.
    bar->findChild<QComboBox *>("comboBoxSortOption")->setCurrentText("Sort to left");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->pagingRecord()->sort_1 == "L1"; }, 5000));
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_EQ(viewer->shownPageStart(), 1);
    EXPECT_TRUE(table->item(0, 2)->text().contains("<span style=\"color:#ff0000\">"));

    // A term list from Advanced Search replaces the search box.
    QTimer::singleShot(0, [&] {
        auto *dialog = bar->advancedSearchDialog();
        ASSERT_TRUE(dialog->isVisible());
        dialog->findChild<QGroupBox *>("groupBoxListSearch")->setChecked(true);
        dialog_adv_search_settings::Controllers().set("groupBoxListSearch", true);
        dialog->findChild<QLineEdit *>("lineEditAddSearchItem")->setText("dog");
        dialog->findChild<QPushButton *>("pushButtonAddSearchItem")->click();
        dialog->applyButton()->click();
    });
    bar->checkBoxAdvSearch->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->comboBoxSearchTerm->isEnabled(); }, 5000));
    bar->pushButtonStart->click();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_EQ(viewer->labelTotalHits->text(), QString("51"));

    // Ctrl+C on two cells: one entry with both forms.
    table->clearSelection();
    table->selectionModel()->select(table->model()->index(0, 0), QItemSelectionModel::Select);
    table->selectionModel()->select(table->model()->index(0, 3), QItemSelectionModel::Select);
    table->setFocus();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->text().startsWith("File\tKPF\tLeft Context\tHit\n"));
    EXPECT_TRUE(copied->text().contains("\t\t\tdog "));
    EXPECT_TRUE(copied->html().startsWith("<table><tr><td>File</td>"));
    EXPECT_TRUE(copied->html().contains("dog"));

    bar->checkBoxAdvSearch->setChecked(false);
    dialog_adv_search_settings::Controllers().resetToDefaults();
    kwic_settings::module().resetToDefaults();
}

// A failed search shows one box that names the problem in words, with no
// "No hits found!" after it; a search that merely finds nothing still says
// so. Regex on, a parenthesis left open, named by its own position; Regex
// off, a bracket choice left open in the search pattern, told by the typed
// value and not by the regular expression made from it.
TEST(KwicEndToEnd, AMalformedPatternShowsOneBoxInWords)
{
    Global::resetToDefaults();
    kwic_settings::module().resetToDefaults();
    dialog_adv_search_settings::Controllers().resetToDefaults();
    QTemporaryDir dir;
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"love.txt", "we love a walk and we walk to love .\n"}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "love", content);

    std::unique_ptr<MainWindow> opened(openMainWindow(dir, corpus));
    ASSERT_NE(opened, nullptr);
    MainWindow &window = *opened;
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic::Controller *bar = kwic->kwicController();

    const struct
    {
        const char *term;
        bool regex;
        QStringList boxes;
    } cases[] = {
        {"lov(e",
         true,
         {"Warning: Invalid regex pattern. Please check your query.\n\nAn unclosed "
          "parenthesis \"(\" at position 3 of the pattern \"lov(e\"."}},
        {"(the",
         true,
         {"Warning: Invalid regex pattern. Please check your query.\n\nAn unclosed "
          "parenthesis \"(\" at position 0 of the pattern \"(the\"."}},
        {"[the",
         false,
         {"Warning: Invalid search pattern. Please check your query.\n\nThe bracket choice "
          "[...] in \"[the\" is not closed."}},
        {"wa[l,r",
         false,
         {"Warning: Invalid search pattern. Please check your query.\n\nThe bracket choice "
          "[...] in \"wa[l,r\" is not closed."}},
        {"zebra", false, {"Warning: No hits found!"}},
    };
    for (const auto &c : cases) {
        UserAnswers answers;
        bar->checkBoxRegex->setChecked(c.regex);
        bar->comboBoxSearchTerm->setEditText(QString());
        QTest::keyClicks(bar->comboBoxSearchTerm, c.term);
        QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
        ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic)) << "the search did not end: " << c.term;
        // Every box of the search has been shown and answered.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !answers.seen.isEmpty() && !QApplication::activeModalWidget() &&
                       kwic->warningQueue()->pending().isEmpty() &&
                       !kwic->warningQueue()->currentBox();
            },
            20000))
            << "no box for " << c.term;
        EXPECT_EQ(answers.seen, c.boxes) << c.term;
    }
    bar->checkBoxRegex->setChecked(false);
    kwic_settings::module().resetToDefaults();
}

// A KWIC search shows its first page and then stores its hits, holding the
// corpus's write lock. Another tab's search meanwhile waits for the lock, as
// its busy message says it would, and runs once the hits are stored, instead
// of failing at once; both results end up stored, and the corpus is whole.
TEST(KwicEndToEnd, AnotherTabsSearchWaitsWhileKwicStoresItsHits)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"story.txt", numberedText("the cat sat on mat%1 and the dog ran .\n", 80)}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", content);

    std::unique_ptr<MainWindow> opened(openMainWindow(dir, corpus));
    ASSERT_NE(opened, nullptr);
    MainWindow &window = *opened;
    auto *kwic = showToolTab<Kwic>(window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic->kwicViewer()->paginationController->comboBoxPageSize->setCurrentText("50 hits");
    kwic->kwicController()->comboBoxSearchTerm->setEditText("cat");
    kwic->startButton()->click(); // the first search makes the search indexes
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));

    UserAnswers answers;
    auto *word = showToolTab<Wordlist>(window, "Word");
    ASSERT_NE(word, nullptr);
    {
        kwic_ui_test::KwicStoreHold hold(corpus);
        window.tabWidgetTools->setCurrentWidget(kwic);
        kwic->kwicController()->comboBoxSearchTerm->setEditText("dog");
        kwic->startButton()->click();
        hold.attach(*kwic);
        ASSERT_TRUE(hold.waitUntilHeld());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return kwic->kwicViewer()->labelTotalHits->text() == "80"; }, 10000));

        window.tabWidgetTools->setCurrentWidget(word);
        const quint64 waitsBefore = busyWaitsBegun();
        word->startButton()->click();
        // The Word search waits for the lock (or, refused, ends at once).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return busyWaitsBegun() > waitsBefore || !word->isSearchRunning(); }, 20000));
        EXPECT_TRUE(word->isSearchRunning());
        hold.release();
        ASSERT_TRUE(waitForIdle(*word));
        ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    }
    // Neither run has a warning, shown or waiting.
    for (SearchToolWidget *tab :
         {static_cast<SearchToolWidget *>(kwic), static_cast<SearchToolWidget *>(word)}) {
        EXPECT_TRUE(tab->warningQueue()->pending().isEmpty()) << tab->label().toStdString();
        EXPECT_EQ(tab->warningQueue()->currentBox(), nullptr) << tab->label().toStdString();
    }
    EXPECT_EQ(answers.seen, QStringList());
    EXPECT_GT(word->wordViewer()->tableWidget->rowCount(), 0);

    // KWIC's hits are stored: its next page is read.
    kwic->kwicViewer()->paginationController->nextPageButton->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->kwicViewer()->shownPageStart() == 51; }, 10000))
        << answers.seen.join("\n").toStdString();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_EQ(kwic->kwicViewer()->tableWidget->rowCount(), 30);

    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), "ok");
    EXPECT_GT(db->scalar("SELECT count(*) FROM wordlist")->toInt(), 0);
}

// Another process keeps the corpus locked for longer than the busy timeout.
// The search waits for it once, not once per statement, and its busy message
// states the time it really waited: all of what the user waited, and no
// more, within the run's own work around the wait.
TEST(KwicEndToEnd, ACorpusKeptBusyIsWaitedForOnceAndTheWaitIsToldTruly)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    kwic_ui_test::CorpusTexts content;
    content.texts = {{"story.txt", numberedText("the cat sat on mat%1 and the dog ran .\n", 40)}};
    const QString corpus = kwic_ui_test::buildCorpus(dir.filePath("corpora"), "pets", content);

    std::unique_ptr<MainWindow> opened(openMainWindow(dir, corpus));
    ASSERT_NE(opened, nullptr);
    auto *kwic = showToolTab<Kwic>(*opened, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic->kwicController()->comboBoxSearchTerm->setEditText("cat");

    UserAnswers answers;
    CorpusLockHolder holder(corpus);
    ASSERT_TRUE(holder.start());
    QElapsedTimer clock;
    clock.start();
    kwic->startButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.seen.isEmpty(); }, 120000));
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic, 120000));
    const double elapsed = clock.nsecsElapsed() / 1e9;
    ASSERT_TRUE(holder.release());

    ASSERT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
    const QString prefix =
        "Warning: KWIC could not complete this task because the corpus database is busy.\n\n"
        "Another tool is currently writing to this corpus. SQLite waited for up to ";
    ASSERT_TRUE(answers.seen[0].startsWith(prefix)) << answers.seen[0].toStdString();
    bool number = false;
    const double stated = answers.seen[0].mid(prefix.size()).section(' ', 0, 0).toDouble(&number);
    ASSERT_TRUE(number) << answers.seen[0].toStdString();
    // The figure has one decimal: 0.05 either way is its rounding.
    EXPECT_GE(stated + 0.05, DEFAULT_DB_LOCK_TIMEOUT_SECONDS) << "it waited out the timeout";
    EXPECT_LE(stated, elapsed + 0.05) << "no more than the search took";
    // What the search took beyond the stated wait is its own work, not
    // another wait of a whole timeout.
    EXPECT_LT(elapsed - stated, DEFAULT_DB_LOCK_TIMEOUT_SECONDS)
        << "the search took " << elapsed << " s and said it waited " << stated << " s";

    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), "ok");
}
