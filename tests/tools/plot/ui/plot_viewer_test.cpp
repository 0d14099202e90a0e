// The Plot table view offscreen: cell texts and their formats, the hidden
// "Plot" column, no plot for a row without hits, line positions (normalized,
// relative, right-to-left), hits at the ends of a document drawn inside the
// bar and seen in its cell at any zoom, opacity per overlay entry with hit
// numbers restarting, the click probe of the clickable scene, and zoom on x
// only.
#include "plot_view_items.h"

#include "base/global.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace lexmera {
namespace {

using plot::GraphicsSceneClickable;
using plot::QGraphicsLineItemWithID;
using plot_test::hitLines;
using plot_test::row;

// A press at scene point (X, Y).
void pressAt(QGraphicsScene *scene, double x, double y)
{
    // Forwards to the shared helper as a scene point; the click test below always presses at y 30,
    // which lies inside a line's span of 0.5 to 39.5.
    plot_test::pressAt(scene, QPointF(x, y));
}

using PlotViewerTest = plot_test::PlotViewTest;

// One viewer gets a row with hits and a row without any, and the test checks every text cell, its
// alignment and flags, then the plot cell, copying and clearing. A second viewer is built with
// plots switched off.
TEST_F(PlotViewerTest, CellsFormatsAndPlotColumn)
{
    // A precision of 3 is why NormFreq 12.5 shows as "12.500" and a zero shows as "0.000" in the
    // second row.
    Global::Statistics().set("spinBoxFloatPrecision", 3);
    plot_viewer::Viewer view;
    EXPECT_EQ(view.objectName(), "viewer");
    EXPECT_EQ(view.labelTotalHits->text(), "0");
    // The expected cells show how the row() arguments land: FileID 0, FileTokens 300, Freq 2,
    // NormFreq 12.5 and Dispersion 0.5. The spec is a colour followed by two ranges, so two lines
    // are drawn.
    view.add_plot(0, row(0, 300, 2, "#3773ff:10-11,20-22", 12.5, 0.5));
    // A frequency of 0 and an empty spec give the row that must get no plot widget.
    view.add_plot(1, row(7, 50, 0, "", 0, 0));
    TableWidgetCopyContents *t = view.tableWidget;
    ASSERT_EQ(t->columnCount(), 8);
    EXPECT_EQ(t->getHeaders(), (QStringList{"Row", "FileID", "FilePath", "FileTokens", "Freq",
                                            "NormFreq", "Dispersion", "Plot"}));
    // The Row column counts from 1, so add_plot index 0 shows as "1". The seven text columns are
    // checked here, and the Plot column separately.
    const QStringList first = {"1", "0", "doc0.txt", "300", "2", "12.500", "0.500"};
    for (int c = 0; c < first.size(); ++c)
        EXPECT_EQ(t->item(0, c)->text(), first.at(c)) << c;
    EXPECT_EQ(t->item(1, 0)->text(), "2");
    EXPECT_EQ(t->item(1, 1)->text(), "7");
    EXPECT_EQ(t->item(1, 5)->text(), "0.000");
    // FileID is compared on its horizontal bits only, while Freq must be exactly right and
    // vertically centred.
    EXPECT_EQ(t->item(0, 1)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(t->item(0, 4)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(t->item(0, 2)->flags() & Qt::ItemIsEditable);

    // The hit row has a plot of the plot height; the row without hits none.
    ASSERT_NE(view.plotView(0), nullptr);
    EXPECT_EQ(t->cellWidget(0, 7), view.plotView(0));
    // The row takes the plot's height of 40; LinePositions expects lines from y 0.5 to 39.5 in
    // that height.
    EXPECT_EQ(t->rowHeight(0), 40);
    EXPECT_EQ(view.plotView(1), nullptr);
    EXPECT_EQ(t->cellWidget(1, 7), nullptr);
    const QVector<QGraphicsLineItemWithID *> lines = hitLines(view.plotView(0)->scene());
    ASSERT_EQ(lines.size(), 2);
    // The range "20-22" gives hits 20 and 21, so a range's end is exclusive.
    EXPECT_EQ(lines[1]->doc_hits(), (QVector<qint64>{20, 21}));
    EXPECT_EQ(lines[1]->doc_id(), 0);
    EXPECT_EQ(lines[1]->cursor().shape(), Qt::PointingHandCursor);

    // Copied text: eight columns, "Plot" empty.
    t->selectAll();
    const QStringList copied = t->contentsText().split('\n');
    EXPECT_EQ(copied.value(1).split('\t').size(), 8);
    EXPECT_EQ(copied.value(1).split('\t').last(), "");

    // Clearing the view removes every row and resets the document-hit label to "0".
    view.clear_view();
    EXPECT_EQ(t->rowCount(), 0);
    EXPECT_EQ(view.labelTotalDocHits->text(), "0");

    // The setting is changed before the second viewer is built, so that viewer hides column 7 and
    // creates no plot view. Its seven text columns stay visible.
    plot_settings::Preferences().set("checkBoxShowPlots", false);
    plot_viewer::Viewer hidden;
    hidden.add_plot(0, row(0, 300, 2, "#3773ff:10-11"));
    EXPECT_TRUE(hidden.tableWidget->isColumnHidden(7));
    EXPECT_EQ(hidden.plotView(0), nullptr);
    for (int c = 0; c < 7; ++c)
        EXPECT_FALSE(hidden.tableWidget->isColumnHidden(c));
}

// Each case gives the expected x of a single hit line. Normalized: 150 of 600 tokens on a bar 300
// wide gives 75, and right-to-left gives 300 - 75 = 225. Relative: 150 × 1.5 = 225 on a bar 600 ×
// 1.5 = 900 wide, and right-to-left gives 675.
TEST_F(PlotViewerTest, LinePositions)
{
    struct Case
    {
        const char *name;
        bool normalized;
        bool rightToLeft;
        int64_t tokens;
        int64_t start;
        double x;
    };
    // Normalized width 300, relative scalar 1.5.
    const Case cases[] = {
        {"normalized at token k", true, false, 600, 150, 75.0},
        {"normalized right-to-left at k", true, true, 600, 150, 225.0},
        {"relative", false, false, 600, 150, 225.0},
        {"relative right-to-left", false, true, 600, 150, 900.0 - 225.0},
        // A line at an end of the bar keeps its stroke (1 unit) inside it.
        {"normalized at token 0", true, false, 600, 0, 0.5},
        {"normalized at the last token", true, false, 600, 600, 299.5},
        {"normalized past the last token", true, false, 600, 603, 299.5},
        {"normalized right-to-left at 0", true, true, 600, 0, 299.5},
        {"normalized right-to-left at the last token", true, true, 600, 600, 0.5},
        {"relative at the last token", false, false, 600, 600, 899.5},
        {"relative right-to-left at 0", false, true, 600, 0, 899.5},
    };
    // The end cases clamp x to [0.5, width - 0.5]: token 600 of 600 maps to 300 and is drawn at
    // 299.5, and token 603 is held at the same place.
    for (const Case &c : cases) {
        plot_settings::Preferences().set("checkBoxNormLength", c.normalized);
        plot_settings::Preferences().set("doubleSpinBoxRelScalar", 1.5);
        // Both direction radios are set, so the pair never has both buttons on or both off.
        Global::Direction().set("radioButtonRTL", c.rightToLeft);
        Global::Direction().set("radioButtonLTR", !c.rightToLeft);
        // A fresh viewer is built for each case, after the preferences for that case are set.
        plot_viewer::Viewer view;
        view.add_plot(
            0, row(3, c.tokens, 1, QStringLiteral("#3773ff:%1-%2").arg(c.start).arg(c.start + 1)));
        const auto lines = hitLines(view.plotView(0)->scene());
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_DOUBLE_EQ(lines[0]->line().x1(), c.x) << c.name;
        // The line is inset by half its unit stroke from the top and bottom of the 40-high plot.
        EXPECT_DOUBLE_EQ(lines[0]->line().y1(), 0.5) << c.name;
        EXPECT_DOUBLE_EQ(lines[0]->line().y2(), 39.5) << c.name;
    }
}

// The spec's entries are split on ';', and each entry has its own colour. Every line gets the
// opacity 1 / number of entries, and the hit-number labels start again at 1 in each entry.
TEST_F(PlotViewerTest, OverlayEntriesShareOpacityAndRestartNumbers)
{
    plot_settings::Preferences().set("checkBoxShowHitIDs", true);
    plot_viewer::Viewer view;
    // Two entries give each line an alpha of 0.5. The red entry has two hits and the green entry
    // has one.
    view.add_plot(0, row(0, 300, 3, "#ff0000:10-11,20-21;#00ff00:30-31"));
    QGraphicsScene *scene = view.plotView(0)->scene();
    const auto lines = hitLines(scene);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->pen().color().red(), 255);
    EXPECT_EQ(lines[2]->pen().color().green(), 255);
    for (auto *line : lines) {
        EXPECT_NEAR(line->pen().color().alphaF(), 0.5, 0.01);
        EXPECT_DOUBLE_EQ(line->line().y1(), 20.5); // the upper half holds the numbers
    }
    QStringList numbers;
    QVector<QGraphicsSimpleTextItem *> labels;
    for (QGraphicsItem *item : scene->items())
        if (auto *text = qgraphicsitem_cast<QGraphicsSimpleTextItem *>(item))
            labels << text;
    // Labels are ordered by x because scene->items() does not list them by position.
    std::sort(labels.begin(), labels.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    for (auto *label : labels)
        numbers << label->text();
    EXPECT_EQ(numbers, (QStringList{"1", "2", "1"}));
    // In a normalized bar 300 wide over 300 tokens, hit 10 sits at x 10, and its label starts 6
    // units to the left of it.
    EXPECT_DOUBLE_EQ(labels[0]->x(), 10.0 - 6);
    EXPECT_NEAR(labels[2]->brush().color().alphaF(), 0.5, 0.01);

    // An empty entry still counts: a third of the opacity.
    plot_viewer::Viewer third;
    // The empty middle entry between ";;" still counts as one of three entries, so the alpha is
    // 1/3 even though it draws no line.
    third.add_plot(0, row(0, 300, 1, "#ff0000:10-11;;#00ff00:30-31"));
    for (auto *line : hitLines(third.plotView(0)->scene()))
        EXPECT_NEAR(line->pen().color().alphaF(), 1.0 / 3, 0.01);
}

// The lines are at x 10 and x 15, because one token is one unit here. A press reports the nearest
// line when it is at most 3 units away, and it reports nothing at 4 units or more. Each press
// emits at most one signal.
TEST_F(PlotViewerTest, ClickReportsTheNearestLineOnce)
{
    plot_viewer::Viewer view;
    view.add_plot(0, row(4, 300, 2, "#3773ff:10-12,15-16"));
    // The plot scene is a GraphicsSceneClickable, and the press helper sends its event to that
    // scene.
    auto *scene = static_cast<GraphicsSceneClickable *>(view.plotView(0)->scene());
    QSignalSpy spy(&view, &plot::PlotView::clickAction);
    struct Case
    {
        double x;
        int reports;
        QVector<qint64> hits;
    };
    const Case cases[] = {
        {12, 1, {10, 11}},              // 2 from the first line, 3 from the second
        {13, 1, {15}},                  // 3 from the first, 2 from the second
        {10, 1, {10, 11}}, {19, 0, {}}, // 4 from the second line
        {6, 0, {}},                     // 4 from the first
        {200, 0, {}},
    };
    for (const Case &c : cases) {
        // Clearing the spy makes each count belong to a single press.
        spy.clear();
        pressAt(scene, c.x, 30);
        ASSERT_EQ(spy.count(), c.reports) << c.x;
        if (c.reports) {
            // The first argument of the signal is the row's document id, which is 4, as passed to
            // row().
            EXPECT_EQ(spy.at(0).at(0).toLongLong(), 4);
            EXPECT_EQ(spy.at(0).at(1).value<QVector<qint64>>(), c.hits) << c.x;
        }
    }
}

// zoomPlots(1) sets the baseline width of the plot column. Zoom 2 must scale x only, widen the
// column and keep the row height, and going back to 1 must restore both the transform and the
// width.
TEST_F(PlotViewerTest, ZoomScalesPlotsOnXOnly)
{
    plot_viewer::Viewer view;
    view.resize(1200, 400);
    view.add_plot(0, row(0, 300, 1, "#3773ff:10-11"));
    view.zoomPlots(1);
    const int plain = view.tableWidget->columnWidth(7);
    view.zoomPlots(2);
    QGraphicsView *plotView = view.plotView(0);
    EXPECT_DOUBLE_EQ(plotView->transform().m11(), 2.0);
    EXPECT_DOUBLE_EQ(plotView->transform().m22(), 1.0);
    // Doubling a bar 300 wide adds about 300 pixels, so a bound of 250 leaves some margin.
    EXPECT_GT(view.tableWidget->columnWidth(7), plain + 250);
    EXPECT_EQ(view.tableWidget->rowHeight(0), 40);
    view.zoomPlots(1);
    EXPECT_TRUE(plotView->transform().isIdentity());
    EXPECT_EQ(view.tableWidget->columnWidth(7), plain);
}

TEST_F(PlotViewerTest, HitsAtTheEndsOfTheBarAreSeenInsideIt)
{
    // With the simple word indexer a document's first word is row 1 and its
    // last word row token_count; rows may go on past that (blank rows), and
    // a right-to-left plot puts row 0 at the bar's right end.
    struct Case
    {
        const char *name;
        bool normalized;
        bool rightToLeft;
        double zoom;
        int lineWidth;
        int normWidth;
        int64_t tokens;
        int64_t start;
    };
    const Case cases[] = {
        {"last word", true, false, 1, 1, 300, 3, 3},
        {"past the last word", true, false, 1, 1, 300, 3, 5},
        {"last word, zoom 0.5", true, false, 0.5, 1, 300, 3, 3},
        {"last word, zoom 1.37", true, false, 1.37, 1, 300, 3, 3},
        {"last word, zoom 3", true, false, 3, 1, 300, 3, 3},
        {"last word, wide plot", true, false, 1, 1, 3000, 3, 3},
        {"last word, line width 5", true, false, 1, 5, 300, 3, 3},
        {"row 0, zoom 2", true, false, 2, 1, 300, 3, 0},
        {"first word", true, false, 1, 1, 300, 3, 1},
        {"right to left, row 0", true, true, 1, 1, 300, 3, 0},
        {"right to left, last word, zoom 2", true, true, 2, 1, 300, 3, 3},
        {"relative, last word", false, false, 1, 1, 300, 200, 200},
        {"relative, right to left, row 0", false, true, 1, 1, 300, 200, 0},
    };
    // The lines are drawn in this exact red, so pixels of this colour in the grab belong to the
    // hit line.
    const QColor color("#ff0000");
    // One case: the line, the bar in the cell, the pixels and a click.
    const auto check = [&color](const Case &c) {
        plot_settings::Preferences().set("checkBoxNormLength", c.normalized);
        plot_settings::Preferences().set("spinBoxPlotNormWidth", c.normWidth);
        plot_settings::Preferences().set("doubleSpinBoxRelScalar", 1.5);
        plot_settings::Preferences().set("spinBoxLineWidth", c.lineWidth);
        Global::Direction().set("radioButtonRTL", c.rightToLeft);
        Global::Direction().set("radioButtonLTR", !c.rightToLeft);
        plot_viewer::Viewer view;
        view.resize(1400, 300);
        // The viewer is shown so that its viewport has real geometry for the mapping and the grab.
        view.show();
        view.add_plot(
            0, row(6, c.tokens, 1, QStringLiteral("#ff0000:%1-%2").arg(c.start).arg(c.start + 1)));
        view.zoomPlots(c.zoom);
        // Pending events are handled so that the layout and the zoom are applied before any pixel
        // positions are read.
        QApplication::processEvents();
        QGraphicsView *plot = view.plotView(0);
        ASSERT_NE(plot, nullptr);
        // The bar is the normalized width, or the token count × 1.5 when relative; for example,
        // 200 tokens give 300.
        const double width = c.normalized ? c.normWidth : c.tokens * 1.5;
        const auto lines = hitLines(plot->scene());
        ASSERT_EQ(lines.size(), 1);
        const double x = lines[0]->line().x1();
        // The whole stroke must fall inside the bar. With a line width of 5, x must lie between
        // 2.5 and width - 2.5.
        EXPECT_GE(x - c.lineWidth / 2.0, 0.0);
        EXPECT_LE(x + c.lineWidth / 2.0, width);

        // The cell shows the whole bar, and the line's colour inside it.
        const QRect bar = plot->mapFromScene(QRectF(0, 0, width, 38)).boundingRect();
        EXPECT_TRUE(plot->viewport()->rect().contains(bar))
            << bar.left() << ".." << bar.right() << " in " << plot->viewport()->width();
        // The column must be wide enough to hold the bar's rightmost pixel.
        EXPECT_GE(view.tableWidget->columnWidth(7), bar.right() + 1);
        const QImage shot = plot->viewport()->grab().toImage();
        // Scene y 20 lies inside the line's vertical span at every case.
        const int y = plot->mapFromScene(QPointF(0, 20)).y();
        QVector<int> seen;
        // This collects every pixel column on that row whose colour matches the hit colour
        // exactly.
        for (int px = 0; px < shot.width(); ++px)
            if (shot.pixelColor(px, y) == color)
                seen << px;
        // Inside the bar: not on (or past) its right-hand edge.
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_GE(seen.first(), bar.left());
        // The red must stop before the bar's right-hand edge pixel.
        EXPECT_LT(seen.last(), bar.right());

        // A click on it, in the view, reports it.
        QSignalSpy spy(&view, &plot::PlotView::clickAction);
        // The click lands on the line's centre, mapped into viewport coordinates, so the press
        // goes through the whole view.
        QTest::mouseClick(plot->viewport(), Qt::LeftButton, {},
                          plot->mapFromScene(lines[0]->line().center()));
        ASSERT_EQ(spy.count(), 1);
        // The range start..start+1 holds a single hit, so the click must report exactly {start}.
        EXPECT_EQ(spy.at(0).at(1).value<QVector<qint64>>(), QVector<qint64>{c.start});
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// There are 200 rows of height 40 in a viewer 300 high, so the last row begins out of sight. Its
// plot widget is created only once it is scrolled into view, and it must still pick up the zoom
// that was set earlier.
TEST_F(PlotViewerTest, PlotsAreDrawnWhenTheirRowsComeIntoSight)
{
    plot_viewer::Viewer view;
    view.resize(700, 300);
    view.show();
    for (int r = 0; r < 200; ++r)
        view.add_plot(r, row(r, 300, 1, QStringLiteral("#3773ff:%1-%2").arg(r).arg(r + 1)));
    view.zoomPlots(2);
    TableWidgetCopyContents *t = view.tableWidget;
    EXPECT_NE(t->cellWidget(0, 7), nullptr);
    EXPECT_EQ(t->cellWidget(199, 7), nullptr);
    // The row already has the plot's height even though it has no widget yet.
    EXPECT_EQ(t->rowHeight(199), 40);
    t->scrollToBottom();
    QWidget *last = t->cellWidget(199, 7);
    ASSERT_NE(last, nullptr);
    auto *shown = static_cast<QGraphicsView *>(last);
    // The widget created late carries the zoom of 2 that was set before it existed.
    EXPECT_DOUBLE_EQ(shown->transform().m11(), 2.0);
    const auto lines = hitLines(shown->scene());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->doc_id(), 199);
    EXPECT_EQ(lines[0]->doc_hits(), QVector<qint64>{199});
}

} // namespace
} // namespace lexmera
