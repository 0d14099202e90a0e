// TupleIndex: numbers distinct tuples of WIDTH integers in order of first
// insertion (0, 1, 2, ...), with open addressing over the stored tuples, so
// that counting by tuples of value or type ids (n-grams, clusters, their
// distinct totals) keeps WIDTH integers per distinct tuple and no node per
// entry. One thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace lexmera {

class TupleIndex
{
public:
    explicit TupleIndex(int width) : m_width(width), m_table(1024, 0) {}

    int width() const { return m_width; }
    int64_t size() const { return int64_t(m_tuples.size() / size_t(m_width)); }

    // The number of TUPLE (WIDTH integers), inserted when new; INSERTED
    // tells which.
    int64_t insert(const int32_t *tuple, bool &inserted)
    {
        if (uint64_t(size() + 1) * 2 > m_table.size())
            grow();
        const size_t mask = m_table.size() - 1;
        for (size_t i = hash(tuple) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_table[i];
            if (slot == 0) {
                m_table[i] = uint32_t(size()) + 1;
                m_tuples.insert(m_tuples.end(), tuple, tuple + m_width);
                inserted = true;
                return size() - 1;
            }
            if (std::memcmp(at(slot - 1), tuple, sizeof(int32_t) * size_t(m_width)) == 0) {
                inserted = false;
                return int64_t(slot) - 1;
            }
        }
    }

    // The tuple numbered N.
    const int32_t *at(int64_t n) const { return &m_tuples[size_t(n) * size_t(m_width)]; }

    // Drops the lookup table; at() stays valid.
    void dropLookup() { m_table = std::vector<uint32_t>(); }

private:
    uint64_t hash(const int32_t *tuple) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (int i = 0; i < m_width; ++i) {
            h ^= uint32_t(tuple[i]);
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        return h;
    }

    void grow()
    {
        std::vector<uint32_t> table(m_table.size() * 2, 0);
        const size_t mask = table.size() - 1;
        const int64_t count = size();
        for (int64_t t = 0; t < count; ++t) {
            size_t i = hash(at(t)) & mask;
            while (table[i] != 0)
                i = (i + 1) & mask;
            table[i] = uint32_t(t) + 1;
        }
        m_table.swap(table);
    }

    int m_width;
    std::vector<int32_t> m_tuples;
    std::vector<uint32_t> m_table; // 0 empty, else tuple number + 1
};

} // namespace lexmera
