// The Plot tab's graphic view in the real main window opens every result at
// the scene's top left, on a result taller and wider than the view: after a
// search, after the view style is switched from the table view on the Plot
// page of Tool Settings, after the window is resized, the zoom changed or
// the tab left and shown again. Once the user scrolls, the view stays where
// the user put it.
#include "../tools/plot/plot_test_corpus.h"
#include "plot_view_style.h"
#include "tab_window_kit.h"

#include "app/main_window.h"
#include "tools/file/engine/file_settings.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "tools/plot/ui/plot_viewer_classic.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace lexmera;

namespace {

// Lets the shown view be laid out and shown: the new view of a result is
// shown by a queued call, and the tab re-computes its layout one
// millisecond after it is shown.
void settle(QGraphicsView *view)
{
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 5000));
    QTest::qWait(50);
}

// VIEW shows the scene's top-left corner at its own top left, with both
// scroll bars at their minimum, on a scene larger than the view both ways.
void expectTopLeft(QGraphicsView *view, const char *when)
{
    SCOPED_TRACE(when);
    QScrollBar *v = view->verticalScrollBar();
    QScrollBar *h = view->horizontalScrollBar();
    ASSERT_GT(v->maximum(), v->minimum()) << "the scene is no taller than the view";
    ASSERT_GT(h->maximum(), h->minimum()) << "the scene is no wider than the view";
    EXPECT_EQ(v->value(), v->minimum());
    EXPECT_EQ(h->value(), h->minimum());
    // The first block's first text line stands at the viewport's top left.
    const QPoint corner = view->mapFromScene(QPointF(0, 0));
    EXPECT_LE(std::abs(corner.x()), 1) << corner.x();
    EXPECT_LE(std::abs(corner.y()), 1) << corner.y();
}

} // namespace

TEST(PlotGraphicTopLeftEndToEnd, EveryResultOpensAtTheFirstBlockUntilTheUserScrolls)
{
    const TabSettingsReset settings(plot_settings::module(), file_settings::module());
    // Plots wider than any window, so that the view scrolls both ways.
    plot_settings::Preferences().set("spinBoxPlotNormWidth", 3000);
    QTemporaryDir dir;
    plot_test::Docs docs;
    for (int i = 0; i < 40; ++i)
        docs << qMakePair(QStringLiteral("d%1.txt").arg(i, 2, 10, QLatin1Char('0')),
                          numberedText(QStringLiteral("the cat number %1 sat "), i + 1));
    const QString corpus = plot_test::buildCorpus(dir.filePath("corpora"), docs);
    std::unique_ptr<MainWindow> window(openMainWindow(dir, corpus));
    ASSERT_NE(window, nullptr);
    auto *plot = showToolTab<Plot>(*window, "Plot");
    ASSERT_NE(plot, nullptr);
    plot::Controller *bar = plot->plotController();
    const auto graphicView = [plot]() -> QGraphicsView * {
        auto *view = qobject_cast<plot_viewer_classic::Viewer *>(plot->plotView());
        return view ? view->graphicsView : nullptr;
    };

    // A table view result first, then the graphic view chosen and applied.
    ASSERT_TRUE(searchThroughBar(*plot, bar, "cat"));
    ASSERT_NE(qobject_cast<plot_viewer::Viewer *>(plot->plotView()), nullptr);
    ASSERT_NO_FATAL_FAILURE(applyPlotViewStyle(*window, "radioButtonViewStyleGraphic"));
    ASSERT_TRUE(searchThroughBar(*plot, bar, "cat"));
    QGraphicsView *view = graphicView();
    ASSERT_NE(view, nullptr);
    settle(view);
    expectTopLeft(view, "after switching from the table view");
    saveTestShot(*window, "plot_graphic_top_left_1280x800");

    // A new search, at another zoom.
    bar->doubleSpinBoxZoomSize->setValue(2.5);
    ASSERT_TRUE(searchThroughBar(*plot, bar, "sat"));
    view = graphicView();
    ASSERT_NE(view, nullptr);
    settle(view);
    expectTopLeft(view, "after a new search at zoom 2.5");

    // The zoom changed, the window resized, the tab left and shown again.
    bar->doubleSpinBoxZoomSize->setValue(10);
    settle(view);
    expectTopLeft(view, "after the zoom changed to 10");
    window->resize(1024, 640);
    settle(view);
    expectTopLeft(view, "after a resize to 1024x640");
    bar->doubleSpinBoxZoomSize->setValue(0.7);
    settle(view);
    expectTopLeft(view, "after the zoom changed to 0.7");
    saveTestShot(*window, "plot_graphic_top_left_1024x640");
    window->tabWidgetTools->setCurrentIndex(0);
    window->tabWidgetTools->setCurrentWidget(plot);
    settle(view);
    expectTopLeft(view, "after the tab was shown again");

    // The table view and back: the next graphic result opens at the top left.
    ASSERT_NO_FATAL_FAILURE(applyPlotViewStyle(*window, "radioButtonViewStyleTable"));
    ASSERT_TRUE(searchThroughBar(*plot, bar, "cat"));
    ASSERT_NO_FATAL_FAILURE(applyPlotViewStyle(*window, "radioButtonViewStyleGraphic"));
    ASSERT_TRUE(searchThroughBar(*plot, bar, "cat"));
    view = graphicView();
    ASSERT_NE(view, nullptr);
    settle(view);
    expectTopLeft(view, "after switching back from the table view at 1024x640");

    // The user scrolls down a page and right: a resize, a zoom or the tab
    // shown again leave the view away from the top left.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    window->resize(1280, 800);
    settle(view);
    bar->doubleSpinBoxZoomSize->setValue(0.8);
    window->tabWidgetTools->setCurrentIndex(0);
    window->tabWidgetTools->setCurrentWidget(plot);
    settle(view);
    EXPECT_GT(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
    EXPECT_GT(view->horizontalScrollBar()->value(), view->horizontalScrollBar()->minimum());
    // A wheel turn down is the user's too.
    ASSERT_TRUE(searchThroughBar(*plot, bar, "cat"));
    view = graphicView();
    ASSERT_NE(view, nullptr);
    settle(view);
    expectTopLeft(view, "after a new search at 1280x800");
    const QPoint middle = view->viewport()->rect().center();
    QWheelEvent wheel(middle, view->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    const int scrolled = view->verticalScrollBar()->value();
    EXPECT_GT(scrolled, view->verticalScrollBar()->minimum());
    window->resize(1024, 640);
    settle(view);
    EXPECT_GT(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());

    closeMainWindow(window);
}
