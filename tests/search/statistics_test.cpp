#include "search/statistics.h"
#include "search/statistics_table.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lexmera;

namespace {

struct MeasureCase
{
    const char *name;
    ContingencyCounts t;
    // LL4, LL2, chi2, chi2 Yates, Dice, LogDice, LogRatio, MI, MI2, MI3, MS, Mu, RRF, DRF,
    // T-Score, Z-Score
    double expected[16];
};

// Expected values computed independently with a python3 one-off from the
// textbook formulas (G = 2 sum O ln(O/E) over the four cells, Pearson's
// sum (O-E)^2/E with and without the 0.5 Yates step, E11 = R1 C1 / N, ...),
// printed to 12 significant digits.
const MeasureCase kCases[] = {
    {"worked example",
     {50, 100, 1000, 5000, 150, 6000},
     {25.4605701613, 24.6860077932, 30.7692307692, 29.5507692308, 0.0869565217391, 10.4764380439,
      1.32192809489, 1, 6.64385618977, 12.2877123795, 0.05, 2, 2.5, 0.03, 3.53553390593, 5}},
    {"small keyword table",
     {10, 5, 100, 200, 15, 300},
     {7.32981167422, 6.9314718056, 7.89473684211, 6.39473684211, 0.173913043478, 11.4764380439, 2,
      1, 4.32192809489, 7.64385618977, 0.1, 2, 4, 0.075, 1.58113883008, 2.2360679775}},
    {"o21 zero counts as 0.5 in ratios",
     {3, 0, 20, 30, 3, 50},
     {5.78838873782, 5.49774439124, 4.78723404255, 2.49704491726, 0.260869565217, 12.0614005447,
      3.16992500144, 1.32192809489, 2.90689059561, 4.49185309633, 0.15, 2.5, 9, 0.15, 1.03923048454,
      1.64316767252}},
    {"o11 zero",
     {0, 7, 100, 100, 7, 200},
     {9.95800223082, 9.70406052784, 7.25388601036, 5.32938564027, 0, 14, 0, 0, 0, 0, 0, 0, 0, -0.07,
      0, -1.87082869339}},
    {"R1 below o11: contingency forms give 0",
     {12, 3, 10, 40, 15, 50},
     {0, 24.9532985002, 0, 0, 0.96, 13.9411063109, 4, 2, 5.58496250072, 9.16992500144, 0.8, 4, 16,
      1.125, 2.59807621135, 5.19615242271}},
};

double (*const kMeasures[16])(const ContingencyCounts &) = {
    stats::gtest4Term, stats::gtest2Term, stats::chiSquared, stats::chiSquaredYates,
    stats::dice,       stats::logDice,    stats::logRatio,   stats::mi,
    stats::mi2,        stats::mi3,        stats::ms,         stats::mu,
    stats::rrf,        stats::drf,        stats::tScore,     stats::zScore,
};

} // namespace

TEST(Statistics, MeasuresMatchIndependentValues)
{
    const char *names[16] = {"LL4", "LL2", "chi2", "Yates", "Dice", "LogDice", "LogRatio", "MI",
                             "MI2", "MI3", "MS",   "Mu",    "RRF",  "DRF",     "T",        "Z"};
    for (const MeasureCase &c : kCases) {
        for (int m = 0; m < 16; ++m) {
            EXPECT_NEAR(kMeasures[m](c.t), c.expected[m],
                        1e-9 * std::max(1.0, std::abs(c.expected[m])))
                << c.name << ": " << names[m];
        }
    }
}

TEST(Statistics, ContingencyEdges)
{
    using stats::ContingencyForm;
    // Expected cells of {{2,1},{1,1}} lie within 0.5 of the observed ones, so
    // Yates's step moves each onto its expectation (python3: 0.0 against
    // 0.138888888889 uncorrected).
    EXPECT_DOUBLE_EQ(stats::contingencyStatistic(2, 1, 1, 1, ContingencyForm::PearsonYates), 0.0);
    EXPECT_NEAR(stats::contingencyStatistic(2, 1, 1, 1, ContingencyForm::Pearson), 0.138888888889,
                1e-11);
    // A zero row or column sum, an empty table and a negative cell give 0.
    EXPECT_EQ(stats::contingencyStatistic(0, 0, 3, 4, ContingencyForm::LogLikelihood), 0.0);
    EXPECT_EQ(stats::contingencyStatistic(5, 0, 3, 0, ContingencyForm::Pearson), 0.0);
    EXPECT_EQ(stats::contingencyStatistic(0, 0, 0, 0, ContingencyForm::Pearson), 0.0);
    EXPECT_EQ(stats::contingencyStatistic(-1, 4, 3, 4, ContingencyForm::Pearson), 0.0);

    // N = 0: no expectation, so MI and Z are 0 and T is o11 / sqrt(o11).
    const ContingencyCounts noTotal{4, 1, 10, 10, 5, 0};
    EXPECT_EQ(stats::mi(noTotal), 0.0);
    EXPECT_EQ(stats::zScore(noTotal), 0.0);
    EXPECT_DOUBLE_EQ(stats::tScore(noTotal), 2.0);
}

TEST(Statistics, TextDispersionKeyness)
{
    // python3 one-off: 2 sum x ln(x/e) over the document ranges.
    const auto two = stats::textDispersionKeyness2Term(8, 2, 10, 20);
    const auto four = stats::textDispersionKeyness4Term(8, 2, 10, 20);
    EXPECT_NEAR(two.value, 9.191608580358654, 1e-9);
    EXPECT_NEAR(four.value, 15.179482691267076, 1e-9);
    EXPECT_DOUBLE_EQ(four.C1Range, 10);
    EXPECT_DOUBLE_EQ(four.C2Range, 20);

    // In every document of both corpora: nothing left over, both forms 0.
    const auto everywhere = stats::textDispersionKeyness4Term(10, 20, 10, 20);
    EXPECT_EQ(everywhere.C2Range, 0);
    EXPECT_EQ(everywhere.value, 0);
    EXPECT_EQ(stats::textDispersionKeyness2Term(10, 20, 10, 20).value, 0);
}

TEST(Statistics, ChiSquaredDistribution)
{
    EXPECT_NEAR(stats::chiSquaredCriticalValue(0.05), 3.84145882069, 1e-9);
    EXPECT_NEAR(stats::chiSquaredCriticalValue(0.01), 6.63489660102, 1e-9);
    EXPECT_NEAR(stats::chiSquaredPValue(3.84145882069412), 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(stats::chiSquaredCriticalValue(1), 0.0);
    EXPECT_TRUE(std::isnan(stats::chiSquaredCriticalValue(0)));
    EXPECT_TRUE(std::isnan(stats::chiSquaredCriticalValue(1.5)));
    EXPECT_TRUE(std::isnan(stats::chiSquaredPValue(-1)));
}

TEST(StatsTable, ChoicesAddTheirColumns)
{
    StatsTable table(2);
    table.setColumn("o11", {50, 0});
    table.setColumn("o21", {100, 7});
    table.setColumn("R1", {1000, 100});
    table.setColumn("R2", {5000, 100});
    table.setColumn("C1", {150, 7});
    table.setColumn("N", {6000, 200});

    ASSERT_TRUE(applySignificanceMeasure("Log-Likelihood (4-term)", table));
    EXPECT_NEAR(table.column("likelihood")[0], 25.4605701613, 1e-9);
    EXPECT_NEAR(table.column("likelihood")[1], 9.95800223082, 1e-9);

    // Every offered effect-size text has a measure, writing a column of its name.
    for (const QString &choice : effectSizeChoices())
        EXPECT_EQ(applyEffectSizeMeasure(choice, table), choice.toStdString());
    EXPECT_DOUBLE_EQ(table.column("Mu")[0], 2.0);
    EXPECT_DOUBLE_EQ(table.column("LogDice")[1], 14.0);
    EXPECT_DOUBLE_EQ(table.column("T-Score")[1], 0.0);

    for (const QString &choice : keywordKeynessChoices() + collocateLikelihoodChoices())
        EXPECT_TRUE(applySignificanceMeasure(choice, table, 3, 4)) << choice.toStdString();

    const auto columnsBefore = table.columnNames();
    EXPECT_FALSE(applySignificanceMeasure("Fisher", table));
    EXPECT_EQ(applyEffectSizeMeasure("PMI", table), "");
    EXPECT_EQ(table.columnNames(), columnsBefore);
}

TEST(StatsTable, DispersionWritesWorkingColumnsAndEmptyTableGetsEmptyColumn)
{
    StatsTable table(1);
    table.setColumn("range_tar", {8});
    table.setColumn("range_ref", {2});
    stat_TextDispersionKeyness_4term(table, 10, 20);
    for (const char *name : {"C1Range", "C2Range", "o11_val", "o12_val", "o21_val", "o22_val"})
        EXPECT_TRUE(table.hasColumn(name)) << name;
    EXPECT_NEAR(table.column("likelihood")[0], 15.179482691267076, 1e-9);

    StatsTable empty;
    new_stat_mi(empty);
    ASSERT_TRUE(empty.hasColumn("MI"));
    EXPECT_TRUE(empty.column("MI").empty());
}
