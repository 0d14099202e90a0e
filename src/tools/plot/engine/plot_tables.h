// The result tables of the Plot worker in the searched corpus:
//  1. `plots`: one row per document, no key and no index (read whole):
//     doc_id, path (file name; its last component for rows with hits),
//     token_count, freq (distinct ranges), norm_freq, dispersion (rounded half
//     to even to the run's precision; 0 for a document of 0 tokens) and
//     plot_values (plot_values.h);
//  2. `plots_info`: one row of the 22 values of the run that built `plots`.
// Rows are read back in one of six closed orders, ties in stored order.
// The thread that owns the connection.
#pragma once

#include "base/result.h"
#include "tools/plot/engine/plot_params.h"
#include "tools/plot/engine/plot_values.h"

#include <QHash>

#include <functional>

namespace lexmera {

class SqliteDb;

// The hits of one document as a search collected them.
struct PlotDocHits
{
    int64_t doc_id = 0;
    QString doc_file_name;
    int64_t token_count = 0;
    QVector<PlotRange> ranges; // distinct, any order
    int64_t freq = -1;         // -1: the number of ranges (Full Regex: its matches)
};

// Whether an earlier result can take an overlay: `plots` exists and
// `plots_info` has a column show_all.
Result<bool> check_for_existing_table(SqliteDb &db);
// Drops and creates both tables.
Status create_tables(SqliteDb &db);
// One new row per document (ranges sorted, measures computed).
Status insert_into_table(SqliteDb &db, const QVector<PlotDocHits> &docs, const PlotParams &params);
// Adds COLOR's entry to the rows of the documents that have one; documents
// without a row are left out. WARN gets kPlotValuesSkipped once when stored
// values had to be cleaned.
Status update_current_table(SqliteDb &db, const QVector<PlotDocHits> &docs, const QString &color,
                            const std::function<void(const QString &)> &warn);
// A row with freq 0 for every document of `docs` that has none.
Status add_no_hit_rows(SqliteDb &db);
// The info row.
Status add_info_to_info_table(SqliteDb &db, const PlotParams &params, const ContextParams &context,
                              const SQLParams &sql);
// Every row in ORDER's order with the totals. Stored plot_values that do not
// read back (plot_values.h, bounded by the document's rows) reach the result
// cleaned, and WARN gets kPlotValuesSkipped once.
Result<PlotSearchResult> get_results(SqliteDb &db, const OrderParams &order,
                                     const std::function<void(const QString &)> &warn = {});

// The number of corpus rows (blank rows included) of every document.
Result<QHash<int64_t, int64_t>> docRowCounts(SqliteDb &db);

// The file name's last path component.
QString plotFileName(const QString &docFileName);

} // namespace lexmera
