// Delimited-text reading: a UTF-8 decoder that stops or skips on bad bytes (ICU's
// U8_NEXT finds the maximal ill-formed subsequence) and a one-pass state
// machine for the spreadsheet quoting convention.
#include "corpus/csv_reader.h"

#include <QFile>

#include <unicode/utf8.h>

namespace lexmera {

// Only Open and Decode have names of their own; Parse and None both fall through to the generic
// "CsvError".
QString CsvError::kindName() const
{
    switch (kind) {
    case Kind::Open:
        return QStringLiteral("ReadError");
    case Kind::Decode:
        return QStringLiteral("EncodingError");
    case Kind::Parse:
    case Kind::None:
        break;
    }
    return QStringLiteral("CsvError");
}

// Sets *ok to true at the start, so only the strict failure path clears it; both out-parameters
// may be null. U8_NEXT moves i past either one whole code point or one ill-formed sequence, and
// sets c negative in the second case.
QString decodeUtf8(const QByteArray &bytes, DecodeErrors mode, bool *ok, QString *message)
{
    if (ok)
        *ok = true;
    const auto *s = reinterpret_cast<const uint8_t *>(bytes.constData());
    const int32_t length = bytes.size();
    int32_t i = 0;
    // The byte-order mark EF BB BF is skipped only at offset 0; anywhere else it decodes as
    // U+FEFF.
    if (length >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        i = 3;
    QString out;
    // A UTF-8 sequence never yields more UTF-16 units than it has bytes (four bytes give a
    // surrogate pair), so this reservation is enough for the whole text.
    out.reserve(length - i);
    while (i < length) {
        // start keeps the offset of the sequence's first byte, because U8_NEXT has already moved i
        // past it. For the bytes 41 C3 28, the error is reported as byte 0xc3 at offset 1. In
        // Ignore mode, i already points at 28, which then decodes as '('.
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            if (mode == DecodeErrors::Ignore)
                continue;
            if (ok)
                *ok = false;
            if (message)
                *message = QStringLiteral("invalid UTF-8 byte 0x%1 at byte offset %2")
                               .arg(s[start], 2, 16, QLatin1Char('0'))
                               .arg(start);
            // A strict failure returns a null string, never the text decoded so far.
            return QString();
        }
        // Code points above U+FFFF become two units; U+1F600, for example, becomes D83D DE00.
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

// Reads the text one character at a time. The state decides whether a quote, a delimiter or a line
// break is syntax or field text.
CsvTable parseDelimitedText(const QString &text, QChar delimiter)
{
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    const QChar quote(QLatin1Char('"'));
    CsvTable table;
    QStringList row;
    QString field;
    State state = State::FieldStart;
    bool rowHasContent = false; // a line of no characters at all is no row
    int line = 1;
    // Records the line of the opening quote, so an unterminated field can be reported where it
    // began rather than at the end of the text.
    int quoteLine = 0;

    auto endField = [&] {
        row.append(field);
        field.clear();
    };
    auto endRow = [&] {
        // endField runs first so the row's last field is added. A line holding only "," or only ""
        // has content, so it gives a row of empty fields.
        if (rowHasContent) {
            endField();
            table.rows.append(row);
        }
        row.clear();
        field.clear();
        rowHasContent = false;
        state = State::FieldStart;
    };

    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const bool lineBreak = c == QLatin1Char('\n') || c == QLatin1Char('\r');
        // Inside quotes, delimiters and line breaks are plain field text. The line counter
        // advances only on LF here, so a CRLF counts once.
        if (state == State::Quoted) {
            if (c == quote) {
                state = State::QuoteInQuoted;
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field.append(c);
            }
            continue;
        }
        // After a closing quote, a second quote is an escaped quote, so "a""b" gives a"b. Any
        // other character falls through to the unquoted handling below: "a"b gives ab, and "a",
        // ends the field at the delimiter.
        if (state == State::QuoteInQuoted) {
            if (c == quote) {
                field.append(quote);
                state = State::Quoted;
                continue;
            }
            state = State::Unquoted; // text after the closing quote joins the field
        }
        if (lineBreak) {
            // Consumes the LF of a CRLF pair so the pair counts as one line break and does not end
            // a second, empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRow();
            continue;
        }
        rowHasContent = true;
        if (c == delimiter) {
            endField();
            state = State::FieldStart;
        } else if (c == quote && state == State::FieldStart) {
            state = State::Quoted;
            quoteLine = line;
        } else {
            field.append(c);
            state = State::Unquoted;
        }
    }
    // An open quote at the end of the text discards every row already parsed, so the result holds
    // only the error. Ending in QuoteInQuoted is fine, because the quote just read closed the
    // field.
    if (state == State::Quoted) {
        table.rows.clear();
        table.error = {
            CsvError::Kind::Parse,
            QStringLiteral("unterminated quoted field starting on line %1").arg(quoteLine)};
        return table;
    }
    // Flushes a last row that has no line break after it. If the text ended with a line break,
    // rowHasContent is false and nothing is added.
    endRow();
    return table;
}

// A failure to open the file and a failure while reading it both give Kind::Open; undecodable
// bytes give Decode; otherwise the parser's own result is returned.
CsvTable readDelimitedFile(const QString &path, QChar delimiter, DecodeErrors mode)
{
    CsvTable table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        table.error = {CsvError::Kind::Open, file.errorString()};
        return table;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        table.error = {CsvError::Kind::Open, file.errorString()};
        return table;
    }
    bool ok = true;
    QString message;
    const QString text = decodeUtf8(bytes, mode, &ok, &message);
    if (!ok) {
        table.error = {CsvError::Kind::Decode, message};
        return table;
    }
    return parseDelimitedText(text, delimiter);
}

} // namespace lexmera
