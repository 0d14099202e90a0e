// The records a KWIC run reads and emits: KwicParams (the main search record
// with the KWIC fields), the display rows and the result record, and the run
// context shared by the engine functions (connection, stop flag, report
// sinks). The tab fills the records; the engine functions and SearcherKwic
// (searcher_kwic.h) read them.
#pragma once

#include "corpus/store/sqlite_db.h"
#include "search/params.h"
#include "search/regexp_function.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace lexmera {

inline constexpr char kSortStyleValue[] = "value";
inline constexpr char kSortStyleFreq[] = "freq";
inline constexpr char kSortOptionNoSort[] = "No sort";

struct KwicParams : Params
{
    QString sort_1 = QStringLiteral("R1"); // a slot (L5..L1, R0..R5), doc_id, doc_token_id,
    QString sort_2 = QStringLiteral("R2"); // doc_file_name; anything else stores NULL
    QString sort_3 = QStringLiteral("R3");
    QString sort_style = QString::fromLatin1(kSortStyleValue); // "value" or "freq"
    QString sort_option = QStringLiteral("Sort to right");     // "No sort" turns sorting off
    bool hide_search_query = false;
    int span_size = 5;    // context slots on each side
    int results_set = -1; // -1: every hit; else the random set size
    QString list_type = QStringLiteral("type");
    int page_size = -1; // -1: every hit at once
    int page_start = 1; // 1-based
    bool debug_query_plan = false;
    // Copy of Global.General.useQueryAST taken when the run starts.
    bool use_query_ast = true;
    // Seeds the true random draws (Full Regex matches, collocate view); 0 draws
    // a new set on every run.
    uint64_t random_seed = 0;
    // Milliseconds that the run's REGEXP calls may spend together (see
    // regexp_function.h); the run uses the fixed bound, tests a small one.
    int64_t regex_budget_ms = int64_t(kRegexBudgetSeconds) * 1000;
    // Whether a search may be filled in memory where it can
    // (kwic_memory_fill.h); tests turn it off to compare with the SQL fill.
    bool memory_fill = true;
    // The id of the search whose result this record reads or writes
    // (newKwicRunId, kwic_tables.h): a search stores its result under it (a
    // new one when 0), and a page fetch reads only the result stored under it
    // (whatever result is stored when 0).
    int64_t run_id = 0;

    bool sorts() const { return sort_option != QLatin1String(kSortOptionNoSort); }
    bool sortsByFrequency() const { return sorts() && sort_style == QLatin1String(kSortStyleFreq); }
};

// Display rows: named columns shared by all rows, values by position.
struct KwicRows
{
    QStringList columns;
    QVector<QVariantList> rows;

    int columnIndex(const QString &name) const { return columns.indexOf(name); }
    QVariant value(int row, const QString &name) const
    {
        const int c = columnIndex(name);
        return c < 0 ? QVariant() : rows.at(row).value(c);
    }
    int size() const { return rows.size(); }
};

// The one value of signalResult. A Full Regex search and a collocate view
// carry hit_count and rows only (has_page_fields false).
struct KwicSearchResult
{
    // The run id under which the rows' result is stored: a search's own (also
    // when its first page goes out before its hits are stored, which may then
    // fail); for a page fetch the stored result's, 0 when none is stored. A
    // fetch whose stored result is not the one asked for reads no rows.
    int64_t run_id = 0;
    int64_t hit_count = 0;
    KwicRows rows;
    bool has_page_fields = false;
    bool server_paged = false;
    int page_start = 1;
    int page_size = -1;
};

// Set by the owner's thread, read by the run: requestStop() raises the flag
// and interrupts the statement running on the attached connection.
class KwicStopFlag
{
public:
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }
    // The run's thread attaches its connection while it is open.
    void attach(SqliteDb *db);
    void detach() { attach(nullptr); }

private:
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    SqliteDb *m_db = nullptr;
};

// Where a run reports; any sink may be empty. Called on the run's thread.
struct KwicRunSinks
{
    std::function<void(const QString &)> status;
    std::function<void(const QString &)> warning;
    std::function<void(const QString &, double)> time;
    std::function<void(int)> progress;
    std::function<void(const KwicSearchResult &)> result;
    // The number of hits of a search, as soon as it is known: before the
    // result itself, which still has its page to read.
    std::function<void(int64_t)> hitCount;
    // A search's (or a collocate view's, run id 0) result is stored under
    // this run id: its writes have been committed.
    std::function<void(int64_t)> stored;
};

// What every engine step gets: the run's open connection, its sinks and its
// stop flag (may be null).
struct KwicRunContext
{
    SqliteDb &db;
    const KwicRunSinks &sinks;
    KwicStopFlag *stop = nullptr;
    bool debugQueryPlan = false;
    // The steps leave their writes in one transaction that the run commits at
    // its end (commitStep() does nothing): pages that the run itself wrote
    // are then never journaled twice.
    bool holdCommits = false;

    void status(const QString &text) const
    {
        if (sinks.status)
            sinks.status(text);
    }
    void warning(const QString &text) const
    {
        if (sinks.warning)
            sinks.warning(text);
    }
    void time(const QString &label, double seconds) const
    {
        if (sinks.time)
            sinks.time(label, seconds);
    }
    bool stopped() const { return stop && stop->stopRequested(); }
    void hitCount(int64_t count) const
    {
        if (sinks.hitCount)
            sinks.hitCount(count);
    }
    // Sends the result before the run has finished writing what later pages
    // read (a search delivers its first page as soon as it is known); the run
    // then sends no second result. A copy is kept as the run's result.
    void deliver(const KwicSearchResult &result) const
    {
        delivered = result;
        if (sinks.result)
            sinks.result(result);
    }
    mutable std::optional<KwicSearchResult> delivered = std::nullopt;
};

// The message of a run that was stopped; runs that end with it warn nothing.
extern const char *const kKwicRunStopped; // "KWIC run stopped."
// What a search whose first page is out says when its hits could not be
// stored, and what its tab says to a page asked of it.
extern const char *const kKwicHitsNotStored; // "The hits of this search could not be stored, ..."
// What the tab says to a page asked of a search whose stored hits another
// search of the corpus (in another tab or window) has replaced since.
extern const char *const kKwicHitsReplaced; // "The hits of this search were replaced by ..."
bool isStopError(const Error &error);

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::KwicSearchResult)
