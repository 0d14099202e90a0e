// The Cluster tab as a user meets it in the real main window: a target
// corpus, a term started with Enter, "Range" chosen in "Sort by" (the search
// runs again), pages, the results saved as text and the data tables as a
// ZIP, and a double-click on a cluster that lands in KWIC searching its
// words.
#include "../corpus/zip_entries.h"
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "base/global.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/ui/cluster.h"
#include "tools/cluster/ui/cluster_controller.h"
#include "tools/cluster/ui/cluster_viewer.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace lexmera;

TEST(ClusterEndToEnd, ClustersSortsPagesSavesAndJumpsToKwic)
{
    const TabSettingsReset settings(cluster_settings::module());
    QTemporaryDir dir;
    // "the wN" 150 times once each, "the dog" three times in one document,
    // "the cat" once in each.
    const QByteArray story = numberedText("the w%1 ", 150);
    word_test::TextCorpus content;
    content.texts = {{"story.txt", story + "the cat\n"},
                     {"other.txt", "the dog the dog the dog the cat\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "walks", content);

    MainWindow *window = openMainWindow(dir, corpus);
    ASSERT_NE(window, nullptr);
    auto *tab = showToolTab<Cluster>(*window, "Cluster");
    ASSERT_NE(tab, nullptr);
    cluster::Controller *bar = tab->clusterController();
    cluster::Viewer *viewer = tab->clusterViewer();
    TableWidgetCopyContents *table = viewer->tableWidget;
    QSignalSpy runs(tab, &ToolWidget::signalTime);

    bar->comboBoxSearchTerm->setEditText("the");
    QTest::keyClick(bar->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(waitForIdle(*tab));
    ASSERT_EQ(runs.count(), 1);
    EXPECT_TRUE(
        window->statusTimeWidget->text().startsWith("Time taken (creating cluster results): "));
    EXPECT_EQ(viewer->labelTypes->text(), "152/152");
    EXPECT_EQ(viewer->labelTokens->text(), "155/155");
    ASSERT_EQ(table->rowCount(), 100);
    saveTestShot(*window, "clusters");
    EXPECT_EQ(table->item(0, 0)->text(), "the dog");
    EXPECT_EQ(table->item(1, 0)->text(), "the cat");

    // "Range" runs the search again: the cat, in both documents, comes first.
    bar->comboBoxClusterSortBy->setCurrentText("Range");
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.count() == 2; }, 30000));
    ASSERT_TRUE(waitForIdle(*tab));
    EXPECT_EQ(table->item(0, 0)->text(), "the cat");
    EXPECT_EQ(table->item(0, 3)->text(), "2");
    viewer->paginationController->nextPageButton->click();
    EXPECT_EQ(table->rowCount(), 52);

    // Saved results: the current page as text with a header line.
    const QString txt = dir.filePath("clusters.txt");
    saveThrough(*window, "actionSave_Results", txt);
    QFile saved(txt);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    EXPECT_EQ(lines.value(0), "Cluster\tRank\tFreq\tRange\tNormFreq\tNormRange");
    EXPECT_GE(lines.size(), 53);

    // The data tables.
    const QString zip = dir.filePath("clusters.zip");
    saveThrough(*window, "actionSave_DataTables", zip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isSavingDataTables(); }, 30000));
    EXPECT_EQ(zipEntryNames(zip),
              (QStringList{"corpus_info.csv", "clusters_info.csv", "clusters.csv"}));

    // A double-click on a cluster searches its words in KWIC.
    viewer->paginationController->previousPageButton->click();
    auto *kwic = qobject_cast<Kwic *>(window->tools.value("KWIC"));
    ASSERT_NE(kwic, nullptr);
    emit table->doubleClickAction(0, 0, table->item(0, 0)->text());
    EXPECT_EQ(window->tabWidgetTools->currentWidget(), kwic);
    EXPECT_EQ(kwic->kwicController()->comboBoxSearchTerm->currentText(), "the cat");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kwic->results.has_value(); }, 30000));
    EXPECT_EQ(kwic->results->hit_count, 2);

    delete window;
}
