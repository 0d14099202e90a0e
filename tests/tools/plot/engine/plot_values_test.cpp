// Reading plot_values piece by piece: entries, empty entries, spaces, and the
// pieces that do not read back (bad colour, bad or reversed ranges, ranges
// that start beyond the document or end far past it), each skipped alone.
#include "tools/plot/engine/plot_values.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(PlotValuesTest, ReadsPieceByPiece)
{
    const struct
    {
        const char *text;
        int64_t maxRows;
        const char *cleaned; // what reads back, written again
        int entries;         // empty entries included
        bool skipped;
    } cases[] = {
        {"", -1, "", 0, false},
        {"#3773ff:1-2,5-7", -1, "#3773ff:1-2,5-7", 1, false},
        {"#3773ff:", -1, "#3773ff:", 1, false},
        {"#3773ff:1-2;", -1, "#3773ff:1-2;", 2, false},
        {" #AbCdEf : 1 - 2 , ,3-4 ", -1, " #AbCdEf : 1 - 2 , ,3-4 ", 1, false},
        {"#3773ff:1-2;;#ff0000:3-4", -1, "#3773ff:1-2;;#ff0000:3-4", 3, false},
        {"3773ff:1-2;#ff0000:3-4", -1, "#ff0000:3-4", 1, true},
        {"#ff0000 3-4", -1, "", 0, true},
        {"#ff0000:1--2,2-1,3-3,a-4,4-5-6,7-8", -1, "#ff0000:7-8", 1, true},
        {"#ff0000:1-2:3,4-5", -1, "#ff0000:4-5", 1, true},
        // A range starts at one of the document's 8 rows; it may end past
        // them (a term's last "+" after its last word), but not far past.
        {"#ff0000:1-5,5-9,7-9,8-9", 8, "#ff0000:1-5,5-9,7-9", 1, true},
        {"#ff0000:7-65544,7-65545", 8, "#ff0000:7-65544", 1, true},
        {"#ff0000:1-1234567890123456789", -1, "#ff0000:", 1, true},
        {"#ff0000:\xd9\xa1-\xd9\xa2", -1, "#ff0000:", 1, true}, // Arabic-Indic digits
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const ParsedPlotValues parsed = parsePlotValues(text, c.maxRows);
        EXPECT_EQ(parsed.entries.size(), c.entries) << c.text;
        EXPECT_EQ(parsed.skippedPieces, c.skipped) << c.text;
        bool skipped = false;
        EXPECT_EQ(cleanPlotValues(text, c.maxRows, &skipped), QString::fromUtf8(c.cleaned))
            << c.text;
    }
    const ParsedPlotValues two = parsePlotValues(" #3773ff : 1 - 2 , 10-12 ;;", -1);
    ASSERT_EQ(two.entries.size(), 3);
    EXPECT_EQ(two.entries[0].color, "#3773ff");
    EXPECT_EQ(two.entries[0].ranges, (QVector<PlotRange>{{1, 2}, {10, 12}}));
    EXPECT_TRUE(two.entries[1].color.isEmpty());
}

} // namespace
} // namespace lexmera
