// SearcherCluster: one Cluster search. For every hit of the search term it
// takes the run of lexical tokens of the cluster size that begins with the
// hit (left side) or ends with it (right side), counts each distinct run and
// its documents per query alternative and side, in memory from the rows
// around the hits (or, on the reference route, with the grouped INSERT ...
// SELECT it replaced), writes them into `clusters`, records the run in
// `clusters_info` and returns every cluster ranked by the chosen sort. The Cluster tab runs it in a
// thread of its own (SearchWorkerRunner); the Keyword worker calls start() on its own thread. The
// two sides are never merged.
#pragma once

#include "search/worker_kit.h"
#include "tools/cluster/engine/cluster_params.h"

#include <optional>

namespace lexmera {

class SearcherCluster : public SearchWorker
{
    Q_OBJECT
public:
    SearcherCluster(ClusterParams params, ContextParams context, SQLParams sql);

    // The whole run on the calling thread: the result record, or none after
    // a run-ending failure (reported by signalWarning) or a stop. A list
    // type, position or sort key outside the worker's tables ends the run
    // before any statement. Every path ends with progress 100, the time
    // "Time taken (creating cluster list)" and signalFinished.
    std::optional<ClusterResult> start();

signals:
    void signalResult(const lexmera::ClusterResult &result);

protected:
    void execute() override { start(); }

private:
    Result<ClusterResult> build();

    ClusterParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
};

} // namespace lexmera
