// The kwic and kwic_info tables, the search and order indexes, the hit count
// and the checked read-back of kwic_info.
#include "tools/kwic/engine/kwic_tables.h"

#include "corpus/store/connection.h"
#include "search/regexp_function.h"
#include "search/worker_kit.h"
#include "tools/kwic/engine/kwic_sort.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <algorithm>

namespace lexmera {
namespace kwic {

// kwic_id is INTEGER PRIMARY KEY, so it is the rowid. The declared type BLOB gives the sort keys
// no affinity, so each key keeps the type it was bound with.
const char *const kKwicDdl = "CREATE TABLE kwic (kwic_id INTEGER PRIMARY KEY, doc_id INTEGER NOT "
                             "NULL, corpus_id INTEGER NOT NULL, doc_token_id INTEGER NOT NULL, "
                             "hit_size INTEGER NOT NULL, sort_key_1 BLOB, sort_key_2 BLOB, "
                             "sort_key_3 BLOB, S1 INTEGER, S2 INTEGER, S3 INTEGER)";

// The 22 columns are filled positionally by add_info_to_info_table, so their order must match its
// list of values.
const char *const kKwicInfoDdl =
    "CREATE TABLE kwic_info (search_query TEXT, search_with_words INTEGER, search_with_case "
    "INTEGER, search_with_regex INTEGER, list_type TEXT, sort_style TEXT, sort_option TEXT, "
    "hide_search_query INTEGER, span_size INTEGER, results_set INTEGER, use_context INTEGER, "
    "use_sql INTEGER, context_search_query TEXT, context_search_with_words INTEGER, "
    "context_search_with_case INTEGER, context_search_with_regex INTEGER, context_span_left "
    "INTEGER, context_span_right INTEGER, context_not_in_context INTEGER, context_or_condition "
    "INTEGER, search_sql_query TEXT, sort_values TEXT)";

namespace {

// Pairs of an index name and its statement; the name is looked up in sqlite_master before the
// statement runs.
const char *const kSearchIndexes[][2] = {
    {"docs_doc_id_index", "CREATE INDEX IF NOT EXISTS docs_doc_id_index ON docs (doc_id)"},
    {"corpus_type_id_id_index",
     "CREATE INDEX IF NOT EXISTS corpus_type_id_id_index ON corpus (type_id, id)"},
    {"corpus_doc_id_doc_lex_token_id_index",
     "CREATE INDEX IF NOT EXISTS corpus_doc_id_doc_lex_token_id_index ON corpus (doc_id, "
     "doc_lex_token_id)"},
};

// The text between the double quotes of a JSON string value.
QString jsonStringBody(const QString &text)
{
    // A one-element compact array serialises as ["..."]; mid(1, size-2) removes only the brackets.
    // The result is therefore the quoted, escaped JSON string: a"b yields "a\"b" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    const QString full = QString::fromUtf8(array); // ["..."]
    return full.mid(1, full.size() - 2);
}

} // namespace

Status commitIfOpen(SqliteDb &db)
{
    // A nonzero autocommit means no transaction is open, so there is nothing to commit.
    if (sqlite3_get_autocommit(db.handle()))
        return Status::success();
    return db.exec(QStringLiteral("COMMIT"));
}

void commitStep(const KwicRunContext &ctx)
{
    // The commit's status is dropped here; a failed commit is left to a later one.
    if (!ctx.holdCommits)
        commitIfOpen(ctx.db);
}

Status beginIfNeeded(SqliteDb &db)
{
    // An open transaction is reused, so the steps that follow join it rather than failing on a
    // nested BEGIN.
    if (!sqlite3_get_autocommit(db.handle()))
        return Status::success();
    if (db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return Status::success();
    return dbError(db);
}

QStringList get_col_names()
{
    return {QStringLiteral("doc_id"),       QStringLiteral("corpus_id"),
            QStringLiteral("doc_token_id"), QStringLiteral("hit_size"),
            QStringLiteral("sort_key_1"),   QStringLiteral("sort_key_2"),
            QStringLiteral("sort_key_3")};
}

Error dbError(SqliteDb &db, const QString &message)
{
    // Without MESSAGE, the connection's text serves as both message and detail.
    return makeError(message.isEmpty() ? db.errorMessage() : message, db.errorMessage());
}

Status execSql(SqliteDb &db, const QString &sql, const QVariantList &binds)
{
    auto stmt = db.prepare(sql);
    if (!stmt)
        return makeError(stmt.error().detail, stmt.error().detail);
    stmt->bindAll(binds);
    // The statement is stepped until done; any rows it returns are ignored.
    for (;;) {
        const auto step = stmt->step();
        if (step == Statement::Step::Done)
            return Status::success();
        if (step == Statement::Step::Error)
            return dbError(db);
    }
}

bool endsKwicRun(const Error &error)
{
    return endsWorkerRun(error) || error.detail.contains(QLatin1String("interrupted")) ||
           isRegexBudgetError(error.text());
}

Status stepError(const KwicRunContext &ctx, const QString &message, const Error &error)
{
    // Stop is checked first, so a stopped run reports kKwicRunStopped whatever error the
    // interruption caused.
    if (ctx.stopped())
        return makeError(QString::fromLatin1(kKwicRunStopped));
    if (endsKwicRun(error))
        return error;
    // The warning prefers the detailed database text to the short message.
    const QString text = error.detail.isEmpty() ? error.message : error.detail;
    ctx.warning(message + QLatin1Char('\n') + text);
    return Status::success();
}

QString fatalWarningText(const Error &error, const BusyWaitRun &run)
{
    // A stopped run gets no warning text.
    if (isStopError(error))
        return QString();
    if (const QString database = databaseFailureMessage(error, run, QStringLiteral("KWIC"));
        !database.isEmpty())
        return database;
    return error.detail.isEmpty() ? error.message : error.detail;
}

Status create_tables(const KwicRunContext &ctx)
{
    Status s = Status::success();
    // With held commits the drops and creates join the run's transaction. Otherwise any open
    // transaction is committed first, and each statement then commits by itself.
    if (ctx.holdCommits)
        s = beginIfNeeded(ctx.db);
    else
        commitIfOpen(ctx.db);
    if (!s)
        return s;
    for (const char *table :
         {"lexmera_retired_kwic", "lexmera_retired_kwic_info", "kwic", "kwic_info"}) {
        // The chain stops at the first failed drop. That error is returned as is, without
        // stepError, so it ends the run.
        if (s)
            s = execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    }
    if (!s)
        return s;
    const QString message = QStringLiteral(
        "Error creating a database table. Check that the database is correct. The error is "
        "shown below:");
    // A failed CREATE goes through stepError: unless the run stopped or the error ends runs, it
    // warns and the next table is still created.
    for (const char *ddl : {kKwicDdl, kKwicInfoDdl}) {
        s = execSql(ctx.db, QString::fromLatin1(ddl));
        if (!s) {
            Status handled = stepError(ctx, message, s.error());
            if (!handled)
                return handled;
        }
    }
    return Status::success();
}

Status add_info_to_info_table(const KwicRunContext &ctx, const KwicParams &p,
                              const ContextParams &c, const SQLParams &sql)
{
    // The order follows kKwicInfoDdl's columns, with bools stored as 1/0.
    const QVariantList values = {p.search_query,
                                 int(p.search_with_words),
                                 int(p.search_with_case),
                                 int(p.search_with_regex),
                                 p.list_type,
                                 p.sort_style,
                                 p.sort_option,
                                 int(p.hide_search_query),
                                 p.span_size,
                                 p.results_set,
                                 int(p.use_context),
                                 int(p.use_sql),
                                 c.search_query,
                                 int(c.search_with_words),
                                 int(c.search_with_case),
                                 int(c.search_with_regex),
                                 c.span_left,
                                 c.span_right,
                                 int(c.not_in_context),
                                 int(c.or_condition),
                                 jsonStringBody(sql.search_query),
                                 get_sort_values(p)};
    // There is one placeholder per value, 22 in all.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    Status s = execSql(
        ctx.db, QStringLiteral("INSERT INTO kwic_info VALUES (%1)").arg(marks.join(',')), values);
    // The row's rowid names the run whose result kwic holds (storedKwicRunId).
    if (s && p.run_id != 0)
        s = execSql(ctx.db, QStringLiteral("UPDATE kwic_info SET rowid = ?"),
                    {QVariant::fromValue<qlonglong>(p.run_id)});
    // The commit runs even after a failed insert, before the failure is reported.
    commitStep(ctx);
    if (!s)
        return stepError(ctx,
                         QStringLiteral("Error inserting data into the info database. Check that "
                                        "the database is correct. The error is shown below:"),
                         s.error());
    return Status::success();
}

Status ensure_search_indexes(const KwicRunContext &ctx)
{
    auto existing = [&](const char *name) -> Result<bool> {
        auto v = ctx.db.scalar(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
            {QString::fromLatin1(name)});
        if (!v)
            return v.error();
        return v->isValid();
    };
    bool created = false;
    for (const auto &index : kSearchIndexes) {
        auto has = existing(index[0]);
        // A failed lookup becomes the step's error and takes the same path as a failed CREATE.
        Status s = has ? Status::success() : Status(has.error());
        if (s && !*has) {
            s = execSql(ctx.db, QString::fromLatin1(index[1]));
            created = created || s.ok();
        }
        if (!s) {
            // A locked database skips this index and every one after it; the run goes on without
            // them.
            if (is_database_locked_error(s.error())) {
                // The run goes on; its wait here counts among the run's waits
                // that a later busy failure states.
                ctx.status(QStringLiteral(
                    "KWIC index setup skipped while another tool is writing to the corpus"));
                return Status::success();
            }
            return s;
        }
    }
    // The commit only runs when at least one index was created.
    if (created)
        commitIfOpen(ctx.db);
    return Status::success();
}

Status ensureOrderIndex(const KwicRunContext &ctx, const QString &sortValues)
{
    // The statement is CREATE INDEX IF NOT EXISTS, so an index already present costs nothing.
    const KwicOrderIndex index = orderIndexFor(sortValues);
    Status s = execSql(ctx.db, index.sql);
    commitStep(ctx);
    if (!s) {
        if (index.name == QLatin1String("kwic_freq_sort_idx"))
            return stepError(ctx, QStringLiteral("Could not create KWIC freq index.\n"), s.error());
        return stepError(ctx, QStringLiteral("Could not create the KWIC sort index.\n"), s.error());
    }
    return Status::success();
}

int64_t get_total_hit_count(SqliteDb &db)
{
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM kwic"));
    // A failed read counts as 0, just like an empty table.
    return v.ok() ? v->toLongLong() : 0;
}

int64_t newKwicRunId()
{
    // Shifting right by one keeps the value within 0..2^63-1, and the max makes it at least 2, so
    // a run id is never 0, the value that means no result.
    return int64_t(std::max<quint64>(2, QRandomGenerator::global()->generate64() >> 1));
}

Result<int64_t> storedKwicRunId(SqliteDb &db)
{
    auto tables = db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                           "'table' AND name IN ('kwic', 'kwic_info')"));
    if (!tables)
        return tables.error();
    // Unless both tables exist, no result counts as stored.
    if (tables->toInt() != 2)
        return int64_t(0);
    // The lowest rowid is taken; create_tables and add_info_to_info_table leave a single row.
    auto id = db.scalar(QStringLiteral("SELECT rowid FROM kwic_info ORDER BY rowid LIMIT 1"));
    if (!id)
        return id.error();
    return id->isValid() ? int64_t(id->toLongLong()) : int64_t(0);
}

Result<KwicInfoView> read_kwic_info(SqliteDb &db)
{
    auto stmt = db.prepare(QStringLiteral(
        "SELECT list_type, span_size, sort_style, sort_values FROM kwic_info LIMIT 1"));
    if (!stmt)
        return stmt.error();
    const auto step = stmt->step();
    if (step == Statement::Step::Error)
        return dbError(db);
    // Unlike storedKwicRunId, a missing row is an error here.
    if (step == Statement::Step::Done)
        return makeError(QStringLiteral("The KWIC parameter row is missing."));
    KwicInfoView view;
    view.list_type = acceptedListType(stmt->text(0));
    const QVariant span = stmt->value(1);
    bool ok = false;
    const int spanSize = span.toInt(&ok);
    // A span that is not an integer or lies outside 0..50 reads as 0; for example "abc" and 60
    // both give 0.
    view.span_size = ok && spanSize >= 0 && spanSize <= 50 ? spanSize : 0;
    const QString style = stmt->text(2);
    // Any style other than the frequency style is read as the value style.
    view.sort_style =
        style == QLatin1String(kSortStyleFreq) ? style : QString::fromLatin1(kSortStyleValue);
    view.sort_values = acceptedSortValues(stmt->text(3));
    return view;
}

} // namespace kwic
} // namespace lexmera
