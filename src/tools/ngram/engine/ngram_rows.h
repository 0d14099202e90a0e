// NgramRows: the rows of one n-gram result (`ngram_N_stats` in rank order)
// held column-wise. Every slot value is stored once in a table of distinct
// texts and referred to by its index, so a result of millions of rows keeps
// a few integers per row instead of one variant per cell, and a filter can
// judge each distinct text once. Copies share the data (the result crosses a
// queued signal); only the worker that reads the rows appends to them, before
// the first copy is made. Invariants:
//  1. Every row has ngramSize() slots; a slot index of -1 is an open slot.
//  2. The measure cells exist only when hasMeasures(); there are ngramSize()-2
//     of them per row, for the inner slots 1 to N-2, and a closed slot's cell
//     is null (types index -1, NaN measures).
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace lexmera {

class NgramRows
{
public:
    NgramRows() = default;

    // Empties the rows and sets the layout: SIZE slots, with or without the
    // inner slots' measure cells.
    void reset(int size, bool measures);
    void clear() { reset(ngramSize(), hasMeasures()); }

    int size() const { return d ? int(d->freq.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    int ngramSize() const { return d ? d->size : 0; }
    bool hasMeasures() const { return d && d->measures; }

    int64_t rowid(int r) const { return d->rowid[r]; }
    int64_t rank(int r) const { return d->rank[r]; }
    int64_t freq(int r) const { return d->freq[r]; }
    int64_t range(int r) const { return d->range[r]; }
    // Slot X of row R: the index of its text in strings(), -1 when open.
    int slotString(int r, int x) const { return d->slot[size_t(r) * d->size + x]; }
    // Slot X of row R as a text; a null text when the slot is open.
    QString slotType(int r, int x) const;
    // The distinct slot texts of the rows.
    const std::vector<QString> &strings() const;
    // Sx_type_id as the table stores it (a text); null when open.
    QVariant slotTypeId(int r, int x) const;
    // Sx_types, Sx_entropy, Sx_ttratio of inner slot X (1 to N-2); null when
    // the slot is closed in row R or the rows have no measures.
    QVariant slotTypes(int r, int x) const;
    QVariant slotEntropy(int r, int x) const;
    QVariant slotTtratio(int r, int x) const;

    // Building, by the reader of the rows only. A row is begun, then each
    // slot is set in order (UTF8 null for an open slot), then, with
    // measures, each inner slot's cells.
    void beginRow(int64_t rowid, int64_t rank, int64_t freq, int64_t range);
    void setSlot(const char *utf8, int bytes, int64_t typeId);
    // The same through a text registered once: addString gives its index
    // (equal texts one index), setSlotString sets the slot to it (-1: open).
    int addString(const char *utf8, int bytes);
    void setSlotString(int string, int64_t typeId);
    void setMeasures(const char *typesUtf8, int bytes, double entropy, double ttratio);
    // Puts the rows in ORDER (row i becomes the row that was ORDER[i], with
    // rank RANKS[i]); ORDER is a permutation of the rows.
    void arrange(const std::vector<int> &order, const std::vector<int64_t> &ranks);
    // Drops the lookup used while building.
    void finish();

private:
    struct Data
    {
        int size = 0;
        bool measures = false;
        std::vector<int64_t> rowid, freq;
        std::vector<int32_t> rank, range;
        std::vector<int32_t> slot, typeId; // size per row; -1 open
        std::vector<int64_t> types;        // size-2 per row: offset in typeLists; -1 null
        std::vector<double> entropy, ttratio;
        std::vector<QString> strings;
        std::string typeLists; // the type lists as UTF-8, each ended by a zero byte
        std::unordered_map<std::string, int32_t> lookup;
    };
    Data &data();

    std::shared_ptr<Data> d;
};

} // namespace lexmera
