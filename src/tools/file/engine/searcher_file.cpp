// The File View search worker; see searcher_file.h. Positions of a term are
// corpus rows by `id` (row i of a hit is R0.id + i, blank rows counted), each
// tied to the document of R0; the statement is written so that SQLite walks
// the document's rows first and looks each candidate up from there.
#include "tools/file/engine/searcher_file.h"

#include "search/full_regex_processor.h"
#include "search/query_parser_ast.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"
#include "tools/file/engine/file_rendering.h"

#include <algorithm>

namespace lexmera {

namespace {

// Runs one File View search over a single document. execute opens the corpus, reads the document's
// name and counts from docs, and collects hits through the query plans or through Full Regex. It
// then reads the document's rows and emits one FileSearchResult with every hit marked and none
// current. Each plan becomes one SELECT built by planStatement. A hit search that fails on an
// error that ends the run stores it in m_hitsFailure, which execute checks before reading rows.
// Other failures become warnings and leave the hit list empty, so the document still shows. Every
// exit of execute after beginRun passes through endRun.
const QString kTool = QStringLiteral("File View");
const QString kAction = QStringLiteral("show the file");
const QString kTimeLabel = QStringLiteral("Time taken (creating file view)");
const QString kTableUnloadable =
    QStringLiteral("The database file table cannot be loaded. See the error below:");
const QString kSelectError =
    QStringLiteral("Error selecting values from the database. Check that your search query is "
                   "valid.. See the error below:");
// A "+" component gets no column and no join, but later components keep their index. So with "a +
// b" the hit holds two positions, R0 and R2, with a gap between them.
const QString kAnyToken = QStringLiteral("+");

Error dbError(SqliteDb &db, const QString &message)
{
    return makeError(message, db.errorMessage());
}

QString withDetail(const QString &prefix, const Error &error)
{
    // The detail is preferred; the message is used only when the detail is empty.
    return prefix + QStringLiteral("\n\n") +
           (error.detail.isEmpty() ? error.message : error.detail);
}

QString lastPathComponent(const QString &path)
{
    // The larger index of either separator handles both '/' and '\\' paths. With none found, -1 +
    // 1 = 0 and the whole text is kept: "C:\\a/b.txt" gives "b.txt".
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf('\\'));
    return path.mid(slash + 1);
}

// One statement of PLAN: the selected positions of each hit in term order.
struct PlanStatement
{
    QString sql;
    QVariantList values;
};

PlanStatement planStatement(const QueryPlan &plan, qint64 docId, const SqlFragments &meta,
                            const std::optional<ContextCondition> &context)
{
    QStringList select;
    QStringList joins;
    for (int i = 0; i < plan.query_components.size(); ++i) {
        if (plan.query_components[i] == kAnyToken)
            continue;
        const QString r = QStringLiteral("R%1").arg(i);
        select << r + QStringLiteral(".doc_token_id");
        // CROSS JOIN keeps this order: the document's rows drive, each
        // candidate is checked from the lexicon before the next row is joined.
        // So R0 is always read first, and each later row is found from it by
        // the first form of the position join alone: written one way round
        // only, the statement would be planned the same and cost no more.
        if (i > 0)
            joins << QStringLiteral("CROSS JOIN corpus AS %1 ON ").arg(r) +
                         position_join_condition(r, i, QStringLiteral("R0"),
                                                 PositionRows::CorpusRows);
        // Every kept component, R0 included, gets its own lexicon alias LEXi, numbered by the
        // component index and matched on type_id.
        joins << QStringLiteral("CROSS JOIN lexicon AS LEX%1 ON LEX%1.type_id = %2.type_id")
                     .arg(i)
                     .arg(r);
    }
    // The filter joins come after the term joins, so they can refer to R0.
    joins += meta.joins;

    PlanStatement out;
    // The values are appended in the order their conditions appear: plan values, the document id,
    // filter values, then context values. The ? marks are filled by position.
    QStringList conditions = plan.sql_where_elements;
    for (const QString &v : plan.sql_bind_values)
        out.values << v;
    conditions << QStringLiteral("R0.doc_id = ?");
    out.values << docId;
    conditions += meta.conditions;
    for (const QString &v : meta.bind_values)
        out.values << v;
    if (context) {
        conditions << context->sql;
        for (const QString &v : context->bind_values)
            out.values << v;
    }
    // ORDER BY R0.id gives each plan's hits in document order.
    out.sql = QStringLiteral("SELECT %1 FROM corpus AS R0 %2 WHERE %3 ORDER BY R0.id")
                  .arg(select.join(QStringLiteral(", ")), joins.join(QLatin1Char(' ')),
                       conditions.join(QStringLiteral(" AND ")));
    return out;
}

} // namespace

QString fileRowsReadWarning(const Error &error)
{
    return withDetail(QStringLiteral("Error selecting data from the database table. Check that the "
                                     "database is correct. See the error below:"),
                      error);
}

Result<QVector<FileRow>> readFileRows(SqliteDb &db, qint64 docId)
{
    // A document without rows gives an empty list, not an error.
    auto stmt = db.prepare(
        QStringLiteral("SELECT doc_token_id, type, type_ws, pos, headword FROM corpus WHERE "
                       "doc_id = ? ORDER BY doc_token_id"));
    if (!stmt)
        return stmt.error();
    // SQLite parameters are numbered from 1.
    stmt->bind(1, int64_t(docId));
    QVector<FileRow> rows;
    for (;;) {
        // The loop leaves only on Done or Error; each Row step adds one FileRow.
        const Statement::Step step = stmt->step();
        if (step == Statement::Step::Done)
            return rows;
        if (step == Statement::Step::Error)
            return dbError(db, QStringLiteral("The document's rows could not be read."));
        rows.push_back(
            {stmt->int64(0), stmt->text(1), stmt->text(2), stmt->text(3), stmt->text(4)});
    }
}

SearcherFile::SearcherFile(FileParams params, std::optional<ContextParams> context,
                           std::optional<SQLParams> sql)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql))
{
    // The type must be registered before a result can cross threads through a queued signal.
    qRegisterMetaType<FileSearchResult>();
}

void SearcherFile::execute()
{
    beginRun();
    emit signalStatus(QString());
    const Status opened =
        openConnection(m_params.corpus_path, m_params.search_with_case, true, false);
    if (!opened) {
        reportFailure(opened.error(), kTool, kAction, kTableUnloadable);
        endRun(kTimeLabel);
        return;
    }

    FileSearchResult result;
    {
        auto doc = db().prepare(QStringLiteral(
            "SELECT doc_file_name, type_count, token_count FROM docs WHERE doc_id = ?"));
        if (!doc) {
            reportFailure(doc.error(), kTool, kAction, kTableUnloadable);
            endRun(kTimeLabel);
            return;
        }
        doc->bind(1, int64_t(m_params.doc_id));
        // An error while stepping is a failure. No docs row for the id is only a warning, and no
        // result is emitted.
        const Statement::Step step = doc->step();
        if (step == Statement::Step::Error) {
            reportFailure(makeError(db().errorMessage()), kTool, kAction, kTableUnloadable);
            endRun(kTimeLabel);
            return;
        }
        if (step == Statement::Step::Done) {
            emit signalWarning(QStringLiteral("The database file cannot be read"));
            endRun(kTimeLabel);
            return;
        }
        result.doc_file_name = lastPathComponent(doc->text(0));
        result.doc_type_count = doc->int64(1);
        result.doc_token_count = doc->int64(2);
    }

    // On failure the hit list is empty. hit_count is set first, but the result is dropped when
    // m_hitsFailure is set.
    result.hit_ids =
        m_params.search_with_full_regex ? get_hits_in_file_full_regex() : get_hits_in_file();
    result.hit_count = result.hit_ids.size();
    if (m_hitsFailure) {
        reportFailure(*m_hitsFailure, kTool, kAction, kTableUnloadable);
        endRun(kTimeLabel);
        return;
    }

    Result<QVector<FileRow>> rows = readFileRows(db(), m_params.doc_id);
    if (!rows) {
        // Errors that end the worker run are reported as failures. Others become a warning, unless
        // a stop was requested, in which case the stopped run stays silent.
        if (endsWorkerRun(rows.error()))
            reportFailure(rows.error(), kTool, kAction, kTableUnloadable);
        else if (!stopRequested())
            emit signalWarning(fileRowsReadWarning(rows.error()));
        endRun(kTimeLabel);
        return;
    }
    result.cached_file_rows = std::move(*rows);
    // No hit is current in the first picture, so every hit row gets the plain hit style.
    result.file_contents = renderFileRows(result.cached_file_rows, result.hit_ids, std::nullopt,
                                          m_params.color, m_params.list_type);
    emit signalResult(result);
    endRun(kTimeLabel);
}

QVector<FileHit> SearcherFile::get_hits_in_file()
{
    // An empty or blank query gives no hits, but execute still shows the document.
    if (m_params.search_query.trimmed().isEmpty())
        return {};
    // The planner's status and warning messages go out as this worker's signals.
    FallbackReporter reporter;
    reporter.status = [this](const QString &s) { emit signalStatus(s); };
    reporter.warning = [this](const QString &w) { emit signalWarning(w); };
    const Result<QVector<QueryPlan>> plans =
        get_main_query_plans(m_params, m_params.use_query_ast, reporter);
    if (!plans) {
        // A query without any term gives no plan and no hits.
        if (plans.error().message == QString::fromUtf8(queryparser::kNoSearchTerm))
            return {};
        emit signalWarning(plans.error().text());
        return {};
    }

    SqlFragments meta;
    // The SQL filter applies only when the flag is on and a record was passed; a jump passes none.
    if (m_params.use_sql && m_sql) {
        QueryProcessorASTProcessor facade{QueryRecord(*m_sql)};
        facade.set_fallback_reporter(this);
        // The filter is tied to R0, the first token of each hit.
        meta = facade.build_meta_filter_fragments(db(), QStringLiteral("R0"));
    }
    std::optional<ContextCondition> context;
    if (m_params.use_context && m_context) {
        QueryProcessorASTProcessor facade{QueryRecord(*m_context)};
        facade.set_fallback_reporter(this);
        Result<ContextCondition> condition =
            facade.build_context_filter_fragment(QStringLiteral("R0"));
        // An invalid context query gives a warning and no hits; the document still shows.
        if (!condition) {
            emit signalWarning(QStringLiteral("Invalid context query:\n\n") +
                               condition.error().text());
            return {};
        }
        context = *condition;
    }

    QVector<FileHit> hits;
    // The hits of all plans are appended one plan after another.
    for (const QueryPlan &plan : *plans) {
        const PlanStatement statement = planStatement(plan, m_params.doc_id, meta, context);
        auto stmt = db().prepare(statement.sql);
        if (!stmt) {
            if (endsWorkerRun(stmt.error()))
                m_hitsFailure = stmt.error();
            else
                emit signalWarning(withDetail(kSelectError, stmt.error()));
            return {};
        }
        stmt->bindAll(statement.values);
        // The column count equals the number of components that are not "+".
        const int width = stmt->columnCount();
        for (;;) {
            const Statement::Step step = stmt->step();
            if (step == Statement::Step::Done)
                break;
            if (step == Statement::Step::Error) {
                // One failing alternative voids the whole search: a partial
                // list would number the hits differently from the term.
                const Error error = dbError(db(), kSelectError);
                if (endsWorkerRun(error))
                    m_hitsFailure = error;
                else if (!stopRequested())
                    emit signalWarning(withDetail(kSelectError, error));
                return {};
            }
            FileHit hit;
            hit.reserve(width);
            for (int c = 0; c < width; ++c)
                hit << qint64(stmt->int64(c));
            hits << hit;
        }
    }
    return hits;
}

QVector<FileHit> SearcherFile::get_hits_in_file_full_regex()
{
    Result<FullRegexPattern> pattern =
        FullRegexProcessor::compile_pattern(m_params.search_query, m_params.search_with_case);
    if (!pattern) {
        emit signalWarning(pattern.error().text());
        return {};
    }
    FullRegexRunOptions options;
    options.docId = m_params.doc_id;
    const Result<FullRegexOutcome> outcome =
        FullRegexProcessor::collect_doc_full_regex_matches(db(), *pattern, options);
    if (!outcome) {
        if (endsWorkerRun(outcome.error()))
            m_hitsFailure = outcome.error();
        else
            emit signalWarning(outcome.error().text());
        return {};
    }
    // A non-empty text means the run did not complete, and no hits are kept.
    const QString failure = FullRegexProcessor::fileOutcomeWarning(*outcome);
    if (!failure.isEmpty()) {
        // Matches found before a time-out are dropped with it.
        emit signalWarning(failure);
        return {};
    }
    QVector<FileHit> hits;
    hits.reserve(outcome->matches.size());
    for (const FullRegexMatch &match : outcome->matches) {
        FileHit hit;
        // token_start and token_end are inclusive: a match from 4 to 6 gives the hit {4, 5, 6}.
        for (int64_t p = match.token_start; p <= match.token_end; ++p)
            hit << qint64(p);
        hits << hit;
    }
    return hits;
}

} // namespace lexmera
