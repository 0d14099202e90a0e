// SearcherNgram: one n-gram search. It makes sure the cache of the size
// serves the request (building it inline through CreateNGramList), rebuilds
// `ngram_N_stats` and its record `ngram_N_stats_info` (counted in memory when
// the run takes every n-gram of the cache without open slots, else with one
// grouped statement per query alternative and open-slot combination), counts
// the cache under the document filter and returns the ranked rows. The N-Gram
// tab runs it in a thread of its own; the Keyword worker calls start() on
// its own thread and reads the record it returns.
#pragma once

#include "search/worker_kit.h"
#include "tools/ngram/engine/create_ngram_list.h"
#include "tools/ngram/engine/ngram_params.h"

#include <QVector>

#include <optional>

namespace lexmera {

class SearcherNgram : public SearchWorker
{
    Q_OBJECT
public:
    SearcherNgram(NgramParams ngram, NgramSearchParams params);

    // The whole run on the calling thread: the result record, or none after
    // a database error (reported by signalWarning) or a stop (reported by
    // nothing; a cache whose build was stopped is rebuilt next time). A cache
    // build that fails ends the run, with one warning (a busy database
    // states the waits of both connections). A list type
    // outside the seven or a size outside 1 to 25 ends the run before any
    // statement; a sort key that is not one of this run's is replaced by
    // "freq" with a warning. Every path ends with both connections closed,
    // progress 100, the time "Time taken (creating ngram list)" and
    // signalFinished.
    std::optional<NgramResult> start();

    // The seconds the cache build of the last run took; none when that run
    // used the stored cache or ended before the build did. The run's thread,
    // after start().
    std::optional<double> cacheBuildSeconds() const { return m_cacheBuildSeconds; }

signals:
    void signalResult(const lexmera::NgramResult &result);

protected:
    void execute() override { start(); }

private:
    struct CorpusCounts
    {
        int64_t files = 0, types = 0, tokens = 0;
    };

    Result<NgramResult> build();
    // The file count under FILTER, and the cache's distinct n-grams and
    // occurrences under it: read from ngram_N_totals when held there for this
    // Case option and document set, else KNOWN (distinct n-grams and
    // occurrences the run has counted) or counted, and kept.
    Result<CorpusCounts> corpusCounts(const QString &filter,
                                      const std::optional<std::pair<int64_t, int64_t>> &known);

    NgramParams m_ngram;
    NgramSearchParams m_params;
    std::optional<double> m_cacheBuildSeconds;
};

// The open-slot combinations of a run: every choice of OPENSLOTS distinct
// inner slots (1 to SIZE-2), each ascending, in lexicographic order; one
// empty combination for 0 and none when OPENSLOTS exceeds SIZE-2.
QVector<QVector<int>> openSlotCombinations(int size, int openSlots);

} // namespace lexmera
