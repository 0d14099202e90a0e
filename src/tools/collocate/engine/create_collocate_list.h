// CreateCollocateList: builds the collocate list of a search term into the
// corpus tables `collocates` and `collocates_info`. It reads the windows of
// lexical tokens left and right of every hit (one statement per query
// alternative and side), counts each window text per side with its documents
// and token ids, takes the corpus frequencies from one frequency-list run,
// computes the likelihood and effect-size measures on each collocate's 2 x 2
// table, applies the frequency, range, likelihood and top-N thresholds and
// writes the survivors. It has no result signal: its output is the table.
// The collocate worker runs it on its own thread; it creates no threads.
#pragma once

#include "search/worker_kit.h"
#include "tools/collocate/engine/collocate_params.h"

namespace lexmera {

class CreateCollocateList : public SearchWorker
{
    Q_OBJECT
public:
    CreateCollocateList(CollocateParams params, ContextParams context, SQLParams sql);

    // The whole run on the calling thread. Every path ends with the
    // connection closed, progress 100, "Time taken (creating collocate
    // list)" and signalFinished; a failure is a warning, and what was
    // committed stays.
    void start();

    // The window tokens counted by the last run (both sides, every text),
    // and the hits whose windows it read.
    int64_t windowTokenCount() const { return m_windowTokens; }
    int64_t hitCount() const { return m_hits; }
    // Whether the last run got as far as emptying and recreating the tables:
    // before that, they still hold an earlier run's list.
    bool tablesRebuilt() const { return m_tablesRebuilt; }

protected:
    void execute() override { start(); }

private:
    Status build();

    CollocateParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
    int64_t m_windowTokens = 0;
    int64_t m_hits = 0;
    bool m_tablesRebuilt = false;
};

namespace collocate {

// What a threshold item asks for.
struct LikelihoodThreshold
{
    bool all = true;
    double p = 0;
    bool bonferroni = false;
};
// "All values", or the first decimal number of TEXT as p, divided by the row
// count when TEXT contains "Bonferroni"; a refusal when p is missing or not
// within (0, 1).
Result<LikelihoodThreshold> parseLikelihoodThreshold(const QString &text);
// "All values" gives 0 (keep everything); otherwise the first number of
// TEXT ("top 100" gives 100), which must be a positive whole number.
Result<int64_t> parseEffectThreshold(const QString &text);

} // namespace collocate

} // namespace lexmera
