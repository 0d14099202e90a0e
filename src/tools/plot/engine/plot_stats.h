// Dispersion measures of one document's hits: the document is cut into equal
// bins, the hits of each bin are counted and one of four measures is taken of
// the counts. Pure computation; the Plot worker stores its value per document
// (searcher_plot.h). Also the half-to-even decimal rounding the worker applies
// to what it stores. Any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace lexmera {

// The shown names of the measures, in the order the settings page offers them.
extern const char *const kJuillandsD;   // "Juilland's D"
extern const char *const kRange;        // "Range"
extern const char *const kStdDev;       // "Standard Deviation"
extern const char *const kStdDevNormed; // "Standard Deviation (Normed)"

// The measure DISP_MEASURE of HIT_IDS (start positions, duplicates counted)
// over BIN_SIZE bins of a document of TOKEN_COUNT tokens.
//  1. f = hits; n = BIN_SIZE; bin i (1..n) is [(i-1)*T/n, i*T/n) with T the
//     token count, so a position at or beyond T lies in no bin (it still
//     counts in f).
//  2. SD = population standard deviation of the n bin counts; V = SD/(f/n);
//     Juilland's D = 1 - V/sqrt(n-1); Range = bins holding a hit.
// D, SD and V are rounded half to even to three decimals. A quotient whose
// divisor is not above 0 (no hits, one bin) is 0, never inf or NaN, so one
// bin gives D 1.0; a token count of 0 has no bins; BIN_SIZE below 1 and an
// unknown name give 0, and a BIN_SIZE above 99 (the bin-size control's
// largest) counts as 99.
double plot_stats(int64_t token_count, const std::vector<int64_t> &hit_ids, int bin_size,
                  const QString &disp_measure);

// VALUE rounded half to even to PLACES decimals, ties judged on the exact
// binary value (2.675 is below the tie and gives 2.67). Non-finite values
// stay as they are; PLACES is taken within 0..20.
double roundHalfEven(double value, int places);

} // namespace lexmera
