// Dispersion measures and the rounding of stored values.
#include "tools/plot/engine/plot_stats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lexmera {
namespace {

struct StatsCase
{
    const char *name;
    int64_t tokens;
    std::vector<int64_t> hits;
    int bins;
    double d, range, sd, sdNormed;
};

// The first rows are the measures' reference examples; the rows marked "by
// hand" were worked out on paper from the definitions (bins [(i-1)T/n, iT/n),
// population standard deviation, V = SD / (f/n), D = 1 - V / sqrt(n-1)).
const StatsCase kCases[] = {
    {"even", 100, {5, 15, 25, 35, 45, 55, 65, 75, 85, 95}, 10, 1.0, 10.0, 0.0, 0.0},
    {"all in first bin", 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 0.0, 1.0, 3.0, 3.0},
    {"three bins", 1000, {3, 500, 501, 990}, 10, 0.447, 3.0, 0.663, 1.658},
    {"beyond token count", 10, {0, 1, 12}, 5, 0.333, 1.0, 0.8, 1.333},
    {"no hits", 100, {}, 4, 1.0, 0.0, 0.0, 0.0},
    {"position equal to token count", 10, {10}, 2, 1.0, 0.0, 0.0, 0.0},
    // By hand: counts 2, 1, 0, 1; m 1; SD sqrt(0.5); V 0.707; D 1 - 0.707/sqrt(3).
    {"by hand, four bins", 20, {0, 4, 5, 19}, 4, 0.592, 3.0, 0.707, 0.707},
    // By hand: edges 0, 7/3, 14/3, 7 put 2 | 3, 4 | 5 and 7 nowhere; counts
    // 1, 2, 1; SD sqrt(2/9) = 0.471; V 0.283; D 1 - 0.2828/sqrt(2) = 0.8.
    {"by hand, fractional edges", 7, {2, 3, 4, 5, 7}, 3, 0.8, 3.0, 0.471, 0.283},
    // One bin: sqrt(n - 1) is 0, the quotient is 0 and D stays 1.
    {"one bin, hit inside", 10, {3}, 1, 1.0, 1.0, 0.0, 0.0},
    {"one bin, hit beyond", 10, {12}, 1, 1.0, 0.0, 0.0, 0.0},
    // No tokens: there are no bins, so no hit lies in one.
    {"token count 0", 0, {0, 1}, 5, 1.0, 0.0, 0.0, 0.0},
    {"fewer tokens than bins", 3, {0, 1, 2}, 6, 0.553, 3.0, 0.5, 1.0},
};

TEST(PlotStats, MeasuresOfTheTable)
{
    for (const StatsCase &c : kCases) {
        SCOPED_TRACE(c.name);
        const double d = plot_stats(c.tokens, c.hits, c.bins, QString::fromLatin1(kJuillandsD));
        const double range = plot_stats(c.tokens, c.hits, c.bins, QString::fromLatin1(kRange));
        const double sd = plot_stats(c.tokens, c.hits, c.bins, QString::fromLatin1(kStdDev));
        const double v = plot_stats(c.tokens, c.hits, c.bins, QString::fromLatin1(kStdDevNormed));
        for (double value : {d, range, sd, v})
            EXPECT_TRUE(std::isfinite(value));
        EXPECT_DOUBLE_EQ(d, c.d);
        EXPECT_DOUBLE_EQ(range, c.range);
        EXPECT_DOUBLE_EQ(sd, c.sd);
        EXPECT_DOUBLE_EQ(v, c.sdNormed);
    }
}

TEST(PlotStats, UnknownMeasureAndNoBinsGiveZero)
{
    EXPECT_EQ(plot_stats(100, {1, 2}, 10, QStringLiteral("Gries' DP")), 0.0);
    EXPECT_EQ(plot_stats(100, {1, 2}, 0, QString::fromLatin1(kJuillandsD)), 0.0);
}

TEST(PlotStats, RoundsHalfToEvenOnTheExactValue)
{
    const struct
    {
        double value;
        int places;
        double expected;
    } cases[] = {
        {0.5, 0, 0.0},       {1.5, 0, 2.0},
        {2.5, 0, 2.0},       {2.675, 2, 2.67}, // 2.675 is stored just below the tie
        {0.0005, 3, 0.001},                    // stored just above
        {1.0005, 3, 1.0},                      // stored just below
        {3000.0, 3, 3000.0}, {-1.25, 1, -1.2},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(roundHalfEven(c.value, c.places), c.expected) << c.value;
}

} // namespace
} // namespace lexmera
