// The column-wise rows of an n-gram result; see ngram_rows.h.
#include "tools/ngram/engine/ngram_rows.h"

#include <cmath>
#include <limits>

namespace lexmera {

namespace {

const std::vector<QString> kNoStrings;

int32_t narrow(int64_t value)
{
    return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

} // namespace

void NgramRows::reset(int size, bool measures)
{
    d = std::make_shared<Data>();
    d->size = size;
    d->measures = measures && size >= 3;
}

NgramRows::Data &NgramRows::data()
{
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
    const int s = slotString(r, x);
    return s < 0 ? QString() : d->strings[size_t(s)];
}

QVariant NgramRows::slotTypeId(int r, int x) const
{
    const int32_t id = d->typeId[size_t(r) * d->size + x];
    return id < 0 ? QVariant(QVariant::String) : QVariant(QString::number(id));
}

QVariant NgramRows::slotTypes(int r, int x) const
{
    if (!hasMeasures() || x < 1 || x > d->size - 2)
        return QVariant(QVariant::String);
    const int32_t t = d->types[size_t(r) * (d->size - 2) + x - 1];
    return t < 0 ? QVariant(QVariant::String) : QVariant(d->typeLists[size_t(t)]);
}

QVariant NgramRows::slotEntropy(int r, int x) const
{
    if (!hasMeasures() || x < 1 || x > d->size - 2)
        return QVariant(QVariant::Double);
    const double v = d->entropy[size_t(r) * (d->size - 2) + x - 1];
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
    data.typeId.push_back(typeId < 0 ? -1 : narrow(typeId));
    if (!utf8) {
        data.slot.push_back(-1);
        return;
    }
    const auto [it, inserted] =
        data.lookup.try_emplace(std::string(utf8, size_t(bytes)), int32_t(data.strings.size()));
    if (inserted)
        data.strings.push_back(QString::fromUtf8(utf8, bytes));
    data.slot.push_back(it->second);
}

void NgramRows::setMeasures(const char *typesUtf8, int bytes, double entropy, double ttratio)
{
    Data &data = this->data();
    if (typesUtf8) {
        data.types.push_back(int32_t(data.typeLists.size()));
        data.typeLists.push_back(QString::fromUtf8(typesUtf8, bytes));
    } else {
        data.types.push_back(-1);
    }
    data.entropy.push_back(entropy);
    data.ttratio.push_back(ttratio);
}

void NgramRows::finish()
{
    if (d) {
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
