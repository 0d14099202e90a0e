// Recoloured SVG icons: which elements take the colour, and the rendered icon.
#include "widgets/svg_icon.h"

#include "../test_files.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Each fragment goes through recolorSvgText with "#f00": a path tag without a fill gains one at
// the end of the tag, existing fill and stroke values are replaced whatever their letter case or
// quote style, and other elements without a fill, empty values and fill-rule attributes are left
// as they are.
TEST(SvgIconTest, RecolorsFillAndStrokeValues)
{
    struct Case
    {
        const char *name;
        QString input;
        QString expected;
    };
    const Case cases[] = {
        {"path without fill gets one", "<path d=\"M0 0\"/>", "<path d=\"M0 0\" fill=\"#f00\"/>"},
        {"open path tag", "<PATH d=\"M0 0\">", "<PATH d=\"M0 0\" fill=\"#f00\">"},
        {"fill none replaced", "<path fill=\"none\" stroke=\"#123\" d=\"M0\"/>",
         "<path fill=\"#f00\" stroke=\"#f00\" d=\"M0\"/>"},
        {"circle without fill untouched", "<circle r=\"3\"/>", "<circle r=\"3\"/>"},
        {"rect fill replaced, single quotes kept", "<rect FILL='blue'/>", "<rect FILL='#f00'/>"},
        {"pathway element is not a path", "<pathway d=\"x\"/>", "<pathway d=\"x\"/>"},
        {"empty value left", "<rect fill=\"\"/>", "<rect fill=\"\"/>"},
        {"fill-rule is not a fill", "<path fill-rule=\"evenodd\" d=\"x\"/>",
         "<path fill-rule=\"evenodd\" d=\"x\" fill=\"#f00\"/>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(recolorSvgText(c.input, "#f00"), c.expected) << c.name;
}

TEST(SvgIconTest, RendersInColourOnTransparentSquare)
{
    QTemporaryDir dir;
    // An outline square with fill="none" comes out filled in the colour.
    const QString path =
        writeTestFile(dir.filePath("outline.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                      "<path d=\"M2 2 H8 V8 H2 Z\" fill=\"none\" stroke=\"#000\"/></svg>");

    // The 10-unit viewBox is drawn at 32 pixels, so pixel 16,16 lies inside the square from 2 to 8
    // and comes out green, while pixel 0,0 lies in the margin and stays transparent.
    const QIcon icon = get_icon_from_svg_with_color(path, "#00ff00", 32);
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(image.pixelColor(16, 16), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);

    // A file that does not exist gives a null icon.
    EXPECT_TRUE(get_icon_from_svg_with_color(dir.filePath("missing.svg"), "#000").isNull());
}

} // namespace
} // namespace lexmera
