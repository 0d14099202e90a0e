// What the N-Gram result view shows of a result record, without widgets: the
// display filter over the held rows (each distinct slot text judged once)
// and the cell texts of one page of the kept rows. The viewer puts the
// texts into its table; the bench times both. Any thread.
#pragma once

#include "search/display_filters.h"
#include "tools/ngram/engine/ngram_params.h"

#include <QStringList>

#include <vector>

namespace lexmera {
namespace ngram {

// The rows that pass the display filters, in delivered order, with the sum
// of their freq.
struct KeptRows
{
    std::vector<int> rows; // indexes into the record's rows
    int64_t freq = 0;
};

// Filters ROWS: a row is hidden when, among its closed slot values (open
// slots take no part), one is punctuation (with hidePunctuation), none is
// on the allow list (with applyAllowList) or one is on the stop list (with
// applyStopList).
KeptRows filterRows(const NgramRows &rows, const DisplayFilters &filters);

// The cells of one table row.
struct PageRow
{
    int source = 0;       // index into the record's rows
    QString ngram;        // the slot values joined by spaces, "+" for an open slot
    QString cells[5];     // Rank, Freq, Range, NormFreq, NormRange
    QStringList measures; // S1_TT, S1_Ent, S2_TT, ... for MEASUREPAIRS inner slots
};

// The page of KEPT from FIRST (zero-based) to before LAST: NormFreq is
// freq x SCALER / corpus_token_count and NormRange range / corpus_file_count,
// each with PRECISION decimals (0 when the base is 0); MEASUREPAIRS pairs of
// measure cells, empty where a row does not carry them.
std::vector<PageRow> pageRows(const NgramResult &result, const std::vector<int> &kept, int first,
                              int last, int measurePairs, int precision, int scaler);

// A measure as the shortest decimal that reads back as the same number, with
// ".0" after a whole number; empty for a null.
QString measureText(const QVariant &value);

// The n-gram as shown: the slot values joined by single spaces, an open slot
// (a null text) written "+".
QString ngramText(const QStringList &values);

} // namespace ngram
} // namespace lexmera
