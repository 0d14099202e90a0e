// Dialog geometry: share of the available area, clamped by the widget's own
// limits, centred.
#include "widgets/dialog_geometry.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

constexpr int kNoMax = 16777215;

TEST(DialogGeometryTest, ComputesSizeAndPosition)
{
    struct Case
    {
        const char *name;
        QRect available;
        QSize minimum;
        QSize maximum;
        double w, h;
        QRect expected;
    };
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
        {"minimum larger than the screen starts left of it",
         QRect(0, 0, 1000, 800),
         {1101, 0},
         {kNoMax, kNoMax},
         0.6,
         0.6,
         QRect(-51, 160, 1101, 480)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(computeDialogGeometry(c.available, c.minimum, c.maximum, c.w, c.h), c.expected)
            << c.name;
}

TEST(DialogGeometryTest, AppliesToWidgetWithinScreen)
{
    QWidget widget;
    widget.setMaximumHeight(300);
    apply_dialog_geometry(nullptr, &widget, 0.5, 0.9);
    EXPECT_EQ(widget.height(), 300);
    EXPECT_GT(widget.width(), 0);
}

} // namespace
} // namespace lexmera
