// The Plot tab's jump reader; see get_file_plot_hits.h.
#include "tools/plot/engine/get_file_plot_hits.h"

#include "corpus/store/connection.h"
#include "tools/plot/engine/plot_values.h"
#include "tools/plot/engine/searcher_plot.h"

namespace lexmera {

// The constructor opens the connection so that get_hits does not have to; when opening fails, the
// object is still built with m_db closed, and the error text waits in m_openError until get_hits
// reports it.
GetFilePlotHits::GetFilePlotHits(FilePlotHitsRecord record, QObject *parent)
    : QObject(parent), m_record(std::move(record))
{
    Result<SqliteDb> db = connect_with_busy_timeout(m_record.corpus_path);
    if (db)
        m_db = std::move(*db);
    else
        m_openError = db.error().text();
}

GetFilePlotHits::~GetFilePlotHits()
{
    // Closing here means the per-click object never leaves its connection open, even if close()
    // was already called.
    close();
}

void GetFilePlotHits::close()
{
    m_db.close();
}

FilePlotHits GetFilePlotHits::get_hits()
{
    const QString prefix = QString::fromLatin1(kPlotQueryFailed) + QLatin1Char('\n');
    FilePlotHits out;
    // The connection is closed either because it failed to open (that error's text is shown) or
    // because close() ran before this call; in both cases the caller gets no hits and position -1.
    if (!m_db.isOpen()) {
        emit signalWarning(prefix + (m_openError.isEmpty()
                                         ? QStringLiteral("The connection is closed.")
                                         : m_openError));
        return out;
    }
    // The subquery gives the document's corpus rows as to - from + 1, so ids 10 to 19 give 10.
    // Ordering by rowid returns the entries in the order they were stored.
    Result<Statement> rows = m_db.prepare(QStringLiteral(
        "SELECT P.plot_values, (SELECT D.corpus_id_to - D.corpus_id_from + 1 FROM docs AS D "
        "WHERE D.doc_id = P.doc_id) FROM plots AS P WHERE P.doc_id = ? ORDER BY P.rowid"));
    if (!rows) {
        emit signalWarning(
            prefix + (rows.error().detail.isEmpty() ? rows.error().message : rows.error().detail));
        return out;
    }
    rows->bind(1, m_record.doc_id);
    bool skipped = false;
    Statement::Step step;
    while ((step = rows->step()) == Statement::Step::Row) {
        // If the document has no row in docs, the subquery yields NULL, which is read here as 0
        // rows.
        const int64_t docRows = rows->isNull(1) ? 0 : rows->int64(1);
        const ParsedPlotValues parsed = parsePlotValues(rows->text(0), docRows);
        skipped = skipped || parsed.skippedPieces;
        for (const PlotEntry &entry : parsed.entries) {
            for (const PlotRange &range : entry.ranges) {
                QVector<int64_t> positions;
                // The range holds start up to end - 1, so the range 5-8 gives positions 5, 6 and
                // 7.
                positions.reserve(int(range.end - range.start));
                for (int64_t p = range.start; p < range.end; ++p)
                    positions << p;
                // The index is taken before the append, so it is the new range's own index.
                // Nothing stops the loop, so a later equal range overwrites it.
                if (positions == m_record.hit_id_range)
                    out.position = out.hits.size();
                out.hits << positions;
            }
        }
    }
    // If a read fails partway, the ranges already gathered are dropped; the caller gets an empty
    // result, never a partial list.
    if (step == Statement::Step::Error) {
        emit signalWarning(prefix + m_db.errorMessage());
        return FilePlotHits();
    }
    // Only one warning is sent for the whole read, however many rows had pieces that were skipped.
    if (skipped)
        emit signalWarning(QString::fromLatin1(kPlotValuesSkipped));
    return out;
}

} // namespace lexmera
