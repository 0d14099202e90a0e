// The open-slot SQL functions of the n-gram worker's connection:
// COUNT_SLOT_TYPES(values) lists each filler once with its count (the
// summary of the frequency list's COUNT_FEATURES), ENTROPY(n, values) the
// fillers' Shannon entropy normalised by its maximum, TTRATIO(types, tokens)
// the type-token ratio. VALUES is the fillers joined with "<DELIM>". The
// thread that owns the connection.
#pragma once

#include "base/result.h"

#include <QString>

#include <optional>

namespace lexmera {

class SqliteDb;

namespace ngram {

// ENTROPY's result: with c1..ck the counts of the k distinct pieces of
// VALUES and pi = ci / N, the sum of -pi ln pi divided by ln k; 0 when k is
// 1 (never NaN); none when N is not positive or VALUES has no piece.
std::optional<double> normalisedEntropy(int64_t n, const QString &values);

// TTRATIO's result: TYPES / TOKENS; none when TOKENS is 0.
std::optional<double> typeTokenRatio(int64_t types, int64_t tokens);

// Registers COUNT_SLOT_TYPES, ENTROPY and TTRATIO (NULL in, NULL out).
Status registerNgramFunctions(SqliteDb &db);

} // namespace ngram
} // namespace lexmera
