// The required indexes of a raw-files corpus, made by the creator itself when
// index building is on, inside its transaction, so that none of them costs a
// sort of the finished corpus table (the indexer then finds them made and adds
// the metadata indexes and the statistics). Used only by the corpus writer.
//
// How each index is filled, for the layout the writer produces (rows appended
// in `id` order, `rowid` = `id` + 1, lexicon rows in `type_id` order):
//  1. Indexes led by `id` or `doc_id`, and those of `docs` and `lexicon`, are
//     made on the empty tables and kept up by the inserts: their keys arrive
//     in key order (or, for `lexicon_type_lc_index`, the table is small).
//  2. The two led by `type_id` are made empty and filled after the rows, in
//     key order, from the type ids the writer kept (fillTypeIdIndexes). For
//     that the rows are written through a stand-in of `corpus` that knows
//     only the indexes of 1 (an SQLite imposter table: the same b-tree under
//     another name, in this connection's schema only), and each `type_id`
//     index is filled through a stand-in over its own b-tree. SQLite's
//     integrity check sees the same indexes as CREATE INDEX makes.
//  3. Where the SQLite library makes no imposters, the rows go to `corpus`
//     itself with the indexes of 1, and the `type_id` ones are left to the
//     indexer.
#pragma once

#include "base/result.h"
#include "corpus/sqlite_db.h"

#include <QString>

#include <vector>

namespace lexmera {

// An index led by `type_id` that the writer fills after the rows: its name,
// the stand-in it inserts its entries into, and the number of its key columns
// before the row's rowid (1: `type_id`; 2: `type_id`, `id`).
struct TypeIdIndexFill
{
    QString index;
    QString standIn;
    int keyColumns = 1;
};

class CorpusIndexPlan
{
public:
    // No index building: the rows go to `corpus` and no index is made.
    CorpusIndexPlan() = default;

    // Makes the required indexes of DB's empty `corpus`, `docs` and `lexicon`
    // tables and the stand-ins above, on the build's connection inside its
    // transaction; with TYPE_ID_INDEXES false, only those of 1 (case 3).
    // Fails on a database error.
    static Result<CorpusIndexPlan> begin(SqliteDb &db, bool typeIdIndexes = true);

    // The table the writer inserts corpus rows into and deletes them from.
    const QString &corpusTable() const { return m_corpusTable; }
    // The indexes to fill after the rows; empty when there are none (no index
    // building, or case 3).
    const std::vector<TypeIdIndexFill> &typeIdIndexes() const { return m_typeIdIndexes; }

    // Takes the stand-ins out of DB's schema; later statements see the real
    // tables with all their indexes. Every statement prepared on a stand-in
    // must be finalized first. Does nothing when there are none.
    void end(SqliteDb &db);

private:
    QString m_corpusTable = QStringLiteral("corpus");
    std::vector<TypeIdIndexFill> m_typeIdIndexes;
    bool m_standIns = false;
};

} // namespace lexmera
