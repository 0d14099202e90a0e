// Delimited text files (comma- or tab-separated) as the spreadsheet convention
// writes them: a field in double quotes may hold the delimiter, line breaks and
// doubled double quotes. Metadata files and word-list imports read through
// here; decoding is convert/text_codec.h's, and guessing a file's delimiter and
// header is left to the caller. Pure functions, callable from any thread.
#pragma once

#include "corpus/convert/text_codec.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

// Why reading a delimited file failed.
struct CsvError
{
    enum class Kind { None, Open, Decode, Parse };
    Kind kind = Kind::None;
    // The whole error text, its kind first: the reader's texts for Open and
    // Decode ("Exception: ...", "DecodeError: ..."), "CsvError: ..." for Parse.
    QString message;

    QString text() const { return message; }
};

// Rows of cells, empty lines left out; or the error that stopped the read.
struct CsvTable
{
    QVector<QStringList> rows;
    // For each row, the line of the text it starts on, counted from 1 (a
    // row whose quoted field holds line breaks spans further lines).
    QVector<int> rowLines;
    CsvError error;

    bool ok() const { return error.kind == CsvError::Kind::None; }
};

// TEXT split into rows at CR, LF or CRLF outside quotes and into cells at
// DELIMITER. Quotes open a quoted field only at the start of a field; a quote
// inside an unquoted field is kept as text, and text after a closing quote is
// appended to the field. Lines without any character are skipped; a quoted
// field left open at the end of the text is a Parse error. QUOTE is the
// quoting character (a dialect guess may find another than the double quote).
CsvTable parseDelimitedText(const QString &text, QChar delimiter, QChar quote = QLatin1Char('"'));

// Reads PATH as UTF-8 (a leading byte-order mark dropped; undecodable bytes
// after MODE) and parses it with DELIMITER.
CsvTable readDelimitedFile(const QString &path, QChar delimiter, DecodeErrors mode,
                           QChar quote = QLatin1Char('"'));

} // namespace lexmera
