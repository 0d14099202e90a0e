// Terms whose first word is "+" or a wildcard word, as the tabs count them in
// the real main window, on documents that begin and end with the words
// searched for: Plot, Collocate and Cluster find the hits KWIC finds. A Plot
// hit starts on a word, never on the blank row that opens every document, so
// Plot's total for "+" is the corpus's token count.
#include "../tools/word/word_test_corpora.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/ui/cluster.h"
#include "tools/cluster/ui/cluster_controller.h"
#include "tools/cluster/ui/cluster_viewer.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/collocate/ui/collocate.h"
#include "tools/collocate/ui/collocate_controller.h"
#include "tools/collocate/ui/collocate_viewer.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace lexmera;

// QString as text in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The rows of TABLE as the texts of COLUMNS joined by spaces, sorted.
QStringList rows(const TableWidgetCopyContents *table, std::initializer_list<int> columns)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (const int c : columns)
            cells << table->item(r, c)->text();
        out << cells.join(' ');
    }
    out.sort();
    return out;
}

} // namespace

TEST(WildcardFirstEndToEnd, PlotCollocateAndClusterFindKwicsHits)
{
    const TabSettingsReset settings(plot_settings::module(), collocate_settings::module(),
                                    cluster_settings::module());
    // A few hits cannot pass a significance threshold.
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    QTemporaryDir dir;
    word_test::TextCorpus texts;
    // "the" begins a.txt and c.txt and ends b.txt; 13 tokens in all.
    texts.texts = {{"a.txt", "the cat saw the dog\n"},
                   {"b.txt", "how the cow saw now the\n"},
                   {"c.txt", "the end\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "ends", texts);
    MainWindow *window = openMainWindow(dir, corpus);
    ASSERT_NE(window, nullptr);
    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    auto *plot = showToolTab<Plot>(*window, "Plot");
    auto *collocate = showToolTab<Collocate>(*window, "Collocate");
    auto *cluster = showToolTab<Cluster>(*window, "Cluster");
    ASSERT_TRUE(kwic && plot && collocate && cluster);
    // Clusters of two words, as long as each term: each cluster is a hit.
    cluster->clusterController()->spinBoxClusterMinSize->setValue(2);
    cluster->clusterController()->radioButtonClusterOnLeft->click();
    collocate->collocateController()->spinBoxCollocateSpanFrom->setValue(0);
    collocate->collocateController()->spinBoxCollocateSpanTo->setValue(1);

    struct Case
    {
        const char *term;
        int hits;               // in KWIC and Plot
        QStringList plotFiles;  // "file freq" of the files with hits
        QStringList clusters;   // "cluster freq"
        QStringList collocates; // "collocate FreqL FreqR": the word after each hit
    };
    const Case cases[] = {
        {"+ the",
         3,
         {"a.txt 1", "b.txt 2"},
         {"how the 1", "now the 1", "saw the 1"},
         {"cow 0 1", "dog 0 1"}},
        {"*ow the", 2, {"b.txt 2"}, {"how the 1", "now the 1"}, {"cow 0 1"}},
        {"?ow the", 2, {"b.txt 2"}, {"how the 1", "now the 1"}, {"cow 0 1"}},
        {"h*w the", 1, {"b.txt 1"}, {"how the 1"}, {"cow 0 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term);
        window->tabWidgetTools->setCurrentWidget(kwic);
        ASSERT_TRUE(searchThroughBar(*kwic, kwic->kwicController(), c.term));
        EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), QString::number(c.hits));

        window->tabWidgetTools->setCurrentWidget(plot);
        ASSERT_TRUE(searchThroughBar(*plot, plot->plotController(), c.term));
        auto *plotView = qobject_cast<plot_viewer::Viewer *>(plot->plotView());
        ASSERT_NE(plotView, nullptr);
        EXPECT_EQ(plotView->labelTotalHits->text(), QString::number(c.hits));
        EXPECT_EQ(rows(plotView->tableWidget, {2, 4}), c.plotFiles);

        window->tabWidgetTools->setCurrentWidget(cluster);
        ASSERT_TRUE(searchThroughBar(*cluster, cluster->clusterController(), c.term));
        EXPECT_EQ(rows(cluster->clusterViewer()->tableWidget, {0, 2}), c.clusters);

        window->tabWidgetTools->setCurrentWidget(collocate);
        ASSERT_TRUE(searchThroughBar(*collocate, collocate->collocateController(), c.term));
        EXPECT_EQ(rows(collocate->collocateViewer()->tableWidget, {0, 4, 5}), c.collocates);
        EXPECT_TRUE(takeMessageBoxes().isEmpty());
    }

    // Any token: every word once, and no blank row.
    window->tabWidgetTools->setCurrentWidget(kwic);
    ASSERT_TRUE(searchThroughBar(*kwic, kwic->kwicController(), "+"));
    EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "13");
    window->tabWidgetTools->setCurrentWidget(plot);
    ASSERT_TRUE(searchThroughBar(*plot, plot->plotController(), "+"));
    auto *plotView = qobject_cast<plot_viewer::Viewer *>(plot->plotView());
    ASSERT_NE(plotView, nullptr);
    EXPECT_EQ(plotView->labelTotalHits->text(), "13");
    EXPECT_EQ(rows(plotView->tableWidget, {2, 3, 4}),
              QStringList({"a.txt 5 5", "b.txt 6 6", "c.txt 2 2"}));
    saveTestShot(*window, "plot_any_token");

    window->clean_close = true;
    delete window;
}
