// The search, page fetch and collocate view runs of the KWIC worker.
#include "tools/kwic/engine/kwic_run.h"

#include "corpus/store/connection.h"
#include "search/regexp_function.h"
#include "tools/kwic/engine/kwic_hit_query.h"
#include "tools/kwic/engine/kwic_memory_fill.h"
#include "tools/kwic/engine/kwic_other_fills.h"
#include "tools/kwic/engine/kwic_results.h"
#include "tools/kwic/engine/kwic_sort.h"
#include "tools/kwic/engine/kwic_tables.h"

#include <QElapsedTimer>

#include <sqlite3.h>

namespace lexmera {

namespace {

constexpr int kSortHelperThreads = 4;

double secondsOf(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e9;
}

// Opens the run's connection, attaches it to the stop flag for its lifetime,
// runs BODY, reports an error that ends the run, and always ends with
// progress 100. BODY may deliver its result early (KwicRunContext::deliver)
// and go on writing; a run that was stopped is rolled back, so the last result
// stays as it was. A run that DROPS_TABLES then gives the pages they held back
// to the file system. A run that STORES a result (a run id, 0 for a collocate
// view) says so through sinks.stored once it is committed.
//
// The run's waits for locks are one BusyWaitRun, which the memory fill's
// reader threads join: once one has waited out the busy timeout no later
// statement of the run (the rest of the search, the clean-up after it) waits
// again; the user waits one timeout, not one per statement. The warnings of
// a failure are sent once the connection is closed, so that a busy message
// states all the run's waits, those of its last statements included.
template <typename Body>
std::optional<KwicSearchResult>
withConnection(const QString &path, const KwicRunSinks &sinks, KwicStopFlag *stop, bool debugPlans,
               bool holdCommits, bool dropsTables, std::optional<int64_t> stores, Body body)
{
    auto warn = [&sinks](const QString &text) {
        if (!text.isEmpty() && sinks.warning)
            sinks.warning(text);
    };
    std::optional<KwicSearchResult> result;
    const BusyWaitRun waits;        // no wait before this run counts for it
    std::optional<Error> failure;   // the run ended without a result
    std::optional<Error> notStored; // the first page is out, but its hits are not stored
    if (stop && stop->stopRequested()) {
        // Stopped before it began: nothing to do.
    } else if (auto db = connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS)) {
        // Dropping the previous result must not zero every page it held (the
        // library's default here): old hits are derived from the corpus that
        // stays in the file, so the fast mode suffices.
        db->exec(QStringLiteral("PRAGMA secure_delete = FAST"));
        // Sorts of a large result (the scores' read, the order index) may
        // hand parts of their work to helper threads.
        db->exec(QStringLiteral("PRAGMA threads = %1").arg(kSortHelperThreads));
        if (stop)
            stop->attach(&*db);
        KwicRunContext ctx{*db, sinks, stop, debugPlans, holdCommits, std::nullopt};
        Result<KwicSearchResult> r = body(ctx);
        if (stop)
            stop->detach();
        const bool stopped = stop && stop->stopRequested();
        if (stopped) {
            if (!sqlite3_get_autocommit(db->handle()))
                db->exec(QStringLiteral("ROLLBACK"));
        } else {
            Status committed = r || !ctx.delivered ? kwic::commitIfOpen(*db) : r.error();
            if (r && !committed)
                r = committed.error();
            if (r && stores && sinks.stored)
                sinks.stored(*stores);
            if (!committed && ctx.delivered) {
                // The first page is out but its hits could not be stored
                // whole: none of them is kept, which the warning says with
                // what it means for the later pages.
                if (!sqlite3_get_autocommit(db->handle()))
                    db->exec(QStringLiteral("ROLLBACK"));
                notStored = committed.error();
                // Nor is the last result kept, which the tab no longer shows.
                // Should it stay (the corpus busy or its disk full once
                // more), its run id keeps it from being read as this search's
                // pages.
                db->exec(QStringLiteral("BEGIN IMMEDIATE; DROP TABLE IF EXISTS kwic; DROP TABLE "
                                        "IF EXISTS kwic_info; COMMIT"));
                if (!sqlite3_get_autocommit(db->handle()))
                    db->exec(QStringLiteral("ROLLBACK"));
            }
        }
        if (ctx.delivered) {
            // The first page is out; a failure after it is told below.
            result = std::move(*ctx.delivered);
        } else if (r) {
            result = std::move(*r);
            if (sinks.result)
                sinks.result(*result);
        } else if (!stopped) {
            failure = r.error();
        }
        // What the drops freed goes back to the file system once the result is
        // out; a stop leaves it to the next run.
        if (dropsTables && !(stop && stop->stopRequested())) {
            if (stop)
                stop->attach(&*db);
            QElapsedTimer freeing;
            freeing.start();
            const Result<int64_t> freed = freeDroppedPages(*db);
            if (freed && *freed > 0 && sinks.time)
                sinks.time(QStringLiteral("Time taken (freeing dropped pages):"),
                           secondsOf(freeing));
            if (stop)
                stop->detach();
        }
        db->close();
    } else {
        failure = db.error();
    }
    if (notStored) {
        const QString why = kwic::fatalWarningText(*notStored, waits);
        warn(QString::fromLatin1(kKwicHitsNotStored) +
             (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why));
    }
    if (failure)
        warn(kwic::fatalWarningText(*failure, waits));
    if (sinks.progress)
        sinks.progress(100);
    return result;
}

// Fails when the run was stopped, so that it ends without a result.
Status checkStop(const KwicRunContext &ctx)
{
    if (ctx.stopped())
        return makeError(QString::fromLatin1(kKwicRunStopped));
    return Status::success();
}

// Stores the staged hits in kwic in their read order (scored first when the
// run sorts by frequency) and, for the frequency order, creates its index.
// Gives the seconds of the copy.
Result<double> storeHits(const KwicRunContext &ctx, const KwicParams &params, bool statuses)
{
    auto copied = kwic::storeStagedHits(ctx, params, statuses);
    if (!copied)
        return copied;
    Status s = checkStop(ctx);
    if (s && params.sortsByFrequency())
        s = kwic::ensureOrderIndex(ctx, kwic::get_sort_values(params));
    if (!s)
        return s.error();
    return copied;
}

// The page of a search that the result carries: rows from OFFSET, PAGE_SIZE
// of them, with the paging fields.
KwicSearchResult pageResult(KwicRows rows, int64_t hitCount, const KwicParams &params)
{
    KwicSearchResult result;
    result.run_id = params.run_id;
    result.rows = std::move(rows);
    result.hit_count = hitCount;
    result.has_page_fields = true;
    result.server_paged = params.page_size > 0;
    result.page_start = params.page_start;
    result.page_size = params.page_size;
    return result;
}

// A search whose hits the memory fill holds: they are ordered, a paged
// search's first page is read from a table of its own rows and delivered at
// once, and only then is the last result dropped and are `kwic`, its order
// index and `kwic_info` written.
// Statuses and times as storeHits and the SQL route send them.
Result<KwicSearchResult> storeFromMemory(const KwicRunContext &ctx, const KwicParams &params,
                                         const ContextParams &context, const SQLParams &sql,
                                         kwic::KwicMemoryHits &hits)
{
    hits.order(ctx, params);
    Status s = checkStop(ctx);
    if (!s)
        return s.error();
    const int64_t offset = std::max(0, params.page_start - 1);
    std::optional<KwicSearchResult> result;
    if (params.page_size > 0) {
        ctx.status(QStringLiteral("Step 4/4: Fetching rows and sending to viewer"));
        QElapsedTimer fetch;
        fetch.start();
        const QString page = QStringLiteral("temp.kwic_first_page");
        s = kwic::execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(page));
        if (s)
            s = kwic::execSql(ctx.db, QString::fromLatin1(kwic::kKwicDdl)
                                          .replace(QStringLiteral("CREATE TABLE kwic "),
                                                   QStringLiteral("CREATE TEMP TABLE "
                                                                  "kwic_first_page ")));
        if (s)
            s = hits.insertRows(ctx.db, page, offset, offset + params.page_size);
        Result<KwicRows> rows = s ? kwic::readKwicRows(ctx.db, kwic::readShapeOf(params), offset,
                                                       params.page_size, page)
                                  : Result<KwicRows>(s.error());
        kwic::execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(page));
        if (!rows) {
            // As a failed read of `kwic`: the warning, and no rows.
            Status handled = kwic::stepError(
                ctx,
                QStringLiteral("Error creating the database entries. Check that your search "
                               "query is valid. The error is shown below:"),
                rows.error());
            if (!handled)
                return handled.error();
            rows = KwicRows();
        }
        result = pageResult(std::move(*rows), hits.size(), params);
        ctx.time(QStringLiteral("Time taken (Step 4a: fetch rows):"), secondsOf(fetch));
        ctx.deliver(*result);
    }

    s = kwic::beginIfNeeded(ctx.db);
    if (s)
        s = kwic::create_tables(ctx);
    if (s)
        s = checkStop(ctx);
    if (s) {
        QElapsedTimer insert;
        insert.start();
        s = hits.insertRows(ctx.db, QStringLiteral("kwic"), 0, hits.size());
        if (!s && ctx.delivered)
            // The first page is out: a partial `kwic` must not stand for it.
            s = makeError(QStringLiteral("Error inserting KWIC rows. The error is shown below:\n") +
                          (s.error().detail.isEmpty() ? s.error().message : s.error().detail));
        else if (!s)
            s = kwic::stepError(
                ctx, QStringLiteral("Error inserting KWIC rows. The error is shown below:"),
                s.error());
        else
            ctx.time(QStringLiteral("Time taken (kwic insert loop):"), secondsOf(insert));
    }
    if (s)
        s = checkStop(ctx);
    if (s && params.sortsByFrequency())
        s = kwic::ensureOrderIndex(ctx, kwic::get_sort_values(params));
    if (s)
        s = kwic::add_info_to_info_table(ctx, params, context, sql);
    if (s)
        s = checkStop(ctx);
    if (!s)
        return s.error();
    if (result)
        return *result;

    ctx.status(QStringLiteral("Step 4/4: Fetching rows and sending to viewer"));
    QElapsedTimer fetch;
    fetch.start();
    auto rows = kwic::get_results(ctx, params);
    if (!rows)
        return rows.error();
    const int64_t count = rows->size();
    KwicSearchResult all = pageResult(std::move(*rows), count, params);
    ctx.time(QStringLiteral("Time taken (Step 4a: fetch rows):"), secondsOf(fetch));
    return all;
}

} // namespace

std::optional<KwicSearchResult> runKwicSearch(const KwicParams &asked, const ContextParams &context,
                                              const SQLParams &sql, const KwicRunSinks &sinks,
                                              KwicStopFlag *stop)
{
    KwicParams params = asked;
    if (params.run_id == 0)
        params.run_id = kwic::newKwicRunId();
    QElapsedTimer total;
    total.start();
    if (sinks.progress)
        sinks.progress(-1);
    auto result = withConnection(
        params.corpus_path, sinks, stop, params.debug_query_plan, true, true, params.run_id,
        [&](const KwicRunContext &ctx) -> Result<KwicSearchResult> {
            RegexpOptions regexp;
            regexp.caseSensitive = params.search_with_case;
            regexp.budgetMs = params.regex_budget_ms;
            regexp.warningSink = [&ctx](const QString &w) { ctx.warning(w); };
            Status s = setupSearchConnection(ctx.db, regexp);
            if (s)
                s = kwic::ensure_search_indexes(ctx);
            if (!s)
                return s.error();

            // A query that cannot run is refused before the last result is
            // dropped.
            std::optional<QVector<kwic::KwicQueryPlan>> plans;
            if (!params.search_with_full_regex) {
                s = kwic::check_kwic_query(params, context);
                if (!s)
                    return s.error();
                ctx.status(QStringLiteral("Creating new KWIC tables"));
                ctx.status(QStringLiteral("Step 1/3: Inserting KWIC rows"));
                auto made = kwic::get_main_query_plans(ctx, params);
                if (!made)
                    return made.error();
                plans = std::move(*made);
                // Most searches are filled in memory, which reads only the
                // corpus until their first page is out.
                if (kwic::memoryFillMayServe(params)) {
                    auto memory = kwic::fillKwicInMemory(ctx, params, *plans);
                    if (!memory)
                        return memory.error();
                    if (*memory)
                        return storeFromMemory(ctx, params, context, sql, **memory);
                }
            } else {
                ctx.status(QStringLiteral("Step 1/3: Inserting KWIC rows"));
            }
            s = kwic::create_tables(ctx);
            if (s)
                s = kwic::createKwicStage(ctx);
            if (s)
                s = checkStop(ctx);
            if (s)
                s = params.search_with_full_regex
                        ? kwic::add_kwic_to_kwic_table_full_regex(ctx, params)
                        : kwic::add_kwic_to_kwic_table(ctx, params, context, sql, *plans);
            if (s)
                s = checkStop(ctx);
            if (s) {
                auto stored = storeHits(ctx, params, true);
                if (!stored)
                    s = stored.error();
                else if (!params.search_with_full_regex)
                    ctx.time(QStringLiteral("Time taken (kwic insert loop):"), *stored);
            }
            if (s)
                s = kwic::add_info_to_info_table(ctx, params, context, sql);
            if (s)
                s = checkStop(ctx);
            if (!s)
                return s.error();

            KwicSearchResult result;
            if (params.search_with_full_regex) {
                auto rows = kwic::get_results(ctx, params);
                if (!rows)
                    return rows.error();
                result.run_id = params.run_id;
                result.rows = std::move(*rows);
                result.hit_count = result.rows.size();
            } else {
                ctx.status(QStringLiteral("Step 4/4: Fetching rows and sending to viewer"));
                QElapsedTimer fetch;
                fetch.start();
                const int pageSize = params.page_size;
                const int pageStart = params.page_start;
                const int64_t offset = std::max(0, pageStart - 1);
                auto rows = pageSize > 0 ? kwic::get_results(ctx, params, offset, pageSize)
                                         : kwic::get_results(ctx, params);
                if (!rows)
                    return rows.error();
                const int64_t count =
                    pageSize > 0 ? kwic::get_total_hit_count(ctx.db) : rows->size();
                result = pageResult(std::move(*rows), count, params);
                ctx.time(QStringLiteral("Time taken (Step 4a: fetch rows):"), secondsOf(fetch));
            }
            return result;
        });
    if (result && sinks.time)
        sinks.time(QStringLiteral("Time taken (creating KWIC display):"), secondsOf(total));
    return result;
}

std::optional<KwicSearchResult> runKwicFetchPage(const KwicParams &params, int pageStart,
                                                 int pageSize, const KwicRunSinks &sinks,
                                                 KwicStopFlag *stop)
{
    QElapsedTimer total;
    total.start();
    if (sinks.progress)
        sinks.progress(-1);
    return withConnection(params.corpus_path, sinks, stop, false, false, false, std::nullopt,
                          [&](const KwicRunContext &ctx) -> Result<KwicSearchResult> {
                              Status s = kwic::ensure_search_indexes(ctx);
                              if (!s)
                                  return s.error();
                              // One read transaction: the stored result's id, its rows and its
                              // count come from one state of the file, which no search can
                              // replace meanwhile.
                              if (s = kwic::execSql(ctx.db, QStringLiteral("BEGIN")); !s)
                                  return s.error();
                              KwicSearchResult result;
                              result.has_page_fields = true;
                              result.server_paged = pageSize > 0;
                              result.page_start = pageStart;
                              result.page_size = pageSize;
                              auto stored = kwic::storedKwicRunId(ctx.db);
                              if (!stored)
                                  return stored.error();
                              result.run_id = *stored;
                              if (*stored == 0 || (params.run_id != 0 && *stored != params.run_id))
                                  return result; // not the result asked for: no rows of it
                              const int64_t offset = std::max(0, pageStart - 1);
                              auto rows = kwic::readKwicRows(ctx.db, kwic::readShapeOf(params),
                                                             offset, pageSize > 0 ? pageSize : -1);
                              if (!rows)
                                  return rows.error();
                              result.rows = std::move(*rows);
                              result.hit_count = kwic::get_total_hit_count(ctx.db);
                              ctx.time(QStringLiteral("Time taken (fetch page from KWIC):"),
                                       secondsOf(total));
                              return result;
                          });
}

std::optional<KwicSearchResult> runKwicCollocateView(const QString &collocate,
                                                     const QString &collocateIds,
                                                     const KwicParams &params,
                                                     const KwicRunSinks &sinks, KwicStopFlag *stop)
{
    Q_UNUSED(collocate); // one position whose component adds no condition
    QElapsedTimer total;
    total.start();
    if (sinks.progress)
        sinks.progress(-1);
    auto ids = kwic::parseCollocateIds(collocateIds);
    if (!ids) {
        if (sinks.warning)
            sinks.warning(ids.error().text());
        if (sinks.progress)
            sinks.progress(100);
        return std::nullopt;
    }
    auto result =
        withConnection(params.corpus_path, sinks, stop, false, false, true, int64_t(0),
                       [&](const KwicRunContext &ctx) -> Result<KwicSearchResult> {
                           Status s = kwic::create_tables(ctx);
                           if (s)
                               s = kwic::createKwicStage(ctx);
                           if (s)
                               s = kwic::add_collocate_results_to_kwic_table(ctx, params, *ids);
                           if (s)
                               s = checkStop(ctx);
                           if (s) {
                               auto stored = storeHits(ctx, params, false);
                               if (!stored)
                                   s = stored.error();
                           }
                           if (!s)
                               return s.error();
                           auto rows = kwic::get_results(ctx, params);
                           if (!rows)
                               return rows.error();
                           KwicSearchResult result;
                           result.rows = std::move(*rows);
                           result.hit_count = result.rows.size();
                           return result;
                       });
    if (result && sinks.time)
        sinks.time(QStringLiteral("Time taken (creating KWIC display):"), secondsOf(total));
    return result;
}

} // namespace lexmera
