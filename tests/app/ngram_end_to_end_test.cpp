// The N-Gram tab as a user meets it in the real main window: a target
// corpus, size 3 with one open slot, Start, rows with "+" and the slot
// measures, the results saved as text and the data tables as a ZIP, a
// double-click on an n-gram that lands in KWIC, and "AI Search" with a local
// LM Studio whose answer becomes the searched query; a refused "AI Search"
// whose warnings show in one box; the fillers of an open slot in the same
// order in every run; the page label shown whole at the window's start size.
#include "../ai/fake_lm_studio.h"
#include "../corpus/zip_entries.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_test_kit.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/ui/ngram.h"
#include "tools/ngram/ui/ngram_controller.h"
#include "tools/ngram/ui/ngram_viewer.h"
#include "tools/ngram/ui/open_slot_viewer_dialog.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace lexmera;

TEST(NgramEndToEnd, OpenSlotNgramsSaveAndJumpToKwic)
{
    const TabSettingsReset settings(ngram_settings::module());
    lexmera::testing::FakeHttpServer server;
    ASSERT_TRUE(lexmera::testing::serveLmStudio(server, "cat\\ndog"));
    QTemporaryDir dir;
    word_test::TextCorpus content;
    content.texts = {{"one.txt", "the cat sat on the mat and the dog sat on the rug\n"},
                     {"two.txt", "a cat sat on a chair\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "mats", content);

    MainWindow *window = openMainWindow(dir, corpus);
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Ngram>(*window, "N-Gram");
    ASSERT_NE(tab, nullptr);
    ngram::Controller *bar = tab->ngramController();
    ngram::Viewer *viewer = tab->ngramViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;

    bar->spinBoxNgramSize->setValue(3);
    bar->spinBoxOpenSlotSize->setValue(1);
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_TRUE(
        window->statusTimeWidget->text().startsWith("Time taken (creating ngram results): "));
    ASSERT_GT(table->rowCount(), 0);
    EXPECT_EQ(table->horizontalHeaderItem(6)->text(), "S1_TT");
    EXPECT_EQ(table->horizontalHeaderItem(7)->text(), "S1_Ent");
    // "sat + the" / "sat + a" and "+ sat on"-like rows: every row has "+".
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_TRUE(table->item(r, 0)->text().contains(" + ")) << r;
    // "cat + on": two fillers of one type ("sat") in two documents.
    int catOn = -1;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->item(r, 0)->text() == "cat + on")
            catOn = r;
    }
    ASSERT_GE(catOn, 0);
    EXPECT_EQ(table->item(catOn, 2)->text(), "2");
    EXPECT_EQ(table->item(catOn, 3)->text(), "2");
    EXPECT_EQ(table->item(catOn, 6)->text(), "0.5");
    EXPECT_EQ(table->item(catOn, 7)->text(), "0.0");
    saveTestShot(*window, "ngram_open_slots");

    // Saved results: the page as text with a header line.
    const QString txt = dir.filePath("ngrams.txt");
    saveThrough(*window, "actionSave_Results", txt);
    QFile saved(txt);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    EXPECT_EQ(lines.value(0), "Type\tRank\tFreq\tRange\tNormFreq\tNormRange\tS1_TT\tS1_Ent");
    EXPECT_EQ(lines.size(), table->rowCount() + 2);

    // The data tables of the size-3 run.
    const QString zip = dir.filePath("ngrams.zip");
    saveThrough(*window, "actionSave_DataTables", zip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isSavingDataTables(); }, 30000));
    EXPECT_EQ(zipEntryNames(zip),
              (QStringList{"corpus_info.csv", "ngram_3_stats_info.csv", "ngram_3_stats.csv"}));

    // A double-click on an n-gram without an open slot searches it in KWIC.
    bar->spinBoxOpenSlotSize->setValue(0);
    bar->comboBoxSearchTerm->setEditText("cat");
    bar->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_GT(table->rowCount(), 0);
    EXPECT_EQ(table->item(0, 0)->text(), "cat sat on");
    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    emit table->doubleClickAction(0, 0, table->item(0, 0)->text());
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), kwic);
    EXPECT_EQ(kwic->kwicController()->comboBoxSearchTerm->currentText(), "cat sat on");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->results.has_value(); }, 30000));
    EXPECT_EQ(kwic->results->hit_count, 2);

    // With "AI Search" on, the service's answer on two lines becomes the
    // query "cat | dog", the box is unticked and the n-grams of both show.
    window->tabWidgetTools->setCurrentWidget(tab);
    bar->checkBoxAISearch->click();
    ASSERT_TRUE(bar->checkBoxAISearch->isChecked());
    bar->comboBoxSearchTerm->setEditText("pets");
    bar->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar->comboBoxSearchTerm->currentText() == "cat | dog"; }, 20000))
        << bar->comboBoxSearchTerm->currentText().toStdString();
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_FALSE(bar->checkBoxAISearch->isChecked());
    QStringList found;
    for (int r = 0; r < table->rowCount(); ++r)
        found << table->item(r, 0)->text();
    found.sort();
    EXPECT_EQ(found, (QStringList{"cat sat on", "dog sat on"}));
    saveTestShot(*window, "ngram_ai_search");
    EXPECT_TRUE(lexmera::testing::chatRequestArrived(server, "pets"));

    delete window;
}

// An "AI Search" that the service refuses (status 500) gives two warnings,
// the service's and the generic "The request could not be completed. Please
// try again."; the tab shows both in one box, once each, and searches
// nothing.
TEST(NgramEndToEnd, ARefusedAiSearchShowsTheServicesWarningAndTheGenericOne)
{
    const TabSettingsReset settings(ngram_settings::module());
    lexmera::testing::FakeHttpServer server;
    ASSERT_TRUE(lexmera::testing::serveLmStudio(server, "unused"));
    server.reply("POST", "/v1/chat/completions", 500, R"({"error":{"message":"crashed"}})");
    QTemporaryDir dir;
    word_test::TextCorpus content;
    content.texts = {{"one.txt", "the cat sat on the mat\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "mats", content);
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Ngram>(*window, "N-Gram");
    ASSERT_NE(tab, nullptr);
    ngram::Controller *bar = tab->ngramController();

    Warnings warnings(*tab);
    bar->checkBoxAISearch->click();
    bar->comboBoxSearchTerm->setEditText("pets");
    bar->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isAiRunning(); }, 20000));
    EXPECT_EQ(warnings.take(),
              QStringList{"The AI service could not process this request. Check the service "
                          "connection and model settings, then try again.\n\nThe request could "
                          "not be completed. Please try again."});
    EXPECT_TRUE(bar->pushButtonStart->isEnabled());
    EXPECT_EQ(tab->ngramViewer()->tableWidget->rowCount(), 0);
    window->clean_close = true;
}

// The Open Slot Viewer lists the fillers of "the + sat" most frequent first
// and, among equal counts, in the order they first occur in the corpus; a
// second identical search shows the same list. With Case off, "The" and
// "the" are two lexicon entries of one n-gram, which the search reaches one
// after the other.
TEST(NgramEndToEnd, OpenSlotFillersKeepTheirCorpusOrder)
{
    const TabSettingsReset settings(ngram_settings::module());
    QTemporaryDir dir;
    word_test::TextCorpus content;
    content.texts = {{"a.txt", "The cat sat the dog sat\n"},
                     {"b.txt", "the eel sat The bird sat the cat sat\n"},
                     {"c.txt", "The cow sat the dog sat\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "fillers", content);

    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Ngram>(*window, "N-Gram");
    ASSERT_NE(tab, nullptr);
    ngram::Controller *bar = tab->ngramController();
    ngram::Viewer *viewer = tab->ngramViewer();
    bar->spinBoxNgramSize->setValue(3);
    bar->spinBoxOpenSlotSize->setValue(1);
    bar->comboBoxSearchTerm->setEditText("the");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        bar->pushButtonStart->click();
        ASSERT_TRUE(waitForIdle(*tab));
        int row = -1;
        for (int r = 0; r < viewer->tableWidget->rowCount(); ++r) {
            if (viewer->tableWidget->item(r, 0)->text() == "the + sat")
                row = r;
        }
        ASSERT_GE(row, 0);
        std::unique_ptr<OpenSlotViewerDialog> dialog(viewer->openSlotDialog(row));
        ASSERT_NE(dialog, nullptr);
        QStringList fillers;
        for (int r = 0; r < dialog->tableWidget->rowCount(); ++r)
            fillers << dialog->tableWidget->item(r, 0)->text() + "=" +
                           dialog->tableWidget->item(r, 1)->text();
        EXPECT_EQ(fillers.join(", ").toStdString(), "cat=2, dog=2, eel=1, bird=1, cow=1");
    }
    window.reset();
    auto db = SqliteDb::open(corpus);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), "ok");
}

// At the size the window has at start on a 1280 x 800 screen, the row above
// the N-Gram table shows its page label whole, with the "→" button beside
// it inside the view, before a search and with the numbers of a result (for
// which the page controls take a line of their own).
TEST(NgramEndToEnd, ThePageLabelIsShownWholeAtTheStartSize)
{
    const TabSettingsReset settings(ngram_settings::module());
    QTemporaryDir dir;
    word_test::TextCorpus content;
    content.texts = {{"one.txt", numberedText("the cat %1 sat on the mat %1 ", 300) + "\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "mats", content);
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    window->resize(1024, 640);
    auto *tab = showToolTab<Ngram>(*window, "N-Gram");
    ASSERT_NE(tab, nullptr);
    ngram::Viewer *viewer = tab->ngramViewer();
    PaginationController *pages = viewer->paginationController;

    const auto shownWhole = [&] {
        QCoreApplication::processEvents();
        QLabel *label = pages->hitsLabel;
        const QRect next(pages->nextPageButton->mapTo(viewer, QPoint(0, 0)),
                         pages->nextPageButton->size());
        return label->width() >= label->sizeHint().width() && viewer->rect().contains(next);
    };
    EXPECT_TRUE(QTest::qWaitFor(shownWhole, 2000))
        << pages->hitsLabel->width() << " of " << pages->hitsLabel->sizeHint().width() << " for "
        << pages->hitsLabelText().toStdString();

    tab->ngramController()->pushButtonStart->click();
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_TRUE(pages->hitsLabelText().startsWith("1 to 100 of "))
        << pages->hitsLabelText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(shownWhole, 2000))
        << pages->hitsLabel->width() << " of " << pages->hitsLabel->sizeHint().width() << " for "
        << pages->hitsLabelText().toStdString();
    window->clean_close = true;
}
