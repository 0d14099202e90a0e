// The n-gram statistics of a run that takes every n-gram of the cache (an
// empty query, or alternatives of "+" alone) counted in memory: `ngram_N` is
// read once through a row function, each occurrence under the document
// filter is counted by the value keys of its slots for every alternative
// that reaches its length, and the groups are written into `ngram_N_stats` in
// the order of the grouped statement (slot values ascending, NULL first,
// texts by their bytes) and ranked here as the ranked read ranks them.
// Without open slots; a term that picks tokens is left to the grouped
// statements, which reach its rows through the per-slot index. SearcherNgram
// calls it on its own connection. The thread that owns the connection.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"
#include "search/query_planner.h"
#include "tools/ngram/engine/ngram_rows.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

namespace lexmera {
namespace ngram {

struct MemoryStatsRun
{
    int size = 2;
    QString listType;
    bool caseSensitive = false;
    QVector<QueryPlan> plans; // alternatives of "+" alone, or empty
    QString docFilter;        // the condition on S0_doc_id; empty for none
    int minFreq = 1;
    int minRange = 1;
    QString sortBy; // "type", "type_end", "freq" or "range"
    bool invert = false;
};

struct MemoryStats
{
    NgramRows rows; // ranked, as the ranked read gives them
    // The cache's distinct n-grams and occurrences under the filter, when the
    // run counted every n-gram (one plan without terms, no minimums) and no
    // value held a space.
    std::optional<std::pair<int64_t, int64_t>> totals;
};

// Counts RUN into the empty `ngram_N_stats` (per plan one transaction) and
// returns the ranked rows; none, with nothing written, when the run does not
// suit the in-memory route (a plan with a term or a condition, documents out
// of order in the cache). STOP ends it with an error.
Result<std::optional<MemoryStats>> countStatsInMemory(SqliteDb &db, const MemoryStatsRun &run,
                                                      const std::function<bool()> &stop);

} // namespace ngram
} // namespace lexmera
