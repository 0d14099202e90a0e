// Delimited text files (comma- or tab-separated) as the spreadsheet convention
// writes them: a field in double quotes may hold the delimiter, line breaks and
// doubled double quotes. Also the UTF-8 decoding of such files under the
// encoding-error mode. Metadata files and word-list imports read through here;
// guessing a file's delimiter and header is left to its caller.
// Pure functions, callable from any thread.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

// What to do with bytes that are not valid UTF-8: fail the read (Strict, the
// program's default) or drop them silently (Ignore).
enum class DecodeErrors { Strict, Ignore };

// Why reading a delimited file failed.
struct CsvError
{
    enum class Kind { None, Open, Decode, Parse };
    Kind kind = Kind::None;
    QString message; // what went wrong, without the path

    // The kind's name: "ReadError", "EncodingError" or "CsvError".
    QString kindName() const;
    // "{kindName}: {message}".
    QString text() const { return kindName() + QStringLiteral(": ") + message; }
};

// Rows of cells, empty lines left out; or the error that stopped the read.
struct CsvTable
{
    QVector<QStringList> rows;
    CsvError error;

    bool ok() const { return error.kind == CsvError::Kind::None; }
};

// BYTES as UTF-8, a leading byte-order mark dropped. Strict: the first
// undecodable sequence fails with its byte offset in MESSAGE (and OK false).
// Ignore: undecodable sequences are dropped.
QString decodeUtf8(const QByteArray &bytes, DecodeErrors mode, bool *ok = nullptr,
                   QString *message = nullptr);

// TEXT split into rows at CR, LF or CRLF outside quotes and into cells at
// DELIMITER. Quotes open a quoted field only at the start of a field; a quote
// inside an unquoted field is kept as text, and text after a closing quote is
// appended to the field. Lines without any character are skipped; a quoted
// field left open at the end of the text is a Parse error.
CsvTable parseDelimitedText(const QString &text, QChar delimiter);

// Reads PATH (UTF-8, mode as above) and parses it with DELIMITER.
CsvTable readDelimitedFile(const QString &path, QChar delimiter, DecodeErrors mode);

} // namespace lexmera
