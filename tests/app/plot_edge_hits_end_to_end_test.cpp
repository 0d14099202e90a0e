// Hits at the ends of a document in the Plot tab's table view, in the real
// main window: a hit on a document's last word ("sat" in "the cat sat", and
// "mat +" whose range passes the last row) lies at the right end of the bar
// and, right to left, at its left end. Each line is drawn inside its bar and
// can be seen in the "Plot" cell, at zoom 1 and when zoomed, and a click on
// it lands in File View on that hit.
#include "../tools/plot/plot_test_corpus.h"
#include "../tools/plot/ui/plot_view_items.h"
#include "saved_results.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "tools/file/engine/file_settings.h"
#include "tools/file/ui/file.h"
#include "tools/file/ui/file_controller.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lexmera;

TEST(PlotEdgeHitsEndToEnd, TheTableViewShowsAndOpensHitsAtTheEndsOfADocument)
{
    const TabSettingsReset settings(plot_settings::module(), file_settings::module());
    QTemporaryDir dir;
    const QString corpus = plot_test::buildCorpus(
        dir.filePath("corpora"), {{"a.txt", "the cat sat\n"}, {"b.txt", "a dog sat on the mat\n"}});
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *plot = showToolTab<Plot>(*window, "Plot");
    auto *file = qobject_cast<File *>(window->tools.value("File View"));
    ASSERT_TRUE(plot && file);
    plot::Controller *bar = plot->plotController();

    struct Case
    {
        const char *term;
        const char *path;
        QVector<qint64> hit; // doc_token_ids; row 0 of a document is blank
        bool rightToLeft;
        double zoom;
    };
    const Case cases[] = {
        {"sat", "a.txt", {3}, false, 1},  {"mat +", "b.txt", {6, 7}, false, 1},
        {"sat", "a.txt", {3}, false, 3},  {"sat", "a.txt", {3}, true, 1},
        {"sat", "a.txt", {3}, true, 2.5},
    };
    const QColor color(plot_settings::Controllers().toString("colorOverlay"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2%3, zoom %4")
                         .arg(c.term, c.path, c.rightToLeft ? " right to left" : "")
                         .arg(c.zoom)
                         .toStdString());
        Global::Direction().set("radioButtonRTL", c.rightToLeft);
        Global::Direction().set("radioButtonLTR", !c.rightToLeft);
        window->tabWidgetTools->setCurrentWidget(plot);
        bar->doubleSpinBoxZoomSize->setValue(1);
        bar->comboBoxSearchTerm->setEditText(c.term);
        bar->pushButtonStart->click();
        ASSERT_TRUE(waitForIdle(*plot));
        auto *view = qobject_cast<plot_viewer::Viewer *>(plot->plotView());
        ASSERT_NE(view, nullptr);
        // The zoom of the search bar re-scales the shown view.
        bar->doubleSpinBoxZoomSize->setValue(c.zoom);
        TableWidgetCopyContents *table = view->tableWidget;
        int row = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, 2)->text() == c.path)
                row = r;
        ASSERT_GE(row, 0);
        QGraphicsView *cell = view->plotView(row);
        ASSERT_NE(cell, nullptr);
        const auto lines = plot_test::hitLines(cell->scene());
        ASSERT_EQ(lines.size(), 1);
        ASSERT_EQ(lines.first()->doc_hits(), c.hit);

        // The whole bar (300 wide) is in the cell, and the line inside it.
        const auto barInCell = [cell] {
            return cell->mapFromScene(QRectF(0, 0, 300, 38)).boundingRect();
        };
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return cell->viewport()->rect().contains(barInCell()); }, 5000))
            << barInCell().left() << ".." << barInCell().right() << " in "
            << cell->viewport()->width();
        const QRect barRect = barInCell();
        table->horizontalScrollBar()->setValue(
            c.rightToLeft ? 0 : table->horizontalScrollBar()->maximum());
        const QImage shot = cell->viewport()->grab().toImage();
        const int y = cell->mapFromScene(QPointF(0, 20)).y();
        QVector<int> seen;
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == color)
                seen << x;
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_GE(seen.first(), barRect.left());
        EXPECT_LT(seen.last(), barRect.right());
        // At the end where the last word goes: the right, or right to left
        // the left.
        if (c.rightToLeft)
            EXPECT_LE(seen.first(), barRect.left() + 2 * c.zoom);
        else
            EXPECT_GE(seen.last(), barRect.right() - 2 * c.zoom);
        saveTestShot(*window, QStringLiteral("plot_edge_%1_%2%3")
                                  .arg(QString(c.term).remove(" +"), c.rightToLeft ? "rtl_" : "")
                                  .arg(c.zoom));

        // A click on the line opens the document in File View on that hit.
        file->clear_tool();
        QTest::mouseClick(cell->viewport(), Qt::LeftButton, {},
                          cell->mapFromScene(lines.first()->line().center()));
        EXPECT_EQ(window->tabWidgetTools->currentWidget(), file);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !file->isSearchRunning() && file->results; }, 30000));
        EXPECT_EQ(file->results->hit_ids, QVector<QVector<qint64>>{c.hit});
        EXPECT_EQ(file->fileController()->spinBoxFileHitLocation->value(), 1);
        const QStringList marked = file->results->file_contents.filter("<a name=\"0\"");
        ASSERT_EQ(marked.size(), 1);
        EXPECT_TRUE(marked.first().contains(QString(">") + QString(c.term).remove(" +")))
            << marked.first().toStdString();
    }

    closeMainWindow(window);
}
