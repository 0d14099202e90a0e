// Dialog geometry: share of the available area, clamped by the widget's own
// limits, centred.
#include "widgets/dialog_geometry.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// This is Qt's QWIDGETSIZE_MAX, the maximum a widget has when none is set, so these cases impose
// no upper limit.
constexpr int kNoMax = 16777215;

TEST(DialogGeometryTest, ComputesSizeAndPosition)
{
    struct Case
    {
        const char *name;
        QRect available;
        QSize minimum;
        QSize maximum;
        // These are the shares of the available width and height.
        double w, h;
        QRect expected;
    };
    // A worked case is "plain share": 1000 * 0.6 = 600 and 800 * 0.6 = 480, centred at x = (1000 -
    // 600) / 2 = 200 and y = (800 - 480) / 2 = 160. Under "whole part of share", 600.6 and 480.6
    // are cut to 600 and 480, and 200.5 and 160.5 are cut to 200 and 160. Under "maximum height
    // caps", 720 is capped to 300, and y = (800 - 300) / 2 = 250.
    const Case cases[] = {
        {"plain share",
         QRect(0, 0, 1000, 800),
         {0, 0},
         {kNoMax, kNoMax},
         0.6,
         0.6,
         QRect(200, 160, 600, 480)},
        {"minimum wins over share",
         QRect(0, 0, 1000, 800),
         {900, 0},
         {kNoMax, kNoMax},
         0.6,
         0.6,
         QRect(50, 160, 900, 480)},
        {"maximum height caps",
         QRect(0, 0, 1000, 800),
         {0, 0},
         {kNoMax, 300},
         0.6,
         0.9,
         QRect(200, 250, 600, 300)},
        {"offset available area",
         QRect(100, 40, 1000, 800),
         {0, 0},
         {kNoMax, kNoMax},
         0.5,
         0.5,
         QRect(350, 240, 500, 400)},
        {"whole part of share",
         QRect(0, 0, 1001, 801),
         {0, 0},
         {kNoMax, kNoMax},
         0.6,
         0.6,
         QRect(200, 160, 600, 480)},
        {"tiny share gives the fallback minimum of 100",
         QRect(0, 0, 1000, 800),
         {0, 0},
         {kNoMax, kNoMax},
         0.01,
         0.01,
         QRect(450, 350, 100, 100)},
        {"minimum larger than the screen is cut to the screen",
         QRect(0, 0, 1000, 800),
         {1101, 900},
         {kNoMax, kNoMax},
         0.6,
         0.6,
         QRect(0, 0, 1000, 800)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(computeDialogGeometry(c.available, c.minimum, c.maximum, c.w, c.h), c.expected)
            << c.name;
}

TEST(DialogGeometryTest, FitsRectanglesIntoTheArea)
{
    struct Case
    {
        const char *name;
        QRect rect;
        QRect expected;
    };
    // A rectangle is moved before it is shrunk. For example, 455 + 1248 = 1703 passes 1600, so x
    // becomes 1600 - 1248 = 352. Only a rectangle wider or taller than the area is cut to the
    // area's size, and its origin is then pinned to the area's edge.
    const QRect area(0, 0, 1600, 900);
    const Case cases[] = {
        {"inside stays", QRect(100, 50, 600, 400), QRect(100, 50, 600, 400)},
        {"right side off screen moves left", QRect(455, 99, 1248, 702), QRect(352, 99, 1248, 702)},
        {"left of the area moves right", QRect(-40, 10, 300, 200), QRect(0, 10, 300, 200)},
        {"below the area moves up", QRect(10, 800, 300, 200), QRect(10, 700, 300, 200)},
        {"wider than the area shrinks", QRect(-300, 0, 2000, 500), QRect(0, 0, 1600, 500)},
        {"taller than the area shrinks", QRect(20, 30, 300, 1000), QRect(20, 0, 300, 900)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitRectInto(c.rect, area), c.expected) << c.name;
    // The area starts at x 1600, so fitting works in absolute coordinates, and a rectangle at x 0
    // lands on the area's left edge.
    EXPECT_EQ(fitRectInto(QRect(0, 0, 50, 50), QRect(1600, 0, 1280, 1024)), QRect(1600, 0, 50, 50))
        << "second screen";
}

TEST(DialogGeometryTest, AppliesToWidgetWithinScreen)
{
    QWidget widget;
    widget.setMaximumHeight(300);
    // The height expectation relies on 0.9 of the available height being above the 300 cap. The
    // width depends on the screen the test runs on, so it is only checked to be positive.
    apply_dialog_geometry(nullptr, &widget, 0.5, 0.9);
    EXPECT_EQ(widget.height(), 300);
    EXPECT_GT(widget.width(), 0);
}

} // namespace
} // namespace lexmera
