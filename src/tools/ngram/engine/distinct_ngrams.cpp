// The one-pass count of distinct n-grams; see distinct_ngrams.h.
#include "tools/ngram/engine/distinct_ngrams.h"

#include <cstring>

namespace lexmera {

namespace {

uint64_t hashTuple(const int32_t *tuple, int size)
{
    // Each id is folded in by xor, multiply and shift, so the same ids in another slot order hash
    // differently.
    uint64_t h = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < size; ++i) {
        h ^= uint32_t(tuple[i]);
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    return h;
}

} // namespace

// The table starts at 1024 entries, a power of two, so that "& mask" gives the probe index.
DistinctNgrams::DistinctNgrams(int size) : m_size(size), m_table(1024, 0), m_row(size_t(size)) {}

void DistinctNgrams::add(const char *const *values, const int *bytes)
{
    // Every call counts as an occurrence, including one skipped for a null value.
    ++m_occurrences;
    for (int x = 0; x < m_size; ++x) {
        if (!values[x])
            return;
    }
    for (int x = 0; x < m_size; ++x) {
        // Each new text gets the next id in order of first sight, shared across slots; a new text
        // that contains a space marks the count ambiguous.
        const auto [it, inserted] = m_values.try_emplace(std::string(values[x], size_t(bytes[x])),
                                                         int32_t(m_values.size()));
        if (inserted && std::memchr(values[x], ' ', size_t(bytes[x])))
            m_ambiguous = true;
        m_row[size_t(x)] = it->second;
    }
    if (insert(m_row.data()))
        ++m_distinct;
}

bool DistinctNgrams::insert(const int32_t *tuple)
{
    // The load stays at or below one half: with 1024 entries the 512th tuple still fits, and the
    // 513th doubles the table to 2048. A duplicate can trigger the growth too.
    if (uint64_t(m_distinct + 1) * 2 > m_table.size())
        grow();
    const size_t mask = m_table.size() - 1;
    // Linear probing always finds an empty entry, since the table is never more than half full.
    for (size_t i = hashTuple(tuple, m_size) & mask;; i = (i + 1) & mask) {
        const uint32_t slot = m_table[i];
        if (slot == 0) {
            // An entry holds the tuple's index plus one, so 0 means empty.
            m_table[i] = uint32_t(m_tuples.size() / size_t(m_size)) + 1;
            m_tuples.insert(m_tuples.end(), tuple, tuple + m_size);
            return true;
        }
        if (std::memcmp(&m_tuples[size_t(slot - 1) * size_t(m_size)], tuple,
                        sizeof(int32_t) * size_t(m_size)) == 0)
            return false;
    }
}

void DistinctNgrams::grow()
{
    // Every stored tuple is placed again by index; they are all distinct, so no comparison is
    // needed.
    std::vector<uint32_t> table(m_table.size() * 2, 0);
    const size_t mask = table.size() - 1;
    const size_t count = m_tuples.size() / size_t(m_size);
    for (size_t t = 0; t < count; ++t) {
        size_t i = hashTuple(&m_tuples[t * size_t(m_size)], m_size) & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = uint32_t(t) + 1;
    }
    m_table.swap(table);
}

} // namespace lexmera
