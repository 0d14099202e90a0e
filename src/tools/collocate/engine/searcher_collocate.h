// SearcherCollocate: one Collocate search. It runs the collocate list
// builder (create_collocate_list.h) on its own thread, then reads every row
// of `collocates` ranked by the chosen sort key and returns them with two
// totals. The Collocate tab runs it in a thread of its own
// (SearchWorkerRunner); the Keyword worker calls start() on its own thread.
#pragma once

#include "search/worker_kit.h"
#include "tools/collocate/engine/collocate_params.h"

#include <QMap>

#include <optional>

namespace lexmera {

class SearcherCollocate : public SearchWorker
{
    Q_OBJECT
public:
    SearcherCollocate(CollocateParams params, ContextParams context, SQLParams sql);

    // The whole run on the calling thread: the result record, or none after
    // a database error, a refused record or a stop. Every path ends with
    // progress 100, "Time taken (creating collocate list)" and
    // signalFinished.
    std::optional<CollocateResult> start();

    // Figures of the last run's list builder, for measurements: its step
    // times (label -> seconds since the builder began), window tokens and
    // hits.
    const QMap<QString, double> &builderTimes() const { return m_builderTimes; }
    int64_t windowTokenCount() const { return m_windowTokens; }
    int64_t hitCount() const { return m_hits; }

signals:
    void signalResult(const lexmera::CollocateResult &result);

protected:
    void execute() override { start(); }

private:
    Result<CollocateResult> read();

    CollocateParams m_params;
    ContextParams m_context;
    SQLParams m_sql;
    QMap<QString, double> m_builderTimes;
    int64_t m_windowTokens = 0;
    int64_t m_hits = 0;
};

// The ORDER BY of a sort key over `collocates` with INVERT applied; none for
// a key outside the eight.
std::optional<QString> collocateOrderSql(const QString &sortBy, bool invert);

} // namespace lexmera
