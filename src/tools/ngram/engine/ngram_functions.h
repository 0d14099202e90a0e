// The open-slot SQL functions of the n-gram worker's connection:
// SLOT_FILLERS(doc_id, occurrence, value) is the aggregate that joins a
// group's fillers with "<DELIM>" in corpus order (by document, then by the
// occurrence's row in the cache, which the cache fill writes in position
// order), whatever order SQLite groups the rows in; COUNT_SLOT_TYPES(values)
// lists each filler once with its count (the summary of the frequency list's
// COUNT_FEATURES), so in order of first occurrence; ENTROPY(n, values) the
// fillers' Shannon entropy normalised by its maximum; TTRATIO(types, tokens)
// the type-token ratio. VALUES is SLOT_FILLERS's text. The thread that owns
// the connection.
#pragma once

#include "base/result.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lexmera {

class SqliteDb;

namespace ngram {

// ENTROPY's result: with c1..ck the counts of the k distinct pieces of
// VALUES and pi = ci / N, the sum of -pi ln pi divided by ln k; 0 when k is
// 1 (never NaN); none when N is not positive or VALUES has no piece.
std::optional<double> normalisedEntropy(int64_t n, const QString &values);

// TTRATIO's result: TYPES / TOKENS; none when TOKENS is 0.
std::optional<double> typeTokenRatio(int64_t types, int64_t tokens);

// The fillers of one group in corpus order: each (doc_id, occurrence, value)
// added, NULL values left out. One thread.
class SlotFillers
{
public:
    void add(int64_t doc, int64_t occurrence, const char *value, int bytes);
    // The values joined with "<DELIM>", ordered by document and occurrence
    // (an equal key keeps the order of adding); none when no value was added.
    std::optional<std::string> joined() const;

private:
    struct Piece
    {
        int64_t doc, occurrence;
        size_t offset, bytes;
    };
    std::vector<Piece> m_pieces;
    std::string m_values; // the values one after the other, as added
    bool m_inOrder = true;
};

// Registers SLOT_FILLERS (NULL when the group has no value), and
// COUNT_SLOT_TYPES, ENTROPY and TTRATIO (NULL in, NULL out).
Status registerNgramFunctions(SqliteDb &db);

} // namespace ngram
} // namespace lexmera
