// A "+" at the end of a term as the tabs count it in the real main window.
// KWIC, Plot and Collocate join nothing to it: any token, or none past the
// end of the document, fills it, so "mat +" matches at a document's last
// word and the three tabs count its hits alike; Plot draws such a hit, whose
// range ends past the document's last token, inside its plot, and a click on
// it lands in File View on that hit. Cluster fills every slot of a cluster
// with a token: a hit at a document's last word yields none.
#include "../tools/plot/ui/plot_view_items.h"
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
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file.h"
#include "tools/file/ui/file_controller.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "tools/plot/ui/plot_viewer_classic.h"
#include "widgets/table_widget_copy_contents.h"

#include <QComboBox>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace lexmera;

// QString as text in failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

TEST(LastWildcardEndToEnd, KwicPlotAndCollocateFillALastPlusWithNoneAtTheEnd)
{
    const TabSettingsReset settings(plot_settings::module(), collocate_settings::module(),
                                    cluster_settings::module(), file_settings::module());
    // Two hits cannot pass a significance threshold.
    collocate_settings::Preferences().set("comboBoxProbStatThreshold", "All values");
    QTemporaryDir dir;
    word_test::TextCorpus content;
    content.texts = {{"a.txt", "the cat sat\n"}, {"b.txt", "a dog sat on the mat\n"}};
    const QString corpus = word_test::buildTextCorpus(dir.filePath("corpora"), "ends", content);
    MainWindow *window = openMainWindow(dir, corpus);
    ASSERT_NE(window, nullptr);
    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    auto *plot = showToolTab<Plot>(*window, "Plot");
    auto *collocate = showToolTab<Collocate>(*window, "Collocate");
    auto *cluster = showToolTab<Cluster>(*window, "Cluster");
    auto *file = qobject_cast<File *>(window->tools.value("File View"));
    ASSERT_TRUE(kwic && plot && collocate && cluster && file);
    cluster->clusterController()->spinBoxClusterMinSize->setValue(2);
    cluster->clusterController()->radioButtonClusterOnLeft->click();

    struct Case
    {
        const char *term;
        int hits; // in KWIC, Plot and Collocate alike
        int spanLeft;
        QStringList collocates; // "collocate FreqL FreqR"
        QStringList clusters;   // of size 2, the term on the left
    };
    const Case cases[] = {
        // "mat" is b.txt's last word.
        {"mat +", 1, 2, {"on 1 0", "the 1 0"}, {}},
        // "sat" is a.txt's last word and b.txt's third.
        {"sat +", 2, 1, {"cat 1 0", "dog 1 0"}, {"sat on"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.term);
        window->tabWidgetTools->setCurrentWidget(kwic);
        ASSERT_TRUE(searchThroughBar(*kwic, kwic->kwicController(), c.term));
        EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), QString::number(c.hits));

        window->tabWidgetTools->setCurrentWidget(plot);
        ASSERT_TRUE(searchThroughBar(*plot, plot->plotController(), c.term));
        EXPECT_EQ(plot->plotView()->labelTotalHits->text(), QString::number(c.hits));

        window->tabWidgetTools->setCurrentWidget(collocate);
        collocate::Controller *bar = collocate->collocateController();
        bar->spinBoxCollocateSpanFrom->setValue(c.spanLeft);
        bar->spinBoxCollocateSpanTo->setValue(0);
        ASSERT_TRUE(searchThroughBar(*collocate, bar, c.term));
        // Every hit here has a whole left window: its tokens are the hits'.
        EXPECT_EQ(collocate->collocateViewer()->labelTokens->text(),
                  QStringLiteral("%1/%1").arg(c.hits * c.spanLeft));
        const TableWidgetCopyContents *table = collocate->collocateViewer()->tableWidget;
        QStringList collocates;
        for (int r = 0; r < table->rowCount(); ++r)
            collocates << QStringList{table->item(r, 0)->text(), table->item(r, 4)->text(),
                                      table->item(r, 5)->text()}
                              .join(' ');
        collocates.sort();
        EXPECT_EQ(collocates, c.collocates);

        window->tabWidgetTools->setCurrentWidget(cluster);
        ASSERT_TRUE(searchThroughBar(*cluster, cluster->clusterController(), c.term));
        const TableWidgetCopyContents *clusters = cluster->clusterViewer()->tableWidget;
        QStringList shown;
        for (int r = 0; r < clusters->rowCount(); ++r)
            shown << clusters->item(r, 0)->text();
        EXPECT_EQ(shown, c.clusters);
        EXPECT_EQ(takeMessageBoxes(),
                  c.clusters.isEmpty() ? QStringList{"No hits found!"} : QStringList());
    }

    // Plot's line for "mat +" spans "mat" and the position after it, past
    // the document's last row: both views draw it inside the plot's frame,
    // and a click on it lands in File View on that hit.
    for (const bool graphic : {false, true}) {
        SCOPED_TRACE(graphic ? "graphic view" : "table view");
        plot_settings::Preferences().set("radioButtonViewStyleTable", !graphic);
        plot_settings::Preferences().set("radioButtonViewStyleGraphic", graphic);
        window->tabWidgetTools->setCurrentWidget(plot);
        ASSERT_TRUE(searchThroughBar(*plot, plot->plotController(), "mat +"));
        QGraphicsView *view = nullptr;
        if (auto *table = qobject_cast<plot_viewer::Viewer *>(plot->plotView()))
            view = table->plotView(0);
        else if (auto *scene = qobject_cast<plot_viewer_classic::Viewer *>(plot->plotView()))
            view = scene->graphicsView;
        ASSERT_NE(view, nullptr);
        const auto lines = plot_test::hitLines(view->scene());
        ASSERT_EQ(lines.size(), 1);
        const QVector<qint64> hit = lines.first()->doc_hits();
        ASSERT_EQ(hit.size(), 2);
        const QPointF center = lines.first()->line().center();
        bool framed = false;
        for (QGraphicsItem *item : view->scene()->items()) {
            if (auto *frame = qgraphicsitem_cast<QGraphicsRectItem *>(item))
                framed = framed || frame->rect().contains(center);
        }
        EXPECT_TRUE(framed);
        saveTestShot(*window, graphic ? "plot_last_wildcard_graphic" : "plot_last_wildcard_table");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(center));
        EXPECT_EQ(window->tabWidgetTools->currentWidget(), file);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !file->isSearchRunning() && file->results; }, 30000));
        ASSERT_EQ(file->results->hit_ids, QVector<QVector<qint64>>{hit});
        // "mat" is the document's last row: the second position lies past it.
        EXPECT_EQ(file->results->cached_file_rows.last().doc_token_id, hit.first());
        EXPECT_EQ(file->fileController()->spinBoxFileHitLocation->value(), 1);
        const QStringList marked = file->results->file_contents.filter("<a name=\"0\"");
        ASSERT_EQ(marked.size(), 1);
        EXPECT_TRUE(marked.first().contains(">mat")) << marked.first().toStdString();
        saveTestShot(*window, graphic ? "file_view_from_graphic" : "file_view_from_table");
        EXPECT_TRUE(takeMessageBoxes().isEmpty());
    }

    window->clean_close = true;
    delete window;
}
