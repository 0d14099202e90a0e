// Guessing how a delimited text file is written from a sample of its start:
// the delimiter, whether a space follows each delimiter, and whether the first
// row holds column names. The word-list imports use it before they read a file
// with the shared reader (csv_reader.h), which does the actual parsing; the
// double-quote convention is the reader's. Pure functions, any thread.
#pragma once

#include "base/result.h"
#include "corpus/convert/csv_reader.h"

#include <QChar>
#include <QString>

namespace lexmera {

// How many characters of a file the guesses look at.
inline constexpr int kCsvSampleSize = 1024;

struct CsvDialect
{
    QChar delimiter = QLatin1Char(',');
    // Every delimiter of the sample is followed by a space, which then belongs
    // to the delimiter and not to the next field.
    bool skipInitialSpace = false;
};

// The first kCsvSampleSize characters of TEXT. When TEXT is longer and the
// sample holds a line break, the sample ends after its last line break, so
// that no row cut in half takes part in the guesses.
QString csvSample(const QString &text);

// The dialect of SAMPLE. Candidates are comma, tab, semicolon, pipe, colon and
// space; the one that splits the rows into the same number (two or more) of
// fields most consistently wins, earlier candidates winning ties. Delimiters
// inside double-quoted fields do not count. Fails with "Could not determine
// delimiter" when no candidate gives any row two fields, and with the reader's
// parse error when a quoted field of the sample is never closed.
Result<CsvDialect> sniffCsvDialect(const QString &sample);

// Whether the first row of SAMPLE (read with DIALECT) holds column names.
// Up to 21 later rows with as many fields as the first take part. Per column:
// when all their values read as numbers, the column votes for a header if the
// first row's cell does not, and against it if it does; when all are
// non-numeric texts of one length, it votes for a header if the first row's
// cell has another length, against it otherwise; mixed values do not vote, and
// a column without any such row votes for a header. A header needs more votes
// for than against.
bool csvHasHeader(const QString &sample, const CsvDialect &dialect);
// As above with the dialect sniffed from SAMPLE; false when that fails.
bool csvHasHeader(const QString &sample);

// TEXT parsed with DIALECT by the shared reader, with the space after each
// delimiter removed when the dialect says so.
CsvTable parseCsvText(const QString &text, const CsvDialect &dialect);

} // namespace lexmera
