// The column-wise rows of an n-gram result; see ngram_rows.h.
#include "tools/ngram/engine/ngram_rows.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace lexmera {

namespace {

// Returned by strings() while no data has been created.
const std::vector<QString> kNoStrings;

// Caps values above INT32_MAX for the 32-bit columns, for example 3,000,000,000 becomes
// 2,147,483,647.
int32_t narrow(int64_t value)
{
    return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

} // namespace

void NgramRows::reset(int size, bool measures)
{
    // Replaces the shared data with a fresh one, so copies sharing the old rows keep them.
    d = std::make_shared<Data>();
    d->size = size;
    // Measures exist only for inner slots 1 to size - 2, so a size below 3 has none.
    d->measures = measures && size >= 3;
}

NgramRows::Data &NgramRows::data()
{
    // Data is created lazily, empty, on first write.
    if (!d)
        reset(0, false);
    return *d;
}

const std::vector<QString> &NgramRows::strings() const
{
    return d ? d->strings : kNoStrings;
}

QString NgramRows::slotType(int r, int x) const
{
    // A negative string index marks an open slot and gives a null QString.
    const int s = slotString(r, x);
    return s < 0 ? QString() : d->strings[size_t(s)];
}

QVariant NgramRows::slotTypeId(int r, int x) const
{
    // Slot cells are stored row-major, size cells per row: with size 3, row 2 slot 1 is index 7.
    const int32_t id = d->typeId[size_t(r) * d->size + x];
    // -1 gives a null string QVariant instead of a number.
    return id < 0 ? QVariant(QVariant::String) : QVariant(QString::number(id));
}

QVariant NgramRows::slotTypes(int r, int x) const
{
    // Only inner slots have measures: with size 5, x runs from 1 to 3 and the cell is r * 3 + x -
    // 1.
    if (!hasMeasures() || x < 1 || x > d->size - 2)
        return QVariant(QVariant::String);
    const int64_t t = d->types[size_t(r) * (d->size - 2) + x - 1];
    // t is a byte offset into typeLists, where each list ends with a NUL.
    return t < 0 ? QVariant(QVariant::String)
                 : QVariant(QString::fromUtf8(d->typeLists.c_str() + t));
}

QVariant NgramRows::slotEntropy(int r, int x) const
{
    if (!hasMeasures() || x < 1 || x > d->size - 2)
        return QVariant(QVariant::Double);
    const double v = d->entropy[size_t(r) * (d->size - 2) + x - 1];
    // NaN stands for a missing value and gives a null double QVariant.
    return std::isnan(v) ? QVariant(QVariant::Double) : QVariant(v);
}

QVariant NgramRows::slotTtratio(int r, int x) const
{
    if (!hasMeasures() || x < 1 || x > d->size - 2)
        return QVariant(QVariant::Double);
    const double v = d->ttratio[size_t(r) * (d->size - 2) + x - 1];
    return std::isnan(v) ? QVariant(QVariant::Double) : QVariant(v);
}

void NgramRows::beginRow(int64_t rowid, int64_t rank, int64_t freq, int64_t range)
{
    Data &data = this->data();
    data.rowid.push_back(rowid);
    data.rank.push_back(narrow(rank));
    data.freq.push_back(freq);
    data.range.push_back(narrow(range));
}

void NgramRows::setSlot(const char *utf8, int bytes, int64_t typeId)
{
    Data &data = this->data();
    // One typeId and one slot cell are pushed per call, so setSlot must be called size times per
    // row, in slot order.
    data.typeId.push_back(typeId < 0 ? -1 : narrow(typeId));
    if (!utf8) {
        data.slot.push_back(-1);
        return;
    }
    // The lookup keeps each distinct byte string once; a repeated text reuses its index.
    const auto [it, inserted] =
        data.lookup.try_emplace(std::string(utf8, size_t(bytes)), int32_t(data.strings.size()));
    if (inserted)
        data.strings.push_back(QString::fromUtf8(utf8, bytes));
    data.slot.push_back(it->second);
}

// Same deduplication as setSlot, returning the index for setSlotString.
int NgramRows::addString(const char *utf8, int bytes)
{
    Data &data = this->data();
    const auto [it, inserted] =
        data.lookup.try_emplace(std::string(utf8, size_t(bytes)), int32_t(data.strings.size()));
    if (inserted)
        data.strings.push_back(QString::fromUtf8(utf8, bytes));
    return it->second;
}

void NgramRows::setSlotString(int string, int64_t typeId)
{
    Data &data = this->data();
    data.typeId.push_back(typeId < 0 ? -1 : narrow(typeId));
    data.slot.push_back(string < 0 ? -1 : int32_t(string));
}

void NgramRows::setMeasures(const char *typesUtf8, int bytes, double entropy, double ttratio)
{
    Data &data = this->data();
    if (typesUtf8) {
        // The offset is taken before appending, so it points at this list's first byte.
        data.types.push_back(int64_t(data.typeLists.size()));
        data.typeLists.append(typesUtf8, size_t(bytes));
        data.typeLists.push_back('\0');
    } else {
        data.types.push_back(-1);
    }
    data.entropy.push_back(entropy);
    data.ttratio.push_back(ttratio);
}

namespace {

// Column COLUMN of WIDTH cells per row, in ORDER.
template <class T> void permute(std::vector<T> &column, size_t width, const std::vector<int> &order)
{
    // Width 0 marks a column that is not used, such as the measures of a run without them.
    if (width == 0 || column.empty())
        return;
    std::vector<T> arranged;
    arranged.reserve(column.size());
    // order[i] is the old row placed at new position i; each row's width cells move together.
    for (const int from : order) {
        const auto first = column.begin() + std::ptrdiff_t(size_t(from) * width);
        arranged.insert(arranged.end(), first, first + std::ptrdiff_t(width));
    }
    column.swap(arranged);
}

} // namespace

void NgramRows::arrange(const std::vector<int> &order, const std::vector<int64_t> &ranks)
{
    Q_ASSERT(int(order.size()) == size() && order.size() == ranks.size());
    if (!d)
        return;
    Data &data = *d;
    const size_t size = size_t(data.size);
    // Without measures the three measure columns get width 0 and are left alone.
    const size_t inner = data.measures ? size - 2 : 0;
    permute(data.rowid, 1, order);
    permute(data.freq, 1, order);
    permute(data.range, 1, order);
    permute(data.slot, size, order);
    permute(data.typeId, size, order);
    permute(data.types, inner, order);
    permute(data.entropy, inner, order);
    permute(data.ttratio, inner, order);
    // Ranks are given by new position, after the rows have moved.
    for (size_t i = 0; i < ranks.size(); ++i)
        data.rank[i] = narrow(ranks[i]);
}

void NgramRows::finish()
{
    if (d) {
        // The lookup serves only deduplication while rows are added, so finish frees it along with
        // spare capacity.
        d->lookup = {};
        d->rowid.shrink_to_fit();
        d->freq.shrink_to_fit();
        d->rank.shrink_to_fit();
        d->range.shrink_to_fit();
        d->slot.shrink_to_fit();
        d->typeId.shrink_to_fit();
    }
}

} // namespace lexmera
