// How a worker opens a corpus database (module sqlite_locking): with a busy
// timeout, so that it waits for another connection's lock instead of failing
// at once, and how it recognises a busy or damaged database among the errors
// of its run and words the two messages it then reports. The search workers of
// the Word, Collocate, N-Gram and Keyword tools use it. Also the one step every
// worker takes after it has dropped or replaced result tables: giving their
// pages back to the file system. Creating tables and registering SQL functions
// is left to each worker.
#pragma once

#include "base/result.h"
#include "corpus/sqlite_db.h"

#include <QString>

namespace lexmera {

inline constexpr double DEFAULT_DB_LOCK_TIMEOUT_SECONDS = 5.0;

// Opens the existing corpus database at DATABASE_PATH on the calling thread
// and sets its busy timeout ("PRAGMA busy_timeout", timeout_seconds * 1000
// cut to whole milliseconds). A missing file is an error (no empty database is
// created); other open failures carry SQLite's text in the detail. The caller
// owns the connection and uses it on this thread only. Rows of its statements
// can be read by position and by column name (Statement::value).
Result<SqliteDb> connect_with_busy_timeout(const QString &database_path,
                                           double timeout_seconds = DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                           SqliteDb::Mode mode = SqliteDb::Mode::ReadWrite);

// Gives the pages that dropped tables left free back to the file system, so
// that a corpus file does not keep the size of every result it once held.
// Only a file made with incremental auto-vacuum (new corpora, corpora
// converted by the upgrade) can do so; on any other file this does nothing
// and gives 0, and the free pages stay for later writes of the file to reuse.
// Call on the worker's own connection outside a transaction, after the one
// that dropped the tables has been committed. Gives the number of pages
// freed. Fails with SQLite's text, for example when another connection keeps
// reading past the busy timeout; the file is then as it was, with its free
// pages still free, and a caller may ignore the failure. Blocking: call on a
// worker thread; the connection's interrupt stops it (nothing is lost).
Result<int64_t> freeDroppedPages(SqliteDb &db);

// True when the error text, lower-cased, contains "database is locked".
bool is_database_locked_error(const QString &error_text);
bool is_database_locked_error(const Error &error);

// True when the error text, lower-cased, contains "database disk image is
// malformed" or "malformed database schema".
bool is_database_malformed_error(const QString &error_text);
bool is_database_malformed_error(const Error &error);

// "{tool_name} could not {action} because the corpus database is busy.", a
// blank line, and the wait in seconds with one decimal.
QString format_database_locked_message(const QString &tool_name,
                                       const QString &action = QStringLiteral("complete this task"),
                                       double timeout_seconds = DEFAULT_DB_LOCK_TIMEOUT_SECONDS);

// "{tool_name} could not {action} because the corpus database appears to be
// corrupted or invalid.", a blank line, and the advice to rebuild it.
QString
format_database_malformed_message(const QString &tool_name,
                                  const QString &action = QStringLiteral("complete this task"));

} // namespace lexmera
