// Delimiter and header guesses for delimited text. Each candidate delimiter is
// tried with the shared reader itself, so quoted fields are seen exactly as the
// later read will see them; the header vote compares the first row with the
// types of the rows below it.
#include "corpus/convert/csv_sniffer.h"

#include <QHash>
#include <QVector>

#include <optional>

namespace lexmera {

namespace {

// Order matters: a later candidate replaces the best only with a strictly higher score, so earlier
// candidates win ties.
const QChar kCandidates[] = {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'),
                             QLatin1Char('|'), QLatin1Char(':'),  QLatin1Char(' ')};

// Share of ROWS that have the most common field count, when that count is two
// or more; nothing when no count of two or more occurs. Of two counts that are
// equally common the larger is taken.
std::optional<double> consistency(const QVector<QStringList> &rows)
{
    // For rows of 3, 3, 2 and 1 fields, count 3 holds 2 of 4 rows, giving a score of 0.5;
    // one-field rows stay in the divisor. Preferring the larger count on ties makes the result
    // independent of QHash's iteration order.
    QHash<int, int> frequency;
    for (const QStringList &row : rows)
        ++frequency[row.size()];
    int bestCount = 0;
    int bestRows = 0;
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it) {
        if (it.key() < 2)
            continue;
        if (it.value() > bestRows || (it.value() == bestRows && it.key() > bestCount)) {
            bestCount = it.key();
            bestRows = it.value();
        }
    }
    if (bestRows == 0)
        return std::nullopt;
    return double(bestRows) / double(rows.size());
}

// False when no row has a second cell, so a sample that never splits cannot set skipInitialSpace.
bool everyLaterCellStartsWithSpace(const QVector<QStringList> &rows)
{
    bool any = false;
    for (const QStringList &row : rows) {
        for (int i = 1; i < row.size(); ++i) {
            if (!row.at(i).startsWith(QLatin1Char(' ')))
                return false;
            any = true;
        }
    }
    return any;
}

// Surrounding white space is ignored, and an empty cell does not read as a number.
bool readsAsNumber(const QString &cell)
{
    bool ok = false;
    cell.trimmed().toDouble(&ok);
    return ok;
}

// What the header vote knows of one column's values below the first row.
struct ColumnType
{
    // Length holds the one text length seen so far; length stays 0 for Number. Mixed means values
    // of both kinds, or texts of different lengths.
    enum class Kind { Unknown, Number, Length, Mixed };
    Kind kind = Kind::Unknown;
    int length = 0;
};

} // namespace

QString csvSample(const QString &text)
{
    if (text.size() <= kCsvSampleSize)
        return text;
    QString sample = text.left(kCsvSampleSize);
    const int lastBreak =
        std::max(sample.lastIndexOf(QLatin1Char('\n')), sample.lastIndexOf(QLatin1Char('\r')));
    // With no break, or only one at index 0, the cut sample stays as it is, for example 1024
    // characters of one long line.
    if (lastBreak > 0)
        sample.truncate(lastBreak + 1);
    return sample;
}

Result<CsvDialect> sniffCsvDialect(const QString &sample)
{
    std::optional<CsvDialect> best;
    double bestScore = 0;
    QString parseError;
    for (const QChar candidate : kCandidates) {
        // Each candidate is parsed with the double quote. A parse failure is remembered, the last
        // one kept, and it is reported only when no candidate scores.
        const CsvTable table = parseDelimitedText(sample, candidate);
        if (!table.ok()) {
            parseError = table.error.text();
            continue;
        }
        const std::optional<double> score = consistency(table.rows);
        // An empty score means no row had two fields under this candidate. For the lines a;b and
        // c;d, comma and the others score nothing, and semicolon scores 1.0 and wins.
        if (!score || (best && *score <= bestScore))
            continue;
        bestScore = *score;
        // Never set for the space delimiter, since with it every space splits fields.
        best = CsvDialect{candidate, candidate != QLatin1Char(' ') &&
                                         everyLaterCellStartsWithSpace(table.rows)};
    }
    if (best)
        return *best;
    if (!parseError.isEmpty())
        return makeError(parseError);
    return makeError(QStringLiteral("Could not determine delimiter"));
}

CsvTable parseCsvText(const QString &text, const CsvDialect &dialect)
{
    CsvTable table = parseDelimitedText(text, dialect.delimiter);
    if (!dialect.skipInitialSpace)
        return table;
    // Only cells after the first are stripped, and they lose all their leading spaces, not just
    // one.
    for (QStringList &row : table.rows) {
        for (int i = 1; i < row.size(); ++i) {
            QString &cell = row[i];
            int spaces = 0;
            while (spaces < cell.size() && cell.at(spaces) == QLatin1Char(' '))
                ++spaces;
            cell.remove(0, spaces);
        }
    }
    return table;
}

// Example: the header name,age over the rows anna,31 and bob,40. Column 0 has lengths 4 and 3, so
// it is Mixed and does not vote. Column 1 is Number and "age" is not, giving +1. One vote makes a
// header.
bool csvHasHeader(const QString &sample, const CsvDialect &dialect)
{
    const CsvTable table = parseCsvText(sample, dialect);
    if (!table.ok() || table.rows.isEmpty())
        return false;
    const QStringList &header = table.rows.first();
    QVector<ColumnType> columns(header.size());

    constexpr int kRowsToCheck = 21;
    int checked = 0;
    // Rows with another field count are skipped and do not count toward the 21.
    for (int r = 1; r < table.rows.size() && checked < kRowsToCheck; ++r) {
        const QStringList &row = table.rows.at(r);
        if (row.size() != header.size())
            continue;
        ++checked;
        for (int c = 0; c < row.size(); ++c) {
            ColumnType &column = columns[c];
            const QString &cell = row.at(c);
            ColumnType seen;
            if (readsAsNumber(cell))
                seen.kind = ColumnType::Kind::Number;
            else
                seen = {ColumnType::Kind::Length, int(cell.size())};
            if (column.kind == ColumnType::Kind::Unknown)
                column = seen;
            else if (column.kind != seen.kind || column.length != seen.length)
                column.kind = ColumnType::Kind::Mixed;
        }
    }

    int votes = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const QString &name = header.at(c);
        switch (columns.at(c).kind) {
        // No row matched the header's width, as in a one-row sample, so the column votes for a
        // header.
        case ColumnType::Kind::Unknown:
            ++votes;
            break;
        case ColumnType::Kind::Number:
            votes += readsAsNumber(name) ? -1 : 1;
            break;
        case ColumnType::Kind::Length:
            votes += name.size() != columns.at(c).length ? 1 : -1;
            break;
        case ColumnType::Kind::Mixed:
            break;
        }
    }
    return votes > 0;
}

bool csvHasHeader(const QString &sample)
{
    const Result<CsvDialect> dialect = sniffCsvDialect(sample);
    return dialect.ok() && csvHasHeader(sample, dialect.value());
}

} // namespace lexmera
