// Association, keyness and effect-size measures on one 2 x 2 table of
// frequencies, as the Collocate and Keyword tools use them, and the chi-square
// distribution for significance cut-offs. Pure functions on doubles; the
// column-wise form that the tools call is in statistics_table.h.
//
// The table of a row: row 1 holds o11 and R1 - o11, row 2 holds o21 and
// R2 - o21; the column sums are C1 and N - C1. Every division and logarithm is
// "safe": a zero or negative divisor, or a non-positive logarithm argument,
// gives 0 instead of infinity or NaN.
#pragma once

namespace lexmera {

struct ContingencyCounts
{
    double o11 = 0; // the item on the observed side (window or target corpus)
    double o21 = 0; // the item on the other side
    double R1 = 0;  // total of the observed side
    double R2 = 0;  // total of the other side
    double C1 = 0;  // total frequency of the item
    double N = 0;   // grand total
};

namespace stats {

// a / b when b > 0, else 0.
double safeDivide(double a, double b);
// log2(a / b) when a > 0 and b > 0, else 0.
double safeLog2Ratio(double a, double b);
// x ln(x / e) when x > 0 and e > 0, else 0.
double observedTimesLog(double x, double e);

enum class ContingencyForm { LogLikelihood, Pearson, PearsonYates };

// The test statistic for independence of the 2 x 2 table
// {{a, b}, {c, d}}, with expected cells row sum times column sum over the
// grand total: G (log-likelihood), Pearson's chi-square, or Pearson's after
// Yates's correction (each observed cell moved towards its expected value by
// 0.5, or by the whole distance when that is smaller). 0 when a cell is
// negative, the grand total is 0 or a row or column sum is 0.
double contingencyStatistic(double a, double b, double c, double d, ContingencyForm form);

// E11 = R1 C1 / N and E21 = R2 C1 / N (safe divisions).
double expected11(const ContingencyCounts &t);
double expected21(const ContingencyCounts &t);

// Significance and keyness ("likelihood").
double gtest4Term(const ContingencyCounts &t);
double gtest2Term(const ContingencyCounts &t);
double chiSquared(const ContingencyCounts &t);
double chiSquaredYates(const ContingencyCounts &t);

// Text dispersion keyness over document ranges; the parts are the working
// values that the tools may show.
struct DispersionKeyness
{
    double value = 0;
    double C1Range = 0, C2Range = 0;
    double o11_val = 0, o12_val = 0, o21_val = 0, o22_val = 0; // single x ln(x / e) terms
};
DispersionKeyness textDispersionKeyness2Term(double rangeTar, double rangeRef, double tarFiles,
                                             double refFiles);
DispersionKeyness textDispersionKeyness4Term(double rangeTar, double rangeRef, double tarFiles,
                                             double refFiles);

// Effect sizes.
double dice(const ContingencyCounts &t);
double logDice(const ContingencyCounts &t);
double logRatio(const ContingencyCounts &t); // o21 of 0 counts as 0.5
double mi(const ContingencyCounts &t);
double mi2(const ContingencyCounts &t);
double mi3(const ContingencyCounts &t);
double ms(const ContingencyCounts &t);
double mu(const ContingencyCounts &t);
double rrf(const ContingencyCounts &t); // o21 of 0 counts as 0.5
double drf(const ContingencyCounts &t);
double tScore(const ContingencyCounts &t);
double zScore(const ContingencyCounts &t);

// The chi-square value that a statistic must reach to be significant at
// level P: quantile(complement(chi_squared(DF), P)); 3.8415 for P = 0.05 and
// DF = 1. P must lie in (0, 1] and DF be positive, else NaN.
double chiSquaredCriticalValue(double p, double df = 1);
// The probability of a value at least STATISTIC under chi_squared(DF); NaN
// for a negative statistic or a non-positive DF.
double chiSquaredPValue(double statistic, double df = 1);

} // namespace stats
} // namespace lexmera
