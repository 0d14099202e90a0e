// DistinctNgrams: counts the occurrences and the distinct n-grams of a
// stream of rows, an n-gram being the text of its N slot values joined by
// single spaces, as COUNT(DISTINCT v0 || ' ' || v1 ...) counts them, but in
// one pass over the rows without building or sorting the joined texts. Each
// distinct value is stored once and each distinct n-gram as N integers.
// SearcherNgram counts its corpus totals with it. One thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace lexmera {

class DistinctNgrams
{
public:
    explicit DistinctNgrams(int size);

    // One row: VALUES[x] (BYTES[x] long) for every slot, a null pointer for
    // a NULL value, which makes the joined text NULL: the row counts as an
    // occurrence but not as an n-gram text.
    void add(const char *const *values, const int *bytes);

    int64_t occurrences() const { return m_occurrences; }
    int64_t distinct() const { return m_distinct; }
    // True once a value held a space: joined texts of different rows could
    // then be equal while their values differ, so distinct() is not exact
    // and the caller counts otherwise.
    bool ambiguous() const { return m_ambiguous; }

private:
    void grow();
    bool insert(const int32_t *tuple);

    int m_size;
    int64_t m_occurrences = 0;
    int64_t m_distinct = 0;
    bool m_ambiguous = false;
    std::unordered_map<std::string, int32_t> m_values;
    std::vector<int32_t> m_tuples; // m_size ids per distinct n-gram
    std::vector<uint32_t> m_table; // open addressing: 0 empty, else tuple number + 1
    std::vector<int32_t> m_row;
};

} // namespace lexmera
