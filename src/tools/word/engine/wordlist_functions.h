// The SQL functions of the frequency list and the value(count) summary of the
// conflated list types. COUNT_FEATURES(text) summarises the pieces of a text
// joined with "<DELIM>" in the order they come; FEATURE_SUMMARY(id, value)
// is the aggregate that the grouped statement uses, so that a summary lists
// its values in the order of their first token in the corpus whatever order
// SQLite groups rows in. The counting pass builds the same text with
// formatSummary. The thread that owns the connection.
#pragma once

#include "base/result.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <utility>

namespace lexmera {

class SqliteDb;

namespace wordlist {

inline constexpr char kDelimiter[] = "<DELIM>";

// "v(n)" items joined by "; ", in the order given.
QString formatSummary(const QVector<std::pair<QString, int64_t>> &valueCounts);

// COUNT_FEATURES's result for TEXT: each distinct piece once with its count,
// in the order of first occurrence ("NN<DELIM>VB<DELIM>NN" -> "NN(2); VB(1)";
// "" -> "(1)").
QString countFeatures(const QString &text);

// Registers COUNT_FEATURES (one text argument; NULL fails the statement) and
// FEATURE_SUMMARY (aggregate of a corpus id and a value).
Status registerWordListFunctions(SqliteDb &db);

} // namespace wordlist
} // namespace lexmera
