// The measures on one 2 x 2 table; see statistics.h. Boost.Math supplies the
// chi-square distribution.
#include "search/statistics.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lexmera {
namespace stats {

namespace {

// o21 for the ratio measures: a missing reference frequency counts as 0.5.
double adjustedO21(const ContingencyCounts &t)
{
    return t.o21 > 0 ? t.o21 : 0.5;
}

// G is twice the sum of obs ln(obs / exp) over the four cells. observedTimesLog turns a zero cell
// into 0, which is the limit of x ln x at 0, so an empty cell adds nothing.
double logLikelihoodOf(const double obs[4], const double exp[4])
{
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        sum += observedTimesLog(obs[i], exp[i]);
    return 2 * sum;
}

// contingencyStatistic calls this only after it has seen that every row and column sum is
// positive, so no expected cell reaches the division as zero.
double pearsonOf(const double obs[4], const double exp[4])
{
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const double diff = obs[i] - exp[i];
        sum += diff * diff / exp[i];
    }
    return sum;
}

// The cells come from the counts as a = o11, b = R1 - o11, c = o21 and d = R2 - o21, and the
// column sums are rebuilt from these cells. C1 and N are not read here. For example, o11 10, R1
// 100, o21 20 and R2 1000 give the table {{10, 90}, {20, 980}}.
double contingencyOf(const ContingencyCounts &t, ContingencyForm form)
{
    return contingencyStatistic(t.o11, t.R1 - t.o11, t.o21, t.R2 - t.o21, form);
}

} // namespace

double safeDivide(double a, double b)
{
    return b > 0 ? a / b : 0.0;
}

double safeLog2Ratio(double a, double b)
{
    return a > 0 && b > 0 ? std::log2(a / b) : 0.0;
}

double observedTimesLog(double x, double e)
{
    return x > 0 && e > 0 ? x * std::log(x / e) : 0.0;
}

double contingencyStatistic(double a, double b, double c, double d, ContingencyForm form)
{
    const double obs[4] = {a, b, c, d};
    // A cell is negative when, for instance, o11 is larger than R1. Such a cell, or a NaN or
    // infinite one, gives 0 before any expected value is formed.
    if (std::any_of(obs, obs + 4, [](double v) { return v < 0 || !std::isfinite(v); }))
        return 0;
    const double row1 = a + b, row2 = c + d, col1 = a + c, col2 = b + d;
    const double total = row1 + row2;
    // A zero margin would make an expected cell 0 and Pearson's division undefined, so such a
    // table gives 0.
    if (total <= 0 || row1 <= 0 || row2 <= 0 || col1 <= 0 || col2 <= 0)
        return 0;
    // Each expected cell is its row sum times its column sum over the total. For {{10, 90}, {20,
    // 980}}, row1 is 100, col1 is 30 and the total is 1100, so E11 = 3000 / 1100, about 2.727.
    const double exp[4] = {row1 * col1 / total, row1 * col2 / total, row2 * col1 / total,
                           row2 * col2 / total};
    double value = 0;
    switch (form) {
    case ContingencyForm::LogLikelihood:
        value = logLikelihoodOf(obs, exp);
        break;
    case ContingencyForm::Pearson:
        value = pearsonOf(obs, exp);
        break;
    case ContingencyForm::PearsonYates: {
        double corrected[4];
        for (int i = 0; i < 4; ++i) {
            const double diff = exp[i] - obs[i];
            // Each observed cell is moved towards its expected value by 0.5, or by the whole gap
            // when the gap is smaller. With obs 10 and exp 2.727, diff is -7.27, so the corrected
            // cell is 9.5.
            const double step = std::min(0.5, std::abs(diff));
            corrected[i] = obs[i] + (diff > 0 ? step : diff < 0 ? -step : 0.0);
        }
        value = pearsonOf(corrected, exp);
        break;
    }
    }
    // A result that overflowed to infinity or NaN is reported as 0, like the other degenerate
    // tables.
    return std::isfinite(value) ? value : 0.0;
}

double expected11(const ContingencyCounts &t)
{
    return safeDivide(t.R1 * t.C1, t.N);
}

double expected21(const ContingencyCounts &t)
{
    return safeDivide(t.R2 * t.C1, t.N);
}

double gtest4Term(const ContingencyCounts &t)
{
    return contingencyOf(t, ContingencyForm::LogLikelihood);
}

double gtest2Term(const ContingencyCounts &t)
{
    return 2 * (observedTimesLog(t.o11, expected11(t)) + observedTimesLog(t.o21, expected21(t)));
}

double chiSquared(const ContingencyCounts &t)
{
    return contingencyOf(t, ContingencyForm::Pearson);
}

double chiSquaredYates(const ContingencyCounts &t)
{
    return contingencyOf(t, ContingencyForm::PearsonYates);
}

DispersionKeyness textDispersionKeyness2Term(double rangeTar, double rangeRef, double tarFiles,
                                             double refFiles)
{
    DispersionKeyness k;
    k.C1Range = rangeTar + rangeRef;
    const double files = tarFiles + refFiles;
    // Here the range is the number of files that hold the item. With rangeTar 8, rangeRef 2,
    // tarFiles 10 and refFiles 40, C1Range is 10, e11 is 2 and e21 is 8. That gives 8 ln 4 ≈ 11.09
    // plus 2 ln 0.25 ≈ -2.77, so the value is about 16.64.
    const double e11 = safeDivide(tarFiles * k.C1Range, files);
    const double e21 = safeDivide(refFiles * k.C1Range, files);
    k.o11_val = observedTimesLog(rangeTar, e11);
    k.o21_val = observedTimesLog(rangeRef, e21);
    k.value = 2 * (k.o11_val + k.o21_val);
    return k;
}

DispersionKeyness textDispersionKeyness4Term(double rangeTar, double rangeRef, double tarFiles,
                                             double refFiles)
{
    // The two-term parts are reused, and the files without the item add the second column: C2Range
    // = files - C1Range.
    DispersionKeyness k = textDispersionKeyness2Term(rangeTar, rangeRef, tarFiles, refFiles);
    const double files = tarFiles + refFiles;
    k.C2Range = files - k.C1Range;
    const double o12 = tarFiles - rangeTar;
    const double o22 = refFiles - rangeRef;
    k.o12_val = observedTimesLog(o12, safeDivide(tarFiles * k.C2Range, files));
    k.o22_val = observedTimesLog(o22, safeDivide(refFiles * k.C2Range, files));
    k.value = 2 * (k.o11_val + k.o12_val + k.o21_val + k.o22_val);
    return k;
}

double dice(const ContingencyCounts &t)
{
    return safeDivide(2 * t.o11, t.R1 + t.C1);
}

double logDice(const ContingencyCounts &t)
{
    // For example, o11 5, R1 10 and C1 10 give log2(10 / 20) = -1, so logDice is 13.
    return 14 + safeLog2Ratio(2 * t.o11, t.R1 + t.C1);
}

double logRatio(const ContingencyCounts &t)
{
    if (!(t.R1 > 0 && t.R2 > 0))
        return 0;
    // This is log2((o11 / R1) / (o21 / R2)), written as one ratio. With o11 10, R1 100, o21 0
    // (taken as 0.5) and R2 1000, it is log2(10000 / 50), about 7.64.
    return safeLog2Ratio(t.R2 * t.o11, t.R1 * adjustedO21(t));
}

double mi(const ContingencyCounts &t)
{
    return safeLog2Ratio(t.o11, expected11(t));
}

double mi2(const ContingencyCounts &t)
{
    return safeLog2Ratio(t.o11 * t.o11, expected11(t));
}

double mi3(const ContingencyCounts &t)
{
    return safeLog2Ratio(t.o11 * t.o11 * t.o11, expected11(t));
}

double ms(const ContingencyCounts &t)
{
    return std::min(safeDivide(t.o11, t.R1), safeDivide(t.o11, t.C1));
}

double mu(const ContingencyCounts &t)
{
    return safeDivide(t.o11, expected11(t));
}

double rrf(const ContingencyCounts &t)
{
    if (!(t.R1 > 0 && t.R2 > 0))
        return 0;
    return safeDivide(safeDivide(t.o11, t.R1), safeDivide(adjustedO21(t), t.R2));
}

double drf(const ContingencyCounts &t)
{
    return safeDivide(t.o11, t.R1) - safeDivide(t.o21, t.R2);
}

double tScore(const ContingencyCounts &t)
{
    // The divisor is sqrt(o11), so an o11 of 0 is answered with 0 before the division.
    if (t.o11 <= 0)
        return 0;
    return safeDivide(t.o11 - expected11(t), std::sqrt(t.o11));
}

double zScore(const ContingencyCounts &t)
{
    const double e11 = expected11(t);
    if (e11 <= 0)
        return 0;
    return safeDivide(t.o11 - e11, std::sqrt(e11));
}

double chiSquaredCriticalValue(double p, double df)
{
    // The negated form also rejects NaN arguments, since every comparison with NaN is false.
    if (!(p > 0 && p <= 1 && df > 0))
        return std::numeric_limits<double>::quiet_NaN();
    try {
        return boost::math::quantile(boost::math::complement(boost::math::chi_squared(df), p));
    } catch (const std::exception &) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double chiSquaredPValue(double statistic, double df)
{
    if (!(statistic >= 0 && df > 0))
        return std::numeric_limits<double>::quiet_NaN();
    try {
        // The clamp keeps an infinite statistic out of Boost's cdf. Any exception Boost throws
        // becomes NaN.
        return boost::math::cdf(
            boost::math::complement(boost::math::chi_squared(df), std::min(statistic, 1e300)));
    } catch (const std::exception &) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace stats
} // namespace lexmera
