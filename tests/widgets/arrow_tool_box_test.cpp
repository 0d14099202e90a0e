// Arrow tool box: the open page's title carries "▾ ", the others "▸ ".
#include "widgets/arrow_tool_box.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Each marker is the arrow character followed by one space, so an expected title is simply the
// marker joined to the bare title.
const QString kClosed = QString::fromUtf8("\u25B8 ");
const QString kOpen = QString::fromUtf8("\u25BE ");

TEST(ArrowToolBoxTest, BaseTitleDropsMarkers)
{
    struct Case
    {
        QString input;
        QString expected;
    };
    // The cases show that baseToolBoxTitle strips any leading run of marker characters, plus signs
    // and spaces, mixed in any order, and trims trailing space. An ASCII hyphen with text after it
    // stays as it is, and an empty title stays empty.
    const Case cases[] = {
        {"Mask settings", "Mask settings"},
        {QString::fromUtf8("\u25B8 Fonts"), "Fonts"},
        {QString::fromUtf8("\u25BE\u25B8  Fonts "), "Fonts"},
        {QString::fromUtf8("\u25BC Colours"), "Colours"},
        {QString::fromUtf8("\u25B8 \u25B6 + Colours"), "Colours"},
        {"+Extra", "Extra"},
        {QString::fromUtf8("\u2212 Less"), "Less"},
        {"- Hyphen stays", "- Hyphen stays"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(baseToolBoxTitle(c.input), c.expected) << c.input.toStdString();
}

TEST(ArrowToolBoxTest, MarksOpenAndClosedPages)
{
    WidgetArrowToolBox box;
    // addItem returns the new page's index, and the first page added becomes the current one, so
    // it alone carries the open marker.
    EXPECT_EQ(box.addItem(new QLabel("one"), "Colours"), 0);
    EXPECT_EQ(box.addItem(new QLabel("two"), "Mask settings"), 1);
    EXPECT_EQ(box.itemText(0), kOpen + "Colours");
    EXPECT_EQ(box.itemText(1), kClosed + "Mask settings");

    box.setCurrentIndex(1);
    EXPECT_EQ(box.itemText(0), kClosed + "Colours");
    EXPECT_EQ(box.itemText(1), kOpen + "Mask settings");

    // A title that already has a "+ " prefix is reduced to its base before the closed marker goes
    // on, so markers never stack.
    box.addItem(new QLabel("three"), "+ Extra");
    EXPECT_EQ(box.itemText(2), kClosed + "Extra");
}

} // namespace
} // namespace lexmera
