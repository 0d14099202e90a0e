// The indexes a corpus database must carry (module corpus_index_state), their
// building, and the `indexed` flag of `corpus_info` that mirrors them. The
// builder page, the library's index command and the library listing call it;
// the upgrade reuses the index lists inside its own transaction. Running a
// build in a thread of its own is CorpusIndexer's job (corpus_indexer.h).
//
// Invariants:
//  1. A corpus built from texts ("raw_files") needs RAW_REQUIRED_INDEX_NAMES
//     (row 6, on `doc_lex_token_id`, only when `corpus` has that column), then
//     one index per `doc_metadata` column in column order.
//  2. A corpus imported from word lists ("word_list") needs the entries of
//     WORD_LIST_REQUIRED_INDEX_NAMES whose column exists in `wordlist`.
//  3. Any other format, no format and a missing file need nothing and are
//     never indexed.
//  4. `indexed` is "TRUE" only when every required name exists among the
//     database's indexes (names are compared, definitions are not).
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace lexmera {

// Indexes of a corpus built from texts, names and statements in the same
// order. Row 6 is the index on `doc_lex_token_id`.
extern const QStringList RAW_REQUIRED_INDEX_NAMES;
extern const QStringList RAW_INDEX_SQL;
inline constexpr char kDocLexTokenIndexName[] = "corpus_doc_id_doc_lex_token_id_index";

// Indexes of a corpus imported from word lists: names, statements and the
// `wordlist` column each one needs, paired one to one.
extern const QStringList WORD_LIST_REQUIRED_INDEX_NAMES;
extern const QStringList WORD_LIST_INDEX_SQL;
extern const QStringList WORD_LIST_INDEX_COLUMNS;

// One required index: its name, the conditional statement that makes it, and
// the table and columns (in key order) it is on.
struct RequiredIndex
{
    QString name;
    QString sql;
    QString table;
    QStringList columns;
};

// The index of one `doc_metadata` column: "doc_metadata_{column with blanks as
// "_" and double quotes removed}_idx", made by
// CREATE INDEX IF NOT EXISTS "name" ON doc_metadata ("column").
RequiredIndex docMetadataIndex(const QString &column);

// The eleven required indexes of a corpus built from texts, in their order
// (the creator builds them itself when index building is on).
QVector<RequiredIndex> raw_required_indexes();

// --- On an open connection (the caller's thread and transaction) ---

// Column names of TABLE in table order; empty when the table does not exist.
Result<QStringList> tableColumnNames(SqliteDb &db, const QString &table);
// Names of all indexes in the main schema.
Result<QStringList> indexNames(SqliteDb &db);
// The `format` of the first `corpus_info` row; nothing when the table, the
// column or a row is missing.
Result<std::optional<QString>> corpusFormat(SqliteDb &db);
// The required indexes of CORPUS_FORMAT with the column tests of invariants 1
// and 2 applied to DB.
Result<QVector<RequiredIndex>> requiredIndexes(SqliteDb &db, const QString &corpus_format);
// False when there is no `corpus_info`; else adds `indexed` TEXT NOT NULL
// DEFAULT 'FALSE' when missing and gives true. Fails on a database error.
Result<bool> ensure_indexed_column(SqliteDb &db);

// Fails with "The corpus database is damaged: {name} is a view, not a
// table." when a view stands in for one of the corpus tables.
Status refuse_views_of_core_tables(SqliteDb &db);

// Fills sqlite_stat1 for the query planner: `docs`, `lexicon` and
// `doc_metadata` through ANALYZE, the required `corpus` indexes from the row,
// document and lexicon counts (the figures a full ANALYZE gives for the
// layout of a corpus built from texts, without reading the table). Runs in
// the caller's transaction; fails on a database error.
Status write_corpus_statistics(SqliteDb &db);

// --- On a corpus file. Each opens its own short-lived connection (5-second
// busy timeout), never creates a file, and may run on any thread. ---

// The `format` of the first `corpus_info` row; nothing when the file, the
// table, the column or a row is missing, or on any database error.
std::optional<QString> get_corpus_format(const QString &corpus_path);

// Metadata index names and statements in `doc_metadata` column order; empty
// when the file or the table is missing.
QStringList get_doc_metadata_index_names(const QString &corpus_path);
QStringList get_doc_metadata_index_sql(const QString &corpus_path);

// Required names and statements of CORPUS_FORMAT (metadata ones last). With
// an empty CORPUS_PATH the full fixed list of the format (eleven or five);
// with a path the column tests of the file, and nothing for a missing file.
QStringList get_required_index_names(const QString &corpus_format,
                                     const QString &corpus_path = QString());
QStringList get_index_sql(const QString &corpus_format, const QString &corpus_path = QString());

// True when the file exists, its required set is not empty and every required
// name exists. Any failure gives false.
bool inspect_corpus_index_state(const QString &corpus_path);

// Inspects the file and writes the answer as "TRUE"/"FALSE" into `indexed` of
// every `corpus_info` row (adding the column when missing), in one transaction;
// when every row holds the answer already it only reads (no write lock).
// Gives the answer; false for a missing file (nothing written), a database
// without `corpus_info` (left unwritten) and any failure to open or write.
bool sync_indexed_flag(const QString &corpus_path);

// As sync_indexed_flag, for the library listing on the interface thread,
// which never waits for another connection: the file is opened without a
// busy wait (connect_without_waiting), and a stale flag is written only when
// its write lock can be had at once; otherwise the write is left for the next
// synchronisation and the inspection's answer given. Fails with SQLite's
// busy error ("database is locked", is_database_locked_error) when another
// connection's lock keeps the file from being read at once: nothing is known
// then. Gives false for a missing file and any other failure, as
// sync_indexed_flag does. The caller holds the file without waiting
// (CorpusUseHold::tryTake), so that the open does not wait for a replacement.
Result<bool> sync_indexed_flag_without_waiting(const QString &corpus_path);

// As sync_indexed_flag_without_waiting, on DB, a connection to the corpus
// that the caller opened with the busy wait it chose (a short one, for a
// read on the interface thread): a stale flag whose write lock is not had
// within that wait is left for the next synchronisation. Fails with SQLite's
// busy error when the file cannot be read within the wait; gives false on
// any other failure. DB's thread.
Result<bool> sync_indexed_flag_on(SqliteDb &db);

struct IndexBuildCallbacks
{
    std::function<void(int)> progress_callback;           // 0 to 100
    std::function<void(const QString &)> status_callback; // "Building index i/n..."
    std::function<bool()> stop_requested;                 // read before each step
    // Told the build's connection once it is open, and nullptr before it
    // closes, so that another thread may interrupt the running statement
    // (SqliteDb::interrupt) while it holds the connection under its own lock.
    std::function<void(SqliteDb *)> connection_changed;
};

// Builds the missing required indexes of CORPUS_PATH, one committed statement
// at a time ("Building index i/n..."), then, for a corpus built from texts,
// writes the query statistics as a step of its own ("Updating the index
// statistics...", write_corpus_statistics); progress reaches 100 when the
// last step is done. Sets `indexed` to "FALSE" first and ends with the flag
// synchronisation. Gives that answer; false without touching the file when
// nothing is required or the file is missing; false at once when a stop is
// requested before a step or cuts a statement short (every statement, the
// flag writes included, is interrupted by a stop). Fails with the database's
// text when the file is no database, a view stands in for a corpus table, or
// a statement fails; the indexes made so far stay and the flag stays
// "FALSE". Blocking: call it on a worker thread.
Result<bool> build_corpus_indexes(const QString &corpus_path,
                                  const IndexBuildCallbacks &callbacks = {});

} // namespace lexmera
