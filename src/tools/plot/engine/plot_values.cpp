// Reading and writing `plot_values`; see plot_values.h.
#include "tools/plot/engine/plot_values.h"

#include <QStringList>

#include <algorithm>

namespace lexmera {

const char *const kPlotValuesSkipped =
    "Some plot values stored in the corpus could not be read and were skipped.";

namespace {

// How far a range may end past its document's last row. Only the "+" that
// end a term reach there, one row each, and no term has this many; the bound
// keeps a damaged text from asking a jump for billions of positions.
constexpr int64_t kMaxRowsPastEnd = int64_t(1) << 16;

// The reader walks the text once without copying it: a document of the
// frequent word holds thousands of ranges, and every overlay, jump and view
// reads them again.
void trim(const QChar *&begin, const QChar *&end)
{
    while (begin < end && begin->isSpace())
        ++begin;
    while (end > begin && (end - 1)->isSpace())
        --end;
}

// A whole non-negative number that fits 63 bits, spaces around it allowed.
bool readWhole(const QChar *begin, const QChar *end, int64_t &out)
{
    trim(begin, end);
    if (begin == end || end - begin > 18)
        return false;
    int64_t value = 0;
    for (; begin < end; ++begin) {
        const ushort c = begin->unicode();
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

// One entry piece [BEGIN, END) into PARSED.
void readPiece(const QChar *begin, const QChar *end, int64_t maxRows, ParsedPlotValues &parsed)
{
    const QChar *b = begin;
    const QChar *e = end;
    trim(b, e);
    if (b == e) {
        parsed.entries << PlotEntry{};
        return;
    }
    const QChar *colon = std::find(begin, end, QLatin1Char(':'));
    const QChar *colorBegin = begin;
    const QChar *colorEnd = colon;
    trim(colorBegin, colorEnd);
    const QString color =
        colon == end ? QString() : QString(colorBegin, int(colorEnd - colorBegin));
    if (!isPlotColor(color)) {
        parsed.skippedPieces = true;
        return;
    }
    PlotEntry entry;
    entry.color = color;
    const QChar *rangeBegin = colon + 1;
    while (rangeBegin <= end) {
        const QChar *rangeEnd = std::find(rangeBegin, end, QLatin1Char(','));
        const QChar *rb = rangeBegin;
        const QChar *re = rangeEnd;
        trim(rb, re);
        if (rb != re) {
            const QChar *dash = std::find(rb, re, QLatin1Char('-'));
            PlotRange r;
            if (dash == re || std::find(dash + 1, re, QLatin1Char('-')) != re ||
                !readWhole(rb, dash, r.start) || !readWhole(dash + 1, re, r.end) ||
                r.start >= r.end ||
                (maxRows >= 0 && (r.start >= maxRows || r.end - maxRows > kMaxRowsPastEnd)))
                parsed.skippedPieces = true;
            else
                entry.ranges << r;
        }
        rangeBegin = rangeEnd + 1;
    }
    parsed.entries << entry;
}

} // namespace

bool isPlotColor(const QString &text)
{
    if (text.size() != 7 || text.at(0) != QLatin1Char('#'))
        return false;
    for (int i = 1; i < 7; ++i) {
        const QChar c = text.at(i);
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return false;
    }
    return true;
}

ParsedPlotValues parsePlotValues(const QString &text, int64_t maxRows)
{
    ParsedPlotValues parsed;
    if (text.isEmpty())
        return parsed;
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    while (true) {
        const QChar *pieceEnd = std::find(begin, end, QLatin1Char(';'));
        readPiece(begin, pieceEnd, maxRows, parsed);
        if (pieceEnd == end)
            break;
        begin = pieceEnd + 1;
    }
    return parsed;
}

QString cleanPlotValues(const QString &text, int64_t maxRows, bool *skipped)
{
    const ParsedPlotValues parsed = parsePlotValues(text, maxRows);
    if (skipped)
        *skipped = parsed.skippedPieces;
    if (!parsed.skippedPieces)
        return text;
    QStringList entries;
    for (const PlotEntry &e : parsed.entries) {
        if (!e.color.isEmpty())
            entries << formatPlotEntry(e.color, e.ranges);
    }
    return entries.join(QLatin1Char(';'));
}

QString formatPlotEntry(const QString &color, const QVector<PlotRange> &ranges)
{
    QString text = color + QLatin1Char(':');
    for (int i = 0; i < ranges.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QString::number(ranges.at(i).start) + QLatin1Char('-') +
                QString::number(ranges.at(i).end);
    }
    return text;
}

} // namespace lexmera
