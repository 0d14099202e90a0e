// The Plot graphic view offscreen: blocks and rectangles of three files, the
// two text lines (file numbers from 1, numbers in their shortest form), a
// file without hits, right-to-left lines, a click through the shared scene,
// zoom, and the image of the whole scene (size, format, white, whatever the
// zoom; none for an empty scene or one too large for an image).
#include "plot_view_items.h"

#include "base/global.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot_viewer_classic.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace lexmera {
namespace {

using plot::QGraphicsLineItemWithID;
using plot_test::hitLines;
using plot_test::row;
using plot_viewer_classic::Viewer;

// Collects the items of one type with qgraphicsitem_cast and orders them top to bottom, then left
// to right, so index i is the item of the i-th block.
template <class Item> QVector<Item *> itemsOf(QGraphicsScene *scene)
{
    QVector<Item *> out;
    for (QGraphicsItem *item : scene->items())
        if (auto *one = qgraphicsitem_cast<Item *>(item))
            out << one;
    std::sort(out.begin(), out.end(), [](Item *a, Item *b) {
        return a->sceneBoundingRect().top() < b->sceneBoundingRect().top() ||
               (a->sceneBoundingRect().top() == b->sceneBoundingRect().top() &&
                a->sceneBoundingRect().left() < b->sceneBoundingRect().left());
    });
    return out;
}

using PlotViewerClassicTest = plot_test::PlotViewTest;

TEST_F(PlotViewerClassicTest, BlocksTextLinesAndTotals)
{
    Viewer view;
    EXPECT_EQ(view.objectName(), "viewer");
    EXPECT_EQ(view.graphicsView->scene(), nullptr); // nothing shown before the first result
    // Three rows: doc 0 with two hit ranges, doc 5 with one, doc 9 with none; the totals are 2+1+0
    // = 3 hits and 2 files with hits.
    view.add_plots({row(0, 300, 2, "#3773ff:10-11,20-21", 6666.666666666667, 0.5),
                    row(5, 100, 1, "#3773ff:3-4", 10000, 0.1 + 0.2), row(9, 80, 0, "", 0, 0)});
    EXPECT_EQ(view.graphicsView->scene(), view.graphicsScene);
    EXPECT_EQ(view.labelTotalHits->text(), "3");
    EXPECT_EQ(view.labelTotalDocHits->text(), "2");

    const auto rects = itemsOf<QGraphicsRectItem>(view.graphicsScene);
    ASSERT_EQ(rects.size(), 3);
    // Blocks are 105 units apart (50, 155, 260); each rectangle sits at x 5, is 300 wide and 39
    // high, while the default plot height is 40.
    const double tops[] = {50, 155, 260};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(rects[i]->rect().top(), tops[i]) << i;
        EXPECT_DOUBLE_EQ(rects[i]->rect().left(), 5);
        EXPECT_DOUBLE_EQ(rects[i]->rect().width(), 300);
        EXPECT_DOUBLE_EQ(rects[i]->rect().height(), 39);
        EXPECT_EQ(rects[i]->pen().color(), QColor("#D8D8D8"));
        EXPECT_EQ(rects[i]->brush().color(), QColor(Qt::white));
    }
    const auto texts = itemsOf<QGraphicsSimpleTextItem>(view.graphicsScene);
    ASSERT_EQ(texts.size(), 6);
    // There are two text lines per block, 20 apart, from block tops 0, 105 and 210; each rectangle
    // starts 50 below its block's first line.
    const double textTops[] = {0, 20, 105, 125, 210, 230};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(texts[i]->pos().y(), textTops[i]) << i;
    EXPECT_EQ(texts[0]->text(), "Row: 1 File ID: 1 File name: doc0.txt");
    EXPECT_EQ(texts[1]->text(),
              "Total tokens: 300 Freq: 2 Norm Freq: 6666.666666666667 Dispersion: 0.5");
    // Rows count from 1, and the file ID is doc_id plus 1: doc 5 in the second row shows "Row: 2
    // File ID: 6".
    EXPECT_EQ(texts[2]->text(), "Row: 2 File ID: 6 File name: doc5.txt");
    // Numbers take their shortest round-trip form, so 0.1 + 0.2 shows all its digits, and whole
    // values keep ".0" (10000.0).
    EXPECT_EQ(texts[3]->text(),
              "Total tokens: 100 Freq: 1 Norm Freq: 10000.0 Dispersion: 0.30000000000000004");
    // Doc 9 has no hits but still gets its block and text lines.
    EXPECT_EQ(texts[5]->text(), "Total tokens: 80 Freq: 0 Norm Freq: 0.0 Dispersion: 0.0");

    // The lines of the first block, in its rectangle.
    int inFirst = 0;
    // Only lines above y 100 belong to the first block; each runs from 50.5 to 89.5, half a unit
    // inside the rectangle's top 50 and bottom 89.
    for (auto *line : hitLines(view.graphicsScene))
        if (line->line().y1() < 100) {
            ++inFirst;
            EXPECT_DOUBLE_EQ(line->line().y1(), 50.5);
            EXPECT_DOUBLE_EQ(line->line().y2(), 89.5);
        }
    EXPECT_EQ(inFirst, 2);

    // clear_view empties the scene and resets the total, and the empty scene then yields a null
    // image.
    view.clear_view();
    EXPECT_TRUE(view.graphicsScene->items().isEmpty());
    EXPECT_EQ(view.labelTotalHits->text(), "0");
    EXPECT_TRUE(view.create_image_from_scene().isNull());
}

TEST_F(PlotViewerClassicTest, FileNamesAreDrawnAsPlainText)
{
    Viewer view;
    PlotRow r = row(0, 10, 1, "#3773ff:1-2");
    r.path = "<b>x</b>.txt";
    view.add_plots({r});
    const auto texts = itemsOf<QGraphicsSimpleTextItem>(view.graphicsScene);
    ASSERT_FALSE(texts.isEmpty());
    // The markup in the path is shown literally, tags included.
    EXPECT_EQ(texts[0]->text(), "Row: 1 File ID: 1 File name: <b>x</b>.txt");
}

TEST_F(PlotViewerClassicTest, RightToLeftRelativeLinesAndClick)
{
    Global::Direction().set("radioButtonRTL", true);
    // Both direction keys are set, so right-to-left is the only one on.
    Global::Direction().set("radioButtonLTR", false);
    Viewer view;
    view.add_plots({row(2, 600, 2, "#3773ff:0-1,150-152")});
    auto lines = hitLines(view.graphicsScene);
    ASSERT_EQ(lines.size(), 2);
    std::sort(lines.begin(), lines.end(),
              [](auto *a, auto *b) { return a->line().x1() < b->line().x1(); });
    // Under right-to-left, x is mirrored: token 150 of 600 is a quarter of the 300 width, 75, so
    // its line sits at 5+300-75 = 230.
    EXPECT_DOUBLE_EQ(lines[0]->line().x1(), 5 + 300 - 75.0);
    // Token 0 at the right edge, its stroke (1 unit) inside the rectangle.
    EXPECT_DOUBLE_EQ(lines[1]->line().x1(), 5 + 299.5);

    QSignalSpy spy(&view, &plot::PlotView::clickAction);
    // A press 2 units right of that line, at y 70 inside the block, emits doc 2 with hits 150 and
    // 151, so the range 150-152 leaves out its end.
    plot_test::pressAt(view.graphicsScene, QPointF(5 + 300 - 75 + 2, 70));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toLongLong(), 2);
    EXPECT_EQ(spy.at(0).at(1).value<QVector<qint64>>(), (QVector<qint64>{150, 151}));

    // Relative plots: width token_count x scalar, height one less.
    Global::resetToDefaults();
    // Global::resetToDefaults restores left-to-right; the width is 600 × 0.5 = 300, and token 100
    // sits at 5 + 100 × 0.5 = 55.
    plot_settings::Preferences().set("checkBoxNormLength", false);
    plot_settings::Preferences().set("doubleSpinBoxRelScalar", 0.5);
    Viewer relative;
    relative.add_plots({row(0, 600, 1, "#3773ff:100-101")});
    const auto rects = itemsOf<QGraphicsRectItem>(relative.graphicsScene);
    ASSERT_EQ(rects.size(), 1);
    EXPECT_DOUBLE_EQ(rects[0]->rect().width(), 300);
    EXPECT_DOUBLE_EQ(rects[0]->rect().height(), 38);
    EXPECT_DOUBLE_EQ(hitLines(relative.graphicsScene).value(0)->line().x1(), 5 + 50.0);
}

TEST_F(PlotViewerClassicTest, ImageOfTheWholeSceneWhateverTheZoom)
{
    Viewer view;
    view.resize(400, 300);
    view.add_plots({row(0, 300, 1, "#3773ff:10-11"), row(1, 300, 1, "#3773ff:20-21"),
                    row(2, 300, 1, "#3773ff:30-31")});
    // zoomPlots sets the same scale on both axes of the view transform.
    view.zoomPlots(0.5);
    EXPECT_DOUBLE_EQ(view.graphicsView->transform().m11(), 0.5);
    EXPECT_DOUBLE_EQ(view.graphicsView->transform().m22(), 0.5);
    // The image covers the items' bounding rect at scene scale rather than at the view's zoom, so
    // it has the same size at zoom 1.
    const QImage image = view.create_image_from_scene();
    const QRectF area = view.graphicsScene->itemsBoundingRect();
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.width(), int(area.width()));
    EXPECT_EQ(image.height(), int(area.height()));
    // The image is taller than the third block's top plus its height (260 + 38).
    EXPECT_GT(image.height(), 260 + 38);
    // A pixel on the right edge at mid-height is white, not transparent.
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() / 2 + 3), QColor(Qt::white));
    view.zoomPlots(1);
    EXPECT_EQ(view.create_image_from_scene().size(), image.size());

    // The Copy key puts the same image on the clipboard.
    QApplication::clipboard()->clear();
    // The standard Copy key sequence, sent to the viewer, puts the scene image on the clipboard.
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->image().size(), image.size());

    // A scene too large for an image gives none, without a crash.
    plot_settings::Preferences().set("checkBoxNormLength", false);
    Viewer huge;
    // With norm length off, the width grows with the token count: INT_MAX/2 tokens at the default
    // scalar of 1 makes the scene far too wide for an image, and a null image comes back.
    huge.add_plots({row(0, std::numeric_limits<int>::max() / 2, 1, "#3773ff:1-2")});
    EXPECT_TRUE(huge.create_image_from_scene().isNull());
}

TEST_F(PlotViewerClassicTest, ShortestDecimal)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{0, "0.0"},   {3000, "3000.0"},   {12.5, "12.5"},
                 {0.1, "0.1"}, {1e6, "1000000.0"}, {1.0 / 3, "0.3333333333333333"}};
    // Whole values keep ".0" and never use an exponent (1e6 gives "1000000.0"); other values get
    // the shortest round-trip digits (1/3 gives sixteen threes).
    for (const auto &c : cases)
        EXPECT_EQ(Viewer::shortestDecimal(c.value), c.text) << c.value;
}

} // namespace
} // namespace lexmera
