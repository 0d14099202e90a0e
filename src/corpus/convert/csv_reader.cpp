// Delimited-text reading: a one-pass state machine for the spreadsheet quoting
// convention over text decoded by the shared text codec.
#include "corpus/convert/csv_reader.h"

namespace lexmera {

CsvTable parseDelimitedText(const QString &text, QChar delimiter, QChar quote)
{
    // FieldStart means nothing of the current field has been read, and only there does a quote
    // open a quoted field. QuoteInQuoted means a quote was just seen inside quotes: either the
    // first of a doubled pair or the closing one.
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
    CsvTable table;
    QStringList row;
    QString field;
    State state = State::FieldStart;
    bool rowHasContent = false; // a line of no characters at all is no row
    int line = 1;
    int rowLine = 1;
    int quoteLine = 0;

    auto endField = [&] {
        row.append(field);
        field.clear();
    };
    // The last field is closed here, so a line ending in the delimiter gets a trailing empty cell
    // ("a," gives [a, ""]). The state goes back to FieldStart so the next line's first quote opens
    // a field.
    auto endRow = [&] {
        if (rowHasContent) {
            endField();
            table.rows.append(row);
            table.rowLines.append(rowLine);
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
        // Inside quotes the delimiter, CR and LF are field text, and only LF advances the line
        // count.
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
        // Not a doubled quote, so the field was closed. C is then handled below like any character
        // of an unquoted field: a delimiter or a break ends the field, and other text joins it.
        if (state == State::QuoteInQuoted) {
            if (c == quote) {
                field.append(quote);
                state = State::Quoted;
                continue;
            }
            state = State::Unquoted; // text after the closing quote joins the field
        }
        // CRLF is one break; skipping the LF keeps the line count from advancing twice.
        if (lineBreak) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            endRow();
            continue;
        }
        if (!rowHasContent)
            rowLine = line;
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
    // An open quote at the end discards every row already read, so the caller gets only the error.
    if (state == State::Quoted) {
        table.rows.clear();
        table.rowLines.clear();
        table.error = {CsvError::Kind::Parse,
                       QStringLiteral("CsvError: unterminated quoted field starting on line %1")
                           .arg(quoteLine)};
        return table;
    }
    // Flushes the last row when the text does not end with a break.
    endRow();
    return table;
}

// A failed read or decode returns a table with no rows and Kind Open or Decode.
CsvTable readDelimitedFile(const QString &path, QChar delimiter, DecodeErrors mode, QChar quote)
{
    CsvTable table;
    const Result<QByteArray> bytes = readFileBytes(path);
    if (!bytes) {
        table.error = {CsvError::Kind::Open, bytes.error().text()};
        return table;
    }
    const Result<QString> text = decodeText(bytes.value(), QStringLiteral("utf_8_sig"), mode, path);
    if (!text) {
        table.error = {CsvError::Kind::Decode, text.error().text()};
        return table;
    }
    return parseDelimitedText(text.value(), delimiter, quote);
}

} // namespace lexmera
