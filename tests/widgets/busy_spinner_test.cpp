// Busy spinner: it disables its parent while it turns and sits centred on it.
#include "widgets/busy_spinner.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(BusySpinnerTest, DisablesParentWhileTurningAndCentresOnIt)
{
    QWidget parent;
    parent.resize(400, 300);
    BusySpinner spinner(&parent);
    spinner.setLineLength(20);
    spinner.setInnerRadius(20);
    EXPECT_FALSE(spinner.isSpinning());

    spinner.start();
    EXPECT_TRUE(spinner.isSpinning());
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_EQ(spinner.geometry().center(), parent.rect().center());
    EXPECT_GE(spinner.width(), 2 * (20 + 20));

    spinner.stop();
    EXPECT_FALSE(spinner.isSpinning());
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_TRUE(spinner.isHidden());
}

} // namespace
} // namespace lexmera
