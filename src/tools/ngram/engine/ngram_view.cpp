// The display filter and the page cells of the N-Gram result view.
#include "tools/ngram/engine/ngram_view.h"

#include <QLocale>

#include <algorithm>

namespace lexmera {
namespace ngram {

namespace {

// Bit flags of one distinct text, OR-ed over a row's slots.
enum : uint8_t { kPunctuation = 1, kAllowed = 2, kStopped = 4 };

// A base of zero or less gives 0, and a negative precision is taken as 0. For example, value
// 3,000,000, base 1,500,000 and precision 2 give "2.00".
QString normalised(double value, double base, int precision)
{
    return QString::number(base > 0 ? value / base : 0.0, 'f', std::max(0, precision));
}

} // namespace

KeptRows filterRows(const NgramRows &rows, const DisplayFilters &filters)
{
    KeptRows kept;
    const int n = rows.ngramSize();
    const bool anyFilter =
        filters.hidePunctuation || filters.applyAllowList || filters.applyStopList;
    // Each distinct text is judged once.
    std::vector<uint8_t> flags;
    // flags is indexed by string index, so each distinct text is tested once however many rows use
    // it.
    if (anyFilter) {
        const std::vector<QString> &strings = rows.strings();
        flags.resize(strings.size());
        for (size_t i = 0; i < strings.size(); ++i) {
            uint8_t f = 0;
            if (filters.hidePunctuation && isPunctuationOrSymbolOnly(strings[i]))
                f |= kPunctuation;
            if (filters.applyAllowList && filters.allowList.contains(strings[i]))
                f |= kAllowed;
            if (filters.applyStopList && filters.stopList.contains(strings[i]))
                f |= kStopped;
            flags[i] = f;
        }
    }
    kept.rows.reserve(size_t(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Without any filter, every row is kept and the flag table stays empty.
        if (anyFilter) {
            uint8_t any = 0;
            for (int x = 0; x < n; ++x) {
                const int s = rows.slotString(r, x);
                if (s >= 0)
                    any |= flags[size_t(s)];
            }
            // A row is hidden when any closed slot is punctuation or stopped. With the allow list
            // on, it is also hidden unless at least one closed slot is allowed. For example, for
            // "the +" with "the" on the stop list, the row is hidden.
            if ((any & (kPunctuation | kStopped)) || (filters.applyAllowList && !(any & kAllowed)))
                continue;
        }
        kept.rows.push_back(r);
        // freq sums only the kept rows.
        kept.freq += rows.freq(r);
    }
    return kept;
}

std::vector<PageRow> pageRows(const NgramResult &result, const std::vector<int> &kept, int first,
                              int last, int measurePairs, int precision, int scaler)
{
    std::vector<PageRow> page;
    // The range is clamped to the kept rows. For example, with 250 kept rows, first 200 and last
    // 300 give 50 rows.
    first = std::max(0, first);
    last = std::min(int(kept.size()), last);
    if (last <= first)
        return page;
    const NgramRows &rows = result.rows;
    const int n = rows.ngramSize();
    page.reserve(size_t(last - first));
    QStringList values;
    for (int i = first; i < last; ++i) {
        const int r = kept[size_t(i)];
        PageRow row;
        row.source = r;
        values.clear();
        for (int x = 0; x < n; ++x)
            values << rows.slotType(r, x);
        row.ngram = ngramText(values);
        row.cells[0] = QString::number(rows.rank(r));
        row.cells[1] = QString::number(rows.freq(r));
        row.cells[2] = QString::number(rows.range(r));
        // NormFreq is freq times scaler over the corpus tokens. For example, freq 5, scaler
        // 1,000,000, 2,000,000 tokens and precision 2 give "2.50".
        row.cells[3] =
            normalised(double(rows.freq(r)) * scaler, double(result.corpus_token_count), precision);
        row.cells[4] =
            normalised(double(rows.range(r)), double(result.corpus_file_count), precision);
        // Inner slots 1 to measurePairs each add two cells, TT ratio then entropy. A null measure
        // shows as empty text.
        for (int x = 1; x <= measurePairs; ++x)
            row.measures << measureText(rows.slotTtratio(r, x))
                         << measureText(rows.slotEntropy(r, x));
        page.push_back(std::move(row));
    }
    return page;
}

QString measureText(const QVariant &value)
{
    // Null, invalid or non-numeric values give empty text.
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return QString();
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    // A whole number gains ".0", so 3 gives "3.0". Exponent forms and "inf" or "nan" stay as they
    // are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

QString ngramText(const QStringList &values)
{
    QStringList shown;
    for (const QString &v : values)
        shown << (v.isNull() ? QStringLiteral("+") : v);
    return shown.join(QLatin1Char(' '));
}

} // namespace ngram
} // namespace lexmera
