// SearcherPlot: the Plot tab's search worker. One object serves one run: it
// finds every hit of the term in the target corpus (or a random set of them,
// or the matches of a Full Regex over the stored full text), groups them by
// document, writes one row per document into `plots` (or, for an overlay,
// adds an entry to the rows of the previous result) with the run's record in
// `plots_info`, and emits every row of `plots` in the chosen order. The tab
// runs it in a thread of its own (SearchWorkerRunner); the benchmark calls
// start() directly.
//
// A hit's positions are corpus rows counted by corpus.id from its first
// token, blank rows included, and every position lies in the first token's
// document.
#pragma once

#include "search/worker_kit.h"
#include "tools/plot/engine/plot_params.h"
#include "tools/plot/engine/plot_tables.h"

#include <optional>

namespace lexmera {

class SearcherPlot : public SearchWorker
{
    Q_OBJECT
public:
    SearcherPlot(PlotParams params, ContextParams context, SQLParams sql, OrderParams order);

    // The whole run on the calling thread: the result record, or none when a
    // database error ended it (reported as a warning). Emits progress -1, an
    // empty status, the warnings of the run, signalResult, and on every path
    // progress 100, the time "Time taken (creating plot results): " and
    // signalFinished.
    std::optional<PlotSearchResult> start();

signals:
    void signalResult(const lexmera::PlotSearchResult &result);

protected:
    void execute() override { start(); }

private:
    Result<PlotSearchResult> build();
    // The documents and ranges of the term (not Full Regex); a failed hit
    // query is warned and gives no documents.
    Result<QVector<PlotDocHits>> get_hits_in_corpus();
    // The matches of the Full Regex; a pattern or table failure is warned and
    // gives no documents.
    Result<QVector<PlotDocHits>> get_hits_in_corpus_full_regex();
    Status add_rows_to_table(const QVector<PlotDocHits> &docs, bool rebuilt);

    PlotParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
    OrderParams m_order;
};

// The texts the worker reports.
extern const char *const kPlotTimeLabel;   // "Time taken (creating plot results): "
extern const char *const kPlotQueryFailed; // "Error creating the database entries. Check ..."

} // namespace lexmera
