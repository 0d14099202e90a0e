// Reading and writing `plot_values`; see plot_values.h.
#include "tools/plot/engine/plot_values.h"

#include <QStringList>

namespace lexmera {

const char *const kPlotValuesSkipped =
    "Some plot values stored in the corpus could not be read and were skipped.";

namespace {

// A whole non-negative number that fits 63 bits, spaces around it allowed.
bool readWhole(const QString &text, int64_t &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 18)
        return false;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    out = t.toLongLong();
    return true;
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
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        if (piece.trimmed().isEmpty()) {
            parsed.entries << PlotEntry{};
            continue;
        }
        const int colon = piece.indexOf(QLatin1Char(':'));
        const QString color = colon < 0 ? QString() : piece.left(colon).trimmed();
        if (!isPlotColor(color)) {
            parsed.skippedPieces = true;
            continue;
        }
        PlotEntry entry;
        entry.color = color;
        for (const QString &range : piece.mid(colon + 1).split(QLatin1Char(','))) {
            if (range.trimmed().isEmpty())
                continue;
            const QStringList ends = range.split(QLatin1Char('-'));
            PlotRange r;
            if (ends.size() != 2 || !readWhole(ends.at(0), r.start) ||
                !readWhole(ends.at(1), r.end) || r.start >= r.end ||
                (maxRows >= 0 && r.end > maxRows)) {
                parsed.skippedPieces = true;
                continue;
            }
            entry.ranges << r;
        }
        parsed.entries << entry;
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
