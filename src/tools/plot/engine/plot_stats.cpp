// Binning and the four dispersion measures; see plot_stats.h.
#include "tools/plot/engine/plot_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lexmera {

const char *const kJuillandsD = "Juilland's D";
const char *const kRange = "Range";
const char *const kStdDev = "Standard Deviation";
const char *const kStdDevNormed = "Standard Deviation (Normed)";

namespace {
constexpr int kMaxBinSize = 99;
} // namespace

namespace {

double quotient(double numerator, double divisor)
{
    return divisor > 0 ? numerator / divisor : 0.0;
}

} // namespace

double roundHalfEven(double value, int places)
{
    if (!std::isfinite(value))
        return value;
    // printf rounds the exact binary value, ties to even; reading the text
    // back gives the nearest double of the rounded decimal.
    // 309 integer digits and kMaxPlaces decimals fit the buffer; more places
    // than that change no double, and printf would build all of them.
    constexpr int kMaxPlaces = 20;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(places, 0, kMaxPlaces), value);
    return std::strtod(buffer, nullptr);
}

double plot_stats(int64_t token_count, const std::vector<int64_t> &hit_ids, int bin_size,
                  const QString &disp_measure)
{
    if (bin_size < 1)
        return 0.0;
    // One count per bin: never more bins than the bin-size control allows.
    const int64_t n = std::min(bin_size, kMaxBinSize);
    std::vector<int64_t> counts(size_t(n), 0);
    if (token_count > 0) {
        for (const int64_t p : hit_ids) {
            if (p < 0 || p >= token_count)
                continue;
            // p lies in bin k (0-based) when k*T <= p*n < (k+1)*T: exact in
            // whole numbers, as the real edges k*T/n would be.
            counts[size_t((p * n) / token_count)] += 1;
        }
    }
    const double f = double(hit_ids.size());
    double sum = 0;
    int64_t occupied = 0;
    for (const int64_t v : counts) {
        sum += double(v);
        if (v > 0)
            ++occupied;
    }
    const double mean = sum / double(n);
    double squares = 0;
    for (const int64_t v : counts)
        squares += (double(v) - mean) * (double(v) - mean);
    const double sd = std::sqrt(squares / double(n));
    const double v = quotient(sd, quotient(f, double(n)));
    const double d = 1.0 - quotient(v, std::sqrt(double(n - 1)));

    if (disp_measure == QLatin1String(kJuillandsD))
        return roundHalfEven(d, 3);
    if (disp_measure == QLatin1String(kRange))
        return double(occupied);
    if (disp_measure == QLatin1String(kStdDev))
        return roundHalfEven(sd, 3);
    if (disp_measure == QLatin1String(kStdDevNormed))
        return roundHalfEven(v, 3);
    return 0.0;
}

} // namespace lexmera
