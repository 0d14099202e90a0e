// The text form of a document's hit ranges in the `plots` table
// (`plot_values`), written by the Plot worker and read back by the overlay
// search, the jump reader and the two views:
//  1. entries separated by ";", the first from the search that built the row,
//     each later one from one overlay search;
//  2. an entry is a colour ("#" and six hex digits), ":" and ranges joined by
//     ",", each "start-end" with whole numbers, start below end (end
//     exclusive, doc_token_id values); start is a row of the document, and
//     end passes its last row where a term ends in "+" that no row fills;
//  3. a row without hits holds the empty text.
// A corpus file is outside data: reading checks every piece, skips what does
// not fit (an entry with a bad colour, a bad range) and says that it did.
// Pure functions; any thread.
#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct PlotRange
{
    int64_t start = 0;
    int64_t end = 0; // exclusive

    bool operator==(const PlotRange &o) const { return start == o.start && end == o.end; }
    bool operator<(const PlotRange &o) const
    {
        return start < o.start || (start == o.start && end < o.end);
    }
};

struct PlotEntry
{
    QString color;             // "#" and six hex digits, as stored
    QVector<PlotRange> ranges; // in stored order
};

struct ParsedPlotValues
{
    // Every entry piece in order, empty pieces included as entries without
    // ranges and without colour (they count for the opacity of the views).
    QVector<PlotEntry> entries;
    bool skippedPieces = false; // a piece did not fit and was left out
};

// Reads TEXT piece by piece (spaces around numbers are allowed). An entry
// with a bad colour is skipped whole; a bad range alone, and so is a range
// that starts beyond MAXROWS (the rows of the document; -1: no bound), where
// no hit of the document can, or ends far past it, further than any term's
// last "+" reaches. Empty entries are kept as empty PlotEntry values (color
// empty).
ParsedPlotValues parsePlotValues(const QString &text, int64_t maxRows = -1);

// TEXT as parsePlotValues reads it, written back: the text itself when no
// piece was skipped, else the entries that read back (SKIPPED tells).
QString cleanPlotValues(const QString &text, int64_t maxRows, bool *skipped);

// "COLOR:s-e,s-e,..." of RANGES in the given order.
QString formatPlotEntry(const QString &color, const QVector<PlotRange> &ranges);

// Whether TEXT is a colour as entries carry it: "#" and six hex digits.
bool isPlotColor(const QString &text);

// The warning when a read skipped pieces.
extern const char *const kPlotValuesSkipped;

} // namespace lexmera
