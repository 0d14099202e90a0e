// The Plot worker's tables; see plot_tables.h.
#include "tools/plot/engine/plot_tables.h"

#include "base/json_writer.h"
#include "corpus/store/sqlite_db.h"
#include "tools/plot/engine/plot_stats.h"

#include <QHash>

#include <algorithm>

namespace lexmera {

namespace {

// Each entry ties a sort_by name to a fixed column and that column's default direction.
struct SortOption
{
    const char *name;
    const char *column;
    // This is the direction before inversion: counts and measures list the largest first, while id
    // and path list in ascending order.
    bool descending;
};

// The closed list of orders; nothing else ever reaches ORDER BY.
const SortOption kSortOptions[] = {
    {"DocID", "doc_id", false},           {"DocPath", "path", false},
    {"DocTokens", "token_count", true},   {"Frequency", "freq", true},
    {"NormFrequency", "norm_freq", true}, {"Dispersion", "dispersion", true},
};

// Takes the connection's current message, so it is called right after the step that failed.
Error dbError(SqliteDb &db, const QString &what)
{
    return makeError(what, db.errorMessage());
}

} // namespace

int64_t plotSetSize(const QString &results_set)
{
    bool ok = false;
    // Spaces around the number are allowed, so " 200 " gives 200 and "All hits" gives -1. A signed
    // text such as "-5" is read as written.
    const qlonglong n = results_set.trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

QString plotFileName(const QString &docFileName)
{
    // The cut comes after whichever separator is later, so "a/b\\c.txt" gives "c.txt". With no
    // separator, both searches return -1, and mid(0) returns the whole name.
    const int cut = std::max(docFileName.lastIndexOf(QLatin1Char('/')),
                             docFileName.lastIndexOf(QLatin1Char('\\')));
    return docFileName.mid(cut + 1);
}

Result<bool> check_for_existing_table(SqliteDb &db)
{
    // A missing table makes the answer false rather than an error.
    if (!db.tableExists(QStringLiteral("plots")) || !db.tableExists(QStringLiteral("plots_info")))
        return false;
    Result<QVariant> column = db.scalar(
        QStringLiteral("SELECT 1 FROM pragma_table_info('plots_info') WHERE name = 'show_all'"));
    if (!column)
        return column.error();
    return !column->isNull();
}

Status create_tables(SqliteDb &db)
{
    // Both tables are dropped first, so each new run starts empty. plots has no key, and rows are
    // told apart only by rowid, which the readers use as stored order. plots_info has 22 columns,
    // in the same order as the values add_info_to_info_table binds without a column list.
    return db.exec(QStringLiteral(
        "DROP TABLE IF EXISTS plots; DROP TABLE IF EXISTS plots_info; "
        "CREATE TABLE plots (doc_id INTEGER, path TEXT, token_count INTEGER, freq INTEGER, "
        "norm_freq FLOAT, dispersion FLOAT, plot_values TEXT); "
        "CREATE TABLE plots_info (search_query TEXT, search_with_words INTEGER NOT NULL, "
        "search_with_case INTEGER NOT NULL, search_with_regex INTEGER NOT NULL, "
        "norm_freq_scaler INTEGER NOT NULL, float_precision INTEGER NOT NULL, "
        "results_set INTEGER NOT NULL, overlay INTEGER NOT NULL, show_all INTEGER NOT NULL, "
        "bin_size INTEGER NOT NULL, disp_measure TEXT NOT NULL, use_context INTEGER NOT NULL, "
        "use_sql INTEGER NOT NULL, context_search_query TEXT, context_search_with_words INTEGER, "
        "context_search_with_case INTEGER, context_search_with_regex INTEGER, "
        "context_span_left INTEGER, context_span_right INTEGER, context_not_in_context INTEGER, "
        "context_or_condition INTEGER, search_sql_query TEXT)"));
}

Status insert_into_table(SqliteDb &db, const QVector<PlotDocHits> &docs, const PlotParams &params)
{
    Result<Statement> insert =
        db.prepare(QStringLiteral("INSERT INTO plots (doc_id, path, token_count, freq, norm_freq, "
                                  "dispersion, plot_values) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    if (!insert)
        return insert.error();
    std::vector<int64_t> starts;
    for (const PlotDocHits &doc : docs) {
        // The stored entry and the start positions both come from this sorted copy, so the stored
        // text lists the ranges in ascending order.
        QVector<PlotRange> ranges = doc.ranges;
        std::sort(ranges.begin(), ranges.end());
        // With freq -1, the frequency is the number of ranges: three ranges give freq 3.
        const int64_t freq = doc.freq >= 0 ? doc.freq : ranges.size();
        starts.clear();
        for (const PlotRange &r : ranges)
            starts.push_back(r.start);
        // A document of 0 tokens (blank rows only) has no rate and no bins.
        double normFreq = 0;
        double dispersion = 0;
        if (doc.token_count > 0) {
            // For example, freq 5 with scaler 1000000 over 2000 tokens gives 2500, which is then
            // rounded to float_precision decimals.
            normFreq = roundHalfEven(double(freq) * double(params.norm_freq_scaler) /
                                         double(doc.token_count),
                                     params.float_precision);
            // plot_stats has already rounded D, SD and V to three decimals, so with a precision
            // above 3 this second rounding adds no digits.
            dispersion = roundHalfEven(
                plot_stats(doc.token_count, starts, params.bin_size, params.disp_measure),
                params.float_precision);
        }
        // reset() lets the single prepared statement be bound again for each document.
        insert->reset();
        insert->bind(1, doc.doc_id)
            .bind(2, plotFileName(doc.doc_file_name))
            .bind(3, doc.token_count)
            .bind(4, freq)
            .bind(5, normFreq)
            .bind(6, dispersion)
            .bind(7, formatPlotEntry(params.color, ranges));
        // The first failing row ends the call; rows written before it stay in the table.
        if (!insert->run())
            return dbError(db, QStringLiteral("The plot rows could not be written."));
    }
    return Status::success();
}

Status update_current_table(SqliteDb &db, const QVector<PlotDocHits> &docs, const QString &color,
                            const std::function<void(const QString &)> &warn)
{
    // One row per document in practice; the first row of a document is the
    // one that takes the entry.
    QHash<int64_t, QPair<int64_t, QString>> rows; // doc_id -> (rowid, plot_values)
    {
        // Reading in rowid order makes the first row of each document the one kept in rows.
        Result<Statement> read = db.prepare(
            QStringLiteral("SELECT rowid, doc_id, plot_values FROM plots ORDER BY rowid"));
        if (!read)
            return read.error();
        Statement::Step step;
        while ((step = read->step()) == Statement::Step::Row) {
            const int64_t docId = read->int64(1);
            if (!rows.contains(docId))
                rows.insert(docId, {read->int64(0), read->text(2)});
        }
        if (step == Statement::Step::Error)
            return dbError(db, QStringLiteral("The earlier plot rows could not be read."));
    }
    Result<Statement> update =
        db.prepare(QStringLiteral("UPDATE plots SET plot_values = ? WHERE rowid = ?"));
    if (!update)
        return update.error();
    // Stored values are checked against each document's row count, the same bound the readers use.
    Result<QHash<int64_t, int64_t>> bounds = docRowCounts(db);
    if (!bounds)
        return bounds.error();
    bool warned = false;
    for (const PlotDocHits &doc : docs) {
        const auto it = rows.constFind(doc.doc_id);
        // A document with no row in plots is skipped; no row is added for it.
        if (it == rows.constEnd())
            continue;
        QVector<PlotRange> ranges = doc.ranges;
        std::sort(ranges.begin(), ranges.end());
        // The entry is built the same way as in insert_into_table, so matching the text finds an
        // identical colour and range set.
        const QString entry = formatPlotEntry(color, ranges);
        bool skipped = false;
        // Only what reads back is kept, so no foreign text travels on.
        const QString stored = cleanPlotValues(it->second, bounds->value(doc.doc_id, 0), &skipped);
        if (skipped && !warned && warn) {
            warn(QString::fromLatin1(kPlotValuesSkipped));
            warned = true;
        }
        QStringList entries;
        if (!stored.isEmpty())
            entries = stored.split(QLatin1Char(';'));
        // The row is written only when something changes. If the entry is already present and
        // nothing was cleaned, there is no write; if cleaning changed the text, the row is
        // rewritten even when the entry was there.
        if (entries.contains(entry) && !skipped)
            continue;
        // For example, stored "#aa0000:1-2" plus the new entry "#3773ff:5-6" becomes
        // "#aa0000:1-2;#3773ff:5-6". Running the same overlay twice does not add the entry twice.
        if (!entries.contains(entry))
            entries << entry;
        update->reset();
        update->bind(1, entries.join(QLatin1Char(';'))).bind(2, it->first);
        if (!update->run())
            return dbError(db, QStringLiteral("The plot rows could not be written."));
    }
    return Status::success();
}

Result<QHash<int64_t, int64_t>> docRowCounts(SqliteDb &db)
{
    QHash<int64_t, int64_t> counts;
    Result<Statement> read =
        db.prepare(QStringLiteral("SELECT doc_id, corpus_id_to - corpus_id_from + 1 FROM docs"));
    if (!read)
        return read.error();
    Statement::Step step;
    while ((step = read->step()) == Statement::Step::Row)
        counts.insert(read->int64(0), read->int64(1));
    if (step == Statement::Step::Error)
        return dbError(db, QStringLiteral("The documents could not be read."));
    return counts;
}

Status add_no_hit_rows(SqliteDb &db)
{
    // The NOT EXISTS check leaves documents that already have rows untouched, so a second call
    // adds nothing. New rows are added in doc_id order, after the rows with hits. Their path is
    // the full doc_file_name and is not cut by plotFileName.
    if (Status s = db.exec(QStringLiteral(
            "INSERT INTO plots (doc_id, path, token_count, freq, norm_freq, dispersion, "
            "plot_values) SELECT D.doc_id, D.doc_file_name, D.token_count, 0, 0, 0, '' "
            "FROM docs AS D WHERE NOT EXISTS (SELECT 1 FROM plots AS P WHERE P.doc_id = "
            "D.doc_id) ORDER BY D.doc_id"));
        !s)
        return s;
    return Status::success();
}

Status add_info_to_info_table(SqliteDb &db, const PlotParams &params, const ContextParams &context,
                              const SQLParams &sql)
{
    // The statement has no column list, so the values must follow the column order set in
    // create_tables exactly.
    Result<Statement> insert = db.prepare(QStringLiteral(
        "INSERT INTO plots_info VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?)"));
    if (!insert)
        return insert.error();
    // Every flag is stored as 1 or 0 so that it fits the INTEGER columns.
    const auto flag = [](bool on) { return on ? 1 : 0; };
    insert->bindAll({params.search_query,
                     flag(params.search_with_words),
                     flag(params.search_with_case),
                     flag(params.search_with_regex),
                     params.norm_freq_scaler,
                     params.float_precision,
                     qlonglong(plotSetSize(params.results_set)),
                     flag(params.overlay),
                     flag(params.show_all),
                     params.bin_size,
                     params.disp_measure,
                     flag(params.use_context),
                     flag(params.use_sql),
                     context.search_query,
                     flag(context.search_with_words),
                     flag(context.search_with_case),
                     flag(context.search_with_regex),
                     context.span_left,
                     context.span_right,
                     flag(context.not_in_context),
                     flag(context.or_condition),
                     toJsonString(sql.search_query)});
    if (!insert->run())
        return dbError(db, QStringLiteral("The info row could not be written."));
    return Status::success();
}

// Stored rows are read back in the chosen order. Each row's plot_values is cleaned against its
// document's row count, and the totals are added up along the way.
Result<PlotSearchResult> get_results(SqliteDb &db, const OrderParams &order,
                                     const std::function<void(const QString &)> &warn)
{
    Result<QHash<int64_t, int64_t>> bounds = docRowCounts(db);
    if (!bounds)
        return bounds.error();
    bool warned = false;
    QString orderBy = QStringLiteral("rowid");
    // Only a column name from kSortOptions can reach ORDER BY. An unknown sort_by leaves "rowid",
    // the stored order.
    for (const SortOption &option : kSortOptions) {
        if (order.sort_by != QLatin1String(option.name))
            continue;
        // invert_order flips the default direction: Frequency, which defaults to descending, gives
        // "freq ASC, rowid" when inverted.
        const bool descending = option.descending != order.invert_order;
        // Equal values keep the stored order in either direction.
        orderBy = QStringLiteral("%1 %2, rowid")
                      .arg(QLatin1String(option.column),
                           descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }
    Result<Statement> read =
        db.prepare(QStringLiteral("SELECT doc_id, path, token_count, freq, norm_freq, dispersion, "
                                  "plot_values FROM plots ORDER BY ") +
                   orderBy);
    if (!read)
        return read.error();
    PlotSearchResult result;
    Statement::Step step;
    while ((step = read->step()) == Statement::Step::Row) {
        PlotRow row;
        row.doc_id = read->int64(0);
        row.path = read->text(1);
        row.token_count = read->int64(2);
        row.freq = read->int64(3);
        row.norm_freq = read->real(4);
        row.dispersion = read->real(5);
        bool skipped = false;
        // Every row is cleaned separately, but the warning is sent only for the first row that
        // needed it.
        row.plot_values = cleanPlotValues(read->text(6), bounds->value(row.doc_id, 0), &skipped);
        if (skipped && !warned && warn) {
            warn(QString::fromLatin1(kPlotValuesSkipped));
            warned = true;
        }
        // The totals cover every row. No-hit rows have freq 0, so they add nothing to freq and are
        // not counted in files_with_hits.
        result.freq += row.freq;
        if (row.freq > 0)
            ++result.files_with_hits;
        result.rows << row;
    }
    // A failed read discards the rows already gathered and returns only the error.
    if (step == Statement::Step::Error)
        return dbError(db, QStringLiteral("The plot rows could not be read."));
    return result;
}

} // namespace lexmera
