// The frequency list's tables in the corpus database and their reading.
//
// Invariants of `wordlist` (written by every run of the engine; in a corpus
// imported from word lists the creator's stored list under the same name):
//  1. Columns `type`, `pos`, `headword` TEXT, `freq`, `range` INTEGER, in
//     this order (a stored list may have more after them). No key, no index.
//  2. One row per entry of each alternative of the search term: an entry
//     matched by two alternatives has two rows.
//  3. Text columns that the list type does not fill are NULL; a summary
//     column holds "value(count); ..." in the order of first occurrence.
// `wordlist_info` holds one row that records the run (columns in
// kWordListInfoColumns order).
//
// Reading ranks the rows over one sort key as SQL RANK does (1, 1, 3: peers
// share a rank, the next skips) and breaks ties by storage order. The thread
// that owns the connection.
#pragma once

#include "base/result.h"
#include "tools/word/engine/wordlist_list_types.h"
#include "tools/word/engine/wordlist_params.h"

namespace lexmera {

class SqliteDb;

namespace wordlist {

extern const char *const kWordListDdl;

// Drops `wordlist` and `wordlist_info` where they exist and creates
// `wordlist`.
Status recreateWordListTable(SqliteDb &db);

// Drops and creates `wordlist_info` and inserts its row; JSON of the SQL
// terms through the program's JSON writer. Values bound.
Status writeWordListInfo(SqliteDb &db, const WordListParams &params, const ContextParams &context,
                         const SQLParams &sql, const WordListResult &totals);

// The rows of `wordlist` for LISTTYPE with their ranks over SORTKEY (a value
// of the sort table, checked by the caller) in rank order.
Result<QVector<WordListRow>> readRankedRows(SqliteDb &db, const ListTypeSpec &listType,
                                            const QString &sortKey, bool invert);

} // namespace wordlist
} // namespace lexmera
