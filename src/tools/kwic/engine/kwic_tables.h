// The KWIC result tables in the corpus database and the run's bookkeeping on
// them: `kwic` (one row per hit) and `kwic_info` (the search's parameters),
// the search-index check, the order index of the stored hits, the hit count,
// and the checked read-back of `kwic_info` for later readers (the data-table
// export). Also the rule that turns a step's database error into a warning or
// into the end of the run. All functions run on the thread that owns the
// connection.
//
// Invariants of `kwic`:
//  1. `kwic_id` numbers hits from 1 in insertion order.
//  2. `corpus_id` is corpus.id of the hit's first token (-1 for a Full Regex
//     hit without one); `doc_token_id` that token's position in its document.
//  3. `sort_key_1..3` keep the type they were stored with (no affinity).
//  4. `S1..S3` are NULL unless the run sorts by frequency.
#pragma once

#include "corpus/store/connection.h"
#include "tools/kwic/engine/kwic_params.h"

#include <QString>

namespace lexmera {
namespace kwic {

extern const char *const kKwicDdl;     // CREATE TABLE kwic (...)
extern const char *const kKwicInfoDdl; // CREATE TABLE kwic_info (...)

// The columns every fill writes, in order.
QStringList get_col_names();

// Drops the last kwic and kwic_info (with their indexes, and the tables
// lexmera_retired_kwic and lexmera_retired_kwic_info that a killed run may
// have left) and creates them anew,
// in the run's transaction: the new hits then reuse the pages of the old ones
// instead of growing the file. A creation that fails warns "Error creating a
// database table..." and the run goes on; a failed drop, or a damaged
// database, fails.
Status create_tables(const KwicRunContext &ctx);

// Writes the one parameter row (flags 1/0, search_sql_query as a JSON string
// value, sort_values the run's ORDER BY text) under the rowid PARAMS.run_id
// (when it is not 0), and commits. A failure warns "Error inserting data into
// the info database..." and the run goes on.
Status add_info_to_info_table(const KwicRunContext &ctx, const KwicParams &params,
                              const ContextParams &context, const SQLParams &sql);

// Creates the three search indexes that are missing (docs_doc_id_index,
// corpus_type_id_id_index, corpus_doc_id_doc_lex_token_id_index). A locked
// database gives the status "KWIC index setup skipped while another tool is
// writing to the corpus" and success; other errors fail.
Status ensure_search_indexes(const KwicRunContext &ctx);

// Creates the index that serves reads in the order SORT_VALUES. A failure
// warns and the run goes on (reads are then slower, not wrong).
Status ensureOrderIndex(const KwicRunContext &ctx, const QString &sortValues);

// Rows of kwic; 0 when it cannot be read.
int64_t get_total_hit_count(SqliteDb &db);

// The run id of a search: a random number from 2 up, new for every search,
// that names its stored result (the rowid of its kwic_info row).
int64_t newKwicRunId();
// The run id of the result that the corpus holds: the rowid of the kwic_info
// row, 0 when kwic or kwic_info or its row is missing (no result is stored).
// Fails with the database's text.
Result<int64_t> storedKwicRunId(SqliteDb &db);

// The fields of kwic_info that a reader of the stored result needs, each
// checked: an ORDER BY text or list type that is not one of the program's own
// is replaced by the default ("corpus_id ASC", "type"); a span size outside
// 0..50 by 0. Fails when the table or its row cannot be read.
struct KwicInfoView
{
    QString list_type;
    int span_size = 0;
    QString sort_style;
    QString sort_values;
};
Result<KwicInfoView> read_kwic_info(SqliteDb &db);

// Whether ERROR ends a run rather than a step: a damaged database, a busy
// one (its busy message, never a step's words that blame the query or the
// database), an interruption (a stop), the regular expressions' spent budget.
bool endsKwicRun(const Error &error);

// A step's database error. A stop or an error that endsKwicRun returns a
// failure that ends the run; any other error sends
// MESSAGE + "\n" + the error text as a warning and gives success.
Status stepError(const KwicRunContext &ctx, const QString &message, const Error &error);

// The warning of an error that ends RUN: the busy or damaged-database
// message for "KWIC" (databaseFailureMessage: all the run waited for locks,
// or the damaged file named), else the error's text. Empty for a stopped run.
QString fatalWarningText(const Error &error, const BusyWaitRun &run);

// An Error from the connection's last failure (message and detail).
Error dbError(SqliteDb &db, const QString &message = QString());

// Opens a write transaction unless one is open: BEGIN IMMEDIATE, which waits
// for another writer within the busy timeout (a transaction that has read
// first would be refused at once). Fails with the database's text ("database
// is locked" once the wait gave up); the statements that follow must then not
// run. commitIfOpen commits the open one, if any (a step's failed commit is
// left to the next one; the run checks the last).
Status beginIfNeeded(SqliteDb &db);
Status commitIfOpen(SqliteDb &db);
// The commit that ends a step: commitIfOpen unless CTX holds its commits.
void commitStep(const KwicRunContext &ctx);

// Runs SQL without results; fails with the database's text.
Status execSql(SqliteDb &db, const QString &sql, const QVariantList &binds = {});

} // namespace kwic
} // namespace lexmera
