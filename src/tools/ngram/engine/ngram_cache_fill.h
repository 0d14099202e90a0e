// The in-memory fill of the n-gram cache `ngram_N`: the corpus table is read
// once in rowid order through a row function (no API call per column), each
// document's lexical tokens are taken in order, and every run of N of them is
// written with many-row prepared statements, each token's texts read once
// per lexicon type_id. It writes the same rows in the same order as the
// grouped INSERT ... SELECT over the N-way self-join, which stays as the fill
// for corpora whose rows are not laid out as the corpus builder writes them.
// CreateNGramList calls it inside its fill transaction. The thread that owns
// the connection.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace lexmera {
namespace ngram {

// Fills TABLE (created empty, columns per slot: TEXTCOLUMNS, doc_id,
// type_id) with the n-grams of SIZE lexical tokens; with TRUENGRAMS only
// those whose tokens but the last are followed by spaces alone (the
// connection's REGEXP with "^ +$"). True when filled; false when the corpus
// rows are not laid out for it (a document's rows apart, lexical positions
// out of order, a lexical row without type_id), and the caller fills by
// statement instead. STOP ends it with an error.
Result<bool> fillCacheInMemory(SqliteDb &db, const QString &table, int size,
                               const QStringList &textColumns, bool trueNgrams,
                               const std::function<bool()> &stop);

} // namespace ngram
} // namespace lexmera
