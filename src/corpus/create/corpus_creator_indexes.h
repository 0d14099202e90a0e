// The required indexes of a raw-files corpus, made by the creator itself when
// index building is on, inside its transaction (the indexer then finds them
// made and adds the metadata indexes and the statistics). Used only by the
// corpus writer, on the build's connection.
//
// How each index is made, for the layout the writer produces (rows appended
// in `id` order, lexicon rows in `type_id` order):
//  1. Indexes led by `id` or `doc_id`, and those of `docs` and `lexicon`, are
//     made on the empty tables and kept up by the inserts: their keys arrive
//     in key order (or, for `lexicon_type_lc_index`, the table is small).
//  2. The two led by `type_id` would take their keys in no order from the
//     inserts; they are made by CREATE INDEX once the rows are in, with
//     SQLite's sorter on several threads (makeTypeIdIndexes).
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace lexmera {

// Makes the indexes of 1 on DB's empty `corpus`, `docs` and `lexicon` tables.
// Fails on a database error.
Status makeIndexesKeptUpByInserts(SqliteDb &db);

// Makes the indexes of 2 on DB's complete `corpus` table, appending each
// one's name and seconds to INDEX_SECONDS (may be null). For the sort it
// switches DB to temporary files, a small page cache and sorting threads,
// and restores DB's own settings afterwards on every path. Fails on a
// database error (a full disk among them: SQLite's temporary files go to its
// temporary folder).
Status makeTypeIdIndexes(SqliteDb &db, QVector<QPair<QString, double>> *indexSeconds);

} // namespace lexmera
