// The Keyword tab as a user meets it in the real main window: a target and a
// reference corpus, the Word source started with Enter, "Frequency(Tar)"
// chosen in "Sort by" (the search runs again), pages, the results saved as
// text and the data tables of the target as a ZIP, a double-click that lands
// in KWIC searching the entry; then the Collocate source, whose rows lead to
// the collocate's own occurrences in KWIC; malformed patterns, each answered
// by one box in words.
#include "../corpus/zip_entries.h"
#include "../manager/ui/user_answers.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/keyword/ui/keyword_controller.h"
#include "tools/keyword/ui/keyword_viewer.h"
#include "tools/keyword/ui/keywordlist.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lexmera;

namespace {

// How many runs of the tab have ended (the tab's own time label).
int endedRuns(const QSignalSpy &times)
{
    int n = 0;
    for (const QList<QVariant> &args : times)
        n += args.value(0).toString() == "Time taken (creating keyword results): ";
    return n;
}

int rowOf(TableWidgetCopyContents *table, const QString &type)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == type)
            return r;
    }
    return -1;
}

} // namespace

TEST(KeywordEndToEnd, ComparesSortsPagesSavesAndJumpsToKwic)
{
    const TabSettingsReset settings(keyword_settings::module(), collocate_settings::module());
    QTemporaryDir dir;
    // Target: "the cat sat ." five times and 150 words once each (170
    // tokens, 154 types); reference: "the dog ran ." 50 times and "the cat"
    // (202 tokens). Positive keywords: cat, sat and the 150 words.
    const QByteArray words = numberedText("w%1 ", 150);
    word_test::TextCorpus tarTexts;
    tarTexts.texts = {{"story.txt", QByteArray("the cat sat . ").repeated(5) + "\n"},
                      {"words.txt", words + "\n"}};
    const QString tar = word_test::buildTextCorpus(dir.filePath("corpora"), "target", tarTexts);
    word_test::TextCorpus refTexts;
    refTexts.texts = {{"walks.txt", QByteArray("the dog ran . ").repeated(50) + "the cat\n"}};
    const QString ref = word_test::buildTextCorpus(dir.filePath("corpora"), "reference", refTexts);

    MainWindow *window = openMainWindow(dir, tar, ref);
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Keywordlist>(*window, "Keyword");
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->corpusPaths(), (QStringList{tar, ref}));
    keyword::Controller *bar = tab->keywordController();
    keyword::Viewer *viewer = tab->keywordViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    EXPECT_TRUE(bar->comboBoxSource->isEnabled());
    EXPECT_EQ(bar->comboBoxSource->currentText(), "Word");
    // Every keyword, whatever its keyness.
    keyword_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    QSignalSpy runs(tab, &ToolWidget::signalTime);

    bar->comboBoxSearchTerm->setEditText("");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedRuns(runs) == 1; }, 30000));
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_TRUE(
        window->statusTimeWidget->text().startsWith("Time taken (creating keyword results): "))
        << window->statusTimeWidget->text().toStdString();
    EXPECT_EQ(viewer->labelKeywordTypes->text(), "152/154");
    EXPECT_EQ(viewer->labelKeywordTokens->text(), "160/170");
    ASSERT_EQ(table->rowCount(), 100);
    saveTestShot(*window, "keywords");

    // "Frequency(Tar)" runs the search again: cat and sat share rank 1.
    bar->comboBoxKeywordSortBy->setCurrentText("Frequency(Tar)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedRuns(runs) == 2; }, 30000));
    ASSERT_TRUE(waitForIdle(*tab));
    QStringList top = {table->item(0, 0)->text(), table->item(1, 0)->text()};
    top.sort();
    EXPECT_EQ(top, (QStringList{"cat", "sat"}));
    EXPECT_EQ(table->item(0, 3)->text(), "1");
    EXPECT_EQ(table->item(1, 3)->text(), "1");
    EXPECT_EQ(table->item(2, 3)->text(), "3");
    EXPECT_EQ(table->item(rowOf(table, "cat"), 5)->text(), "1") << "Freq_Ref";
    viewer->paginationController->nextPageButton->click();
    EXPECT_EQ(table->rowCount(), 52);

    // Saved results: the current page as text with every column's header.
    const QString txt = dir.filePath("keywords.txt");
    saveThrough(*window, "actionSave_Results", txt);
    QFile saved(txt);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    EXPECT_TRUE(lines.value(0).startsWith("Type\t")) << lines.value(0).toStdString();
    EXPECT_TRUE(lines.value(0).endsWith("Keyness (Effect)")) << lines.value(0).toStdString();
    EXPECT_GE(lines.size(), 53);

    // The data tables of the target.
    const QString zip = dir.filePath("keywords.zip");
    saveThrough(*window, "actionSave_DataTables", zip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isSavingDataTables(); }, 30000));
    EXPECT_EQ(zipEntryNames(zip),
              (QStringList{"corpus_info.csv", "keywordlist_info.csv", "keywordlist.csv"}));

    // A double-click on a word searches it in KWIC.
    viewer->paginationController->previousPageButton->click();
    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    const int cat = rowOf(table, "cat");
    ASSERT_GE(cat, 0);
    emit table->doubleClickAction(cat, 0, "cat");
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), kwic);
    EXPECT_EQ(kwic->kwicController()->comboBoxSearchTerm->currentText(), "cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->results.has_value(); }, 30000));
    ASSERT_TRUE(waitForIdle(*kwic));
    EXPECT_EQ(kwic->results->hit_count, 5);

    // The Collocate source around "cat", every collocate kept: "sat" occurs
    // near cat in the target only, and its row leads to its own tokens.
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    window->tabWidgetTools->setCurrentWidget(tab);
    bar->comboBoxSource->setCurrentText("Collocate");
    bar->comboBoxSearchTerm->setEditText("cat");
    bar->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return endedRuns(runs) == 3; }, 30000));
    ASSERT_TRUE(waitForIdle(*tab));
    const int sat = rowOf(table, "sat");
    ASSERT_GE(sat, 0);
    const QVariantMap jump = table->item(sat, 0)->data(keyword::Viewer::kJumpRole).toMap();
    EXPECT_EQ(jump.value("mode").toString(), "collocate");
    const QStringList ids = jump.value("ids").toString().split(',');
    EXPECT_EQ(ids.size(), 5) << jump.value("ids").toString().toStdString();
    saveTestShot(*window, "keywords_collocate");

    kwic->results.reset();
    emit table->doubleClickAction(sat, 0, "sat");
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), kwic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->results.has_value(); }, 30000));
    ASSERT_TRUE(waitForIdle(*kwic));
    EXPECT_EQ(kwic->results->hit_count, 5);
    saveTestShot(*window, "keywords_collocate_in_kwic");

    delete window;
}

// A malformed pattern in a list tab: one box that names the problem in
// words and no "No hits found!" after it. The Cluster source searches both
// corpora, which report the same invalid pattern: still one box. The Word
// source with Regex off names the typed value, not the pattern made from it.
TEST(KeywordEndToEnd, AMalformedPatternShowsOneBoxInWords)
{
    const TabSettingsReset settings(keyword_settings::module());
    QTemporaryDir dir;
    word_test::TextCorpus tarTexts;
    tarTexts.texts = {{"love.txt", "we love a walk and we walk to love .\n"}};
    const QString tar = word_test::buildTextCorpus(dir.filePath("corpora"), "target", tarTexts);
    word_test::TextCorpus refTexts;
    refTexts.texts = {{"walk.txt", "a walk is a walk .\n"}};
    const QString ref = word_test::buildTextCorpus(dir.filePath("corpora"), "reference", refTexts);

    MainWindow *window = openMainWindow(dir, tar, ref);
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Keywordlist>(*window, "Keyword");
    ASSERT_NE(tab, nullptr);
    keyword::Controller *bar = tab->keywordController();
    keyword_settings::Preferences().set("comboBoxProbStatThreshold", "All values");

    const struct
    {
        const char *source;
        const char *term;
        bool regex;
        QStringList boxes;
    } cases[] = {
        {"Cluster",
         "lov(e",
         true,
         {"Warning: Invalid regex pattern. Please check your query.\n\nAn unclosed "
          "parenthesis \"(\" at position 3 of the pattern \"lov(e\"."}},
        {"Word",
         "wa[l,r",
         false,
         {"Warning: Invalid search pattern. Please check your query.\n\nThe bracket choice "
          "[...] in \"wa[l,r\" is not closed."}},
        {"Word", "zebra", false, {"Warning: No hits found!"}},
    };
    for (const auto &c : cases) {
        UserAnswers answers;
        bar->comboBoxSource->setCurrentText(c.source);
        bar->checkBoxRegex->setChecked(c.regex);
        bar->comboBoxSearchTerm->setEditText(c.term);
        bar->pushButtonStart->click();
        ASSERT_TRUE(waitForIdle(*tab)) << "the search did not end: " << c.term;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !answers.seen.isEmpty() && !QApplication::activeModalWidget() &&
                       tab->warningQueue()->pending().isEmpty() &&
                       !tab->warningQueue()->currentBox();
            },
            20000))
            << "no box for " << c.term;
        EXPECT_EQ(answers.seen, c.boxes)
            << c.source << " " << c.term << ": " << answers.seen.join(" | ").toStdString();
    }
    delete window;
}
