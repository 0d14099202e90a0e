// The Word tab as a user meets it in the real main window: a target corpus,
// Start with an empty term and with a term, pages, the results saved as text
// and the data tables as a ZIP, a double-click on a type that lands in KWIC
// searching it, and the window closed while a search runs.
#include "../corpus/zip_entries.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/word/engine/wordlist_settings.h"
#include "tools/word/ui/wordlist.h"
#include "tools/word/ui/wordlist_controller.h"
#include "tools/word/ui/wordlist_viewer.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace lexmera;

TEST(WordEndToEnd, ListsPagesSavesAndJumpsToKwic)
{
    const TabSettingsReset settings(wordlist_settings::module());
    QTemporaryDir dir;
    const QByteArray text = numberedText("walk%1 the cat ", 150);
    word_test::TextCorpus content;
    content.texts = {{"story.txt", text + "\n"}, {"other.txt", "the dog walked .\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "walks", content);

    MainWindow *window = openMainWindow(dir, corpus);
    ASSERT_NE(window, nullptr);
    auto *word = showToolTab<Wordlist>(*window, "Word");
    ASSERT_NE(word, nullptr);
    wordlist::Controller *bar = word->wordController();
    wordlist::Viewer *viewer = word->wordViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;

    // The whole list: 150 + the, cat, dog, walked ("." is hidden).
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*word));
    EXPECT_TRUE(
        window->statusTimeWidget->text().startsWith("Time taken (creating word list results): "));
    EXPECT_EQ(viewer->labelEntries->text(), "154/155");
    ASSERT_EQ(table->rowCount(), 100);
    saveTestShot(*window, "word_list");
    EXPECT_EQ(table->item(0, 0)->text(), "the");
    viewer->paginationController->nextPageButton->click();
    EXPECT_EQ(table->rowCount(), 54);

    // Saved results: the current page as text with a header line.
    QString proposed;
    const QString txt = dir.filePath("word.txt");
    saveThrough(*window, "actionSave_Results", txt, &proposed);
    EXPECT_TRUE(proposed.endsWith("/Word_results.txt")) << proposed.toStdString();
    QFile saved(txt);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    EXPECT_TRUE(lines.value(0).startsWith("Type\tPOS\tHeadword\tRank\tFreq\tRange"));
    EXPECT_GE(lines.size(), 55);

    // A term; Enter.
    bar->comboBoxSearchTerm->setEditText("walk1*");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*word));
    EXPECT_EQ(viewer->labelEntries->text(), "61/155");

    // The data tables.
    const QString zip = dir.filePath("word.zip");
    saveThrough(*window, "actionSave_DataTables", zip, &proposed);
    // Written in the background: the information box comes at its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !word->isSavingDataTables(); }, 30000));
    EXPECT_EQ(zipEntryNames(zip),
              (QStringList{"corpus_info.csv", "wordlist_info.csv", "wordlist.csv"}));

    // A double-click on a type searches it in KWIC.
    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    const QString first = table->item(0, 0)->text();
    emit table->doubleClickAction(0, 0, first);
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), kwic);
    EXPECT_EQ(kwic->kwicController()->comboBoxSearchTerm->currentText(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->results.has_value(); }, 30000));
    EXPECT_EQ(kwic->results->hit_count, 1);

    // The search options reach the other tabs.
    window->tabWidgetTools->setCurrentWidget(word);
    bar->checkBoxCase->click();
    EXPECT_TRUE(kwic_settings::Controllers().toBool("checkBoxCase"));

    // Closing the window while a search runs: the thread is waited for.
    bar->comboBoxSearchTerm->setEditText("");
    bar->pushButtonStart->click();
    QPointer<QThread> thread = word->objThread;
    delete window;
    EXPECT_TRUE(thread.isNull() || !thread->isRunning());
}
