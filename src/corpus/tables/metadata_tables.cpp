// Metadata tables: header cells become unique column names, data rows are
// matched to documents by three name keys (full name, last path component,
// stem) or by doc_id, derived categories fill the gaps, and both tables are
// rewritten in one go. Column names come from user files, so every one goes
// through quoteIdentifier and every value is bound.
#include "corpus/tables/metadata_tables.h"

#include "corpus/store/sqlite_db.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace lexmera {

namespace {

// doc_id and filename are the fixed first two columns of doc_metadata; header cells are compared
// with them after trimming and lower-casing.
const QString kDocId = QStringLiteral("doc_id");
const QString kFilename = QStringLiteral("filename");
const QString kAutoCategory = QStringLiteral("auto_category");

// A cell such as " Filename " or "DOC_ID" is a lookup column and never becomes a metadata column.
bool isLookupCell(const QString &cell)
{
    const QString key = cell.trimmed().toLower();
    return key == kDocId || key == kFilename;
}

// The part after the last "/" or "\".
QString lastPathComponent(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so with neither separator mid(0) returns
    // the whole text. For example, "a\\b/c.txt" gives "c.txt".
    const int cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// NAME without its last extension; leading dots do not start an extension
// (".profile" has none).
QString stemOf(const QString &name)
{
    // FIRST counts the leading dots; a dot only starts an extension after them. "notes.tar.gz"
    // gives "notes.tar", ".profile.txt" gives ".profile", and "..x" stays "..x".
    int first = 0;
    while (first < name.size() && name.at(first) == QLatin1Char('.'))
        ++first;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > first ? name.left(dot) : name;
}

// The keys a name is known under: itself, its last component and that
// component's stem, trimmed and lower-cased, without empty or repeated keys.
QStringList nameKeys(const QString &name)
{
    // For example, "Texts/Doc1.TXT" gives the keys "texts/doc1.txt", "doc1.txt" and "doc1".
    const QString full = name.trimmed().toLower();
    const QString base = lastPathComponent(full).trimmed();
    const QString stem = stemOf(base).trimmed();
    QStringList keys;
    for (const QString &k : {full, base, stem})
        if (!k.isEmpty() && !keys.contains(k))
            keys.append(k);
    return keys;
}

// A whole number as the user may write it: optional sign, decimal digits.
bool parseWholeNumber(const QString &text, qint64 *value)
{
    // The pattern rejects blanks, decimals and exponents. toLongLong then reports failure for
    // values outside qint64, so the function returns false for those.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

QString cleanColumnName(const QString &cell)
{
    QString name = cell.trimmed();
    // Every double quote is removed, not only the outer ones, so "\"doc_id\"" cleans to doc_id.
    name.remove(QLatin1Char('"'));
    // Line breaks become blanks; so do the other control characters, which
    // SQL text cannot carry reliably (a NUL would cut the statement).
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return name.trimmed();
}

// Several documents can share a key, for example "a.txt" and "a.csv" under "a", so one filename
// cell can match more than one document.
struct DocIndex
{
    QHash<QString, QVector<qint64>> byKey; // each document once per key, in doc_id order
    QHash<qint64, QString> names;          // doc_id -> doc_file_name
};

Result<DocIndex> loadDocIndex(SqliteDb &con)
{
    // Rows are read in doc_id order, which gives the order of each byKey list.
    auto stmt =
        con.prepare(QStringLiteral("SELECT doc_id, doc_file_name FROM docs ORDER BY doc_id"));
    if (!stmt)
        return makeError(QStringLiteral("The documents of the corpus could not be read."),
                         stmt.error().detail.isEmpty() ? stmt.error().message
                                                       : stmt.error().detail);
    DocIndex index;
    Statement::Step step;
    while ((step = stmt->step()) == Statement::Step::Row) {
        const qint64 docId = stmt->int64(0);
        const QString name = stmt->text(1);
        index.names.insert(docId, name);
        for (const QString &key : nameKeys(name))
            index.byKey[key].append(docId);
    }
    // A read error discards the partial index.
    if (step == Statement::Step::Error)
        return makeError(QStringLiteral("The documents of the corpus could not be read."),
                         con.errorMessage());
    return index;
}

// One row of doc_metadata: column index -> value; a column it lacks is null.
struct MetadataRow
{
    qint64 docId = 0;
    QString filename;
    // The keys are positions in start()'s combined column list, not cell positions in the file, so
    // rows from different files use disjoint key ranges.
    QHash<int, QString> values;
};

Error databaseError(SqliteDb &con, const Error &fallback = Error())
{
    QString detail = con.errorMessage();
    // SQLite reports "not an error" when nothing failed; then the fallback's detail, or else its
    // message, is used.
    if (detail.isEmpty() || detail == QLatin1String("not an error"))
        detail = fallback.detail.isEmpty() ? fallback.message : fallback.detail;
    return makeError(QStringLiteral("The document metadata tables could not be written."), detail);
}

} // namespace

QString FileReadReport::message() const
{
    // One entry makes the text singular: "The following metadata file could not be read."
    const QString noun = entries.size() == 1 ? QStringLiteral("file") : QStringLiteral("files");
    return QStringLiteral("The following %1 %2 could not be read.\nSee the error report below.")
        .arg(file_type, noun);
}

QString FileReadReport::detail() const
{
    // Entries are separated by a blank line.
    return entries.join(QStringLiteral("\n\n"));
}

// Skips lookup cells and names each other cell uniquely, adding each chosen name to TAKEN so later
// headers see it. An empty or all-quote cell falls back to metadata_col_N with N = position + 2;
// for example, the third cell gets metadata_col_4. The display name keeps the trimmed original
// cell.
QVector<QPair<int, MetadataColumn>> metadataColumnsForHeader(const QStringList &header,
                                                             QStringList &taken)
{
    // SQLite compares identifiers without regard to case, so names are unique
    // by their case-folded form: "Genre" after "genre" becomes "Genre_2".
    QSet<QString> folded;
    // doc_id and filename are always reserved, so no metadata column can take them.
    for (const QString &name : {kDocId, kFilename})
        folded.insert(name.toCaseFolded());
    for (const QString &name : taken)
        folded.insert(name.toCaseFolded());
    auto isTaken = [&](const QString &name) { return folded.contains(name.toCaseFolded()); };

    QVector<QPair<int, MetadataColumn>> columns;
    for (int i = 0; i < header.size(); ++i) {
        const QString &cell = header.at(i);
        if (isLookupCell(cell))
            continue;
        const QString fallback = QStringLiteral("metadata_col_%1").arg(i + 2);
        QString display = cell.trimmed();
        if (display.isEmpty())
            display = fallback;
        QString name = cleanColumnName(cell);
        if (name.isEmpty())
            name = fallback;
        if (isTaken(name)) {
            const QString lower = name.toCaseFolded();
            QString alias;
            // A cleaned cell that folds to a reserved name, such as "\"doc_id\"", first tries
            // doc_id_original.
            if (lower == kDocId || lower == kFilename)
                alias = lower + QStringLiteral("_original");
            if (!alias.isEmpty() && !isTaken(alias)) {
                name = alias;
            } else {
                // Otherwise the first free suffix from 2 is used: "genre", "Genre", "GENRE" become
                // genre, Genre_2, GENRE_3.
                int n = 2;
                while (isTaken(name + QLatin1Char('_') + QString::number(n)))
                    ++n;
                name = name + QLatin1Char('_') + QString::number(n);
            }
        }
        // Recorded at once so later cells of the same header collide with it too.
        folded.insert(name.toCaseFolded());
        taken.append(name);
        columns.append({i, MetadataColumn{name, display}});
    }
    return columns;
}

// The connection is held by reference and must outlive the object.
CreateMetaDataTables::CreateMetaDataTables(QStringList metadata_files, SqliteDb &con,
                                           QVector<DerivedMetadataRow> doc_metadata_rows,
                                           bool auto_metadata_docs, DecodeErrors decodeErrors)
    : m_files(std::move(metadata_files)), m_con(con), m_derived(std::move(doc_metadata_rows)),
      m_autoMetadata(auto_metadata_docs), m_decodeErrors(decodeErrors)
{
}

// Problems with a single file go into the report and that file is skipped; only database failures
// return an Error. When no rows result, neither table is touched.
Result<FileReadReport> CreateMetaDataTables::start()
{
    FileReadReport report;
    report.file_type = QStringLiteral("metadata");
    auto fail = [&report](const QString &path, const QString &reason) {
        report.entries.append(path + QStringLiteral("\nError: ") + reason);
    };

    QVector<MetadataColumn> columns;
    QStringList taken;
    QVector<MetadataRow> rows;
    DocIndex docs;
    bool docsLoaded = false;

    for (const QString &path : m_files) {
        // Files ending in .csv, in any letter case, split at commas; every other file splits at
        // tabs.
        const QChar delimiter = path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)
                                    ? QLatin1Char(',')
                                    : QLatin1Char('\t');
        const CsvTable table = readDelimitedFile(path, delimiter, m_decodeErrors);
        if (!table.ok()) {
            fail(path, table.error.text());
            continue;
        }
        if (table.rows.isEmpty()) {
            fail(path, QStringLiteral("The metadata file has no header row."));
            continue;
        }
        const QStringList &header = table.rows.first();
        int lookup = -1;
        bool byFilename = false;
        // A filename column wins over a doc_id column when both are present; the first matching
        // cell of each kind counts.
        for (int i = 0; i < header.size() && lookup < 0; ++i)
            if (header.at(i).trimmed().toLower() == kFilename) {
                lookup = i;
                byFilename = true;
            }
        for (int i = 0; i < header.size() && lookup < 0; ++i)
            if (header.at(i).trimmed().toLower() == kDocId)
                lookup = i;
        if (lookup < 0) {
            fail(path, QStringLiteral("The metadata file must contain either a 'filename' or "
                                      "'doc_id' header."));
            continue;
        }
        // The documents are loaded once, only when a file has a usable lookup column; a read
        // failure aborts the whole build.
        if (!docsLoaded) {
            Result<DocIndex> loaded = loadDocIndex(m_con);
            if (!loaded)
                return loaded.error();
            docs = std::move(loaded.value());
            docsLoaded = true;
        }

        // doc_metadata must stay within SQLite's column limit with doc_id,
        // filename and a derived category; a file that would pass it is
        // refused on its own so that the other files and the build go on.
        const int maxColumns = sqlite3_limit(m_con.handle(), SQLITE_LIMIT_COLUMN, -1) - 3;
        // Names are chosen on a copy, so a refused file leaves TAKEN and COLUMNS unchanged. For
        // example, a column limit of 2000 gives maxColumns 1997.
        QStringList fileTaken = taken;
        const auto fileColumns = metadataColumnsForHeader(header, fileTaken);
        if (columns.size() + fileColumns.size() > maxColumns) {
            fail(path, QStringLiteral("The metadata file has too many columns: %1, where a corpus "
                                      "can hold at most %2 metadata columns in all.")
                           .arg(fileColumns.size())
                           .arg(maxColumns));
            continue;
        }
        taken = fileTaken;
        // This file's columns occupy positions firstColumn onward in COLUMNS, which is how the row
        // values are keyed.
        const int firstColumn = columns.size();
        for (const auto &entry : fileColumns)
            columns.append(entry.second);

        bool anyLookupValue = false;
        bool anyMatch = false;
        // Row 0 is the header. Short rows read missing cells as empty through value().
        for (int r = 1; r < table.rows.size(); ++r) {
            const QStringList &cells = table.rows.at(r);
            const QString value = cells.value(lookup).trimmed();
            if (value.isEmpty())
                continue;
            anyLookupValue = true;

            QVector<qint64> matches;
            if (byFilename) {
                // Every key of the cell is tried, so "Doc1" matches each document whose stem is
                // doc1. Duplicate matches are dropped.
                for (const QString &key : nameKeys(value))
                    for (qint64 docId : docs.byKey.value(key))
                        if (!matches.contains(docId))
                            matches.append(docId);
            } else {
                qint64 docId = 0;
                // A doc_id must be a whole number naming an existing document; anything else is
                // skipped quietly.
                if (parseWholeNumber(value, &docId) && docs.names.contains(docId))
                    matches.append(docId);
            }
            if (matches.isEmpty())
                continue;
            anyMatch = true;

            QHash<int, QString> values;
            for (int c = 0; c < fileColumns.size(); ++c)
                values.insert(firstColumn + c, cells.value(fileColumns.at(c).first).trimmed());
            for (qint64 docId : matches) {
                // The filename column holds the cell as written when matched by filename; for a
                // doc_id match it holds the stem of the document's file name.
                const QString filename =
                    byFilename ? value : stemOf(lastPathComponent(docs.names.value(docId)));
                rows.append(MetadataRow{docId, filename, values});
            }
        }
        // Only files with lookup values of which none matched are reported; their columns stay in
        // COLUMNS.
        if (anyLookupValue && !anyMatch)
            fail(path,
                 QStringLiteral("No metadata rows could be mapped to docs by filename or doc_id."));
    }

    // Derived categories: the last row of a document counts, documents in the
    // order of their first row.
    QVector<qint64> derivedOrder;
    QHash<qint64, DerivedMetadataRow> derivedByDoc;
    if (m_autoMetadata) {
        for (const DerivedMetadataRow &row : m_derived) {
            // Names and categories are trimmed and rows without a name are skipped. A later row
            // for the same document replaces the earlier one, while derivedOrder keeps the first
            // position.
            DerivedMetadataRow clean{row.doc_id, row.name.trimmed(), row.category.trimmed()};
            if (clean.name.isEmpty())
                continue;
            if (!derivedByDoc.contains(clean.doc_id))
                derivedOrder.append(clean.doc_id);
            derivedByDoc.insert(clean.doc_id, clean);
        }
    }
    if (!derivedOrder.isEmpty()) {
        // A file column named auto_category (in any letter case) is the one the
        // derived categories fill.
        int autoColumn = -1;
        // Matches the final column name exactly, apart from letter case, so a header
        // "Auto_Category" is the one that gets filled.
        for (int c = 0; c < columns.size() && autoColumn < 0; ++c)
            if (columns.at(c).name.compare(kAutoCategory, Qt::CaseInsensitive) == 0)
                autoColumn = c;
        if (autoColumn < 0) {
            autoColumn = columns.size();
            columns.append(MetadataColumn{kAutoCategory, kAutoCategory});
        }
        // Built before derived-only rows are appended, so it covers only rows taken from the
        // files.
        QHash<qint64, QVector<int>> fileRowsByDoc;
        for (int i = 0; i < rows.size(); ++i)
            fileRowsByDoc[rows.at(i).docId].append(i);
        for (qint64 docId : derivedOrder) {
            const DerivedMetadataRow &derived = derivedByDoc.value(docId);
            const QVector<int> fileRows = fileRowsByDoc.value(docId);
            if (fileRows.isEmpty()) {
                // A document without file rows gets its own row, with the derived name as its
                // filename and only the category set.
                rows.append(MetadataRow{docId, derived.name, {{autoColumn, derived.category}}});
                continue;
            }
            // A category from a file wins; only empty or missing cells take the derived one.
            for (int i : fileRows)
                if (rows[i].values.value(autoColumn).trimmed().isEmpty())
                    rows[i].values.insert(autoColumn, derived.category);
        }
    }

    // With no rows, the existing doc_metadata and doc_metadata_columns stay as they were.
    if (rows.isEmpty())
        return report;

    QStringList definitions{QStringLiteral("\"doc_id\" INTEGER NOT NULL"),
                            QStringLiteral("\"filename\" TEXT NOT NULL")};
    for (const MetadataColumn &column : columns)
        definitions.append(quoteIdentifier(column.name) + QStringLiteral(" TEXT"));
    // Both tables are dropped and recreated by a single exec, each with its full column list.
    const QString ddl =
        QStringLiteral("DROP TABLE IF EXISTS doc_metadata;"
                       "CREATE TABLE doc_metadata (%1);"
                       "DROP TABLE IF EXISTS doc_metadata_columns;"
                       "CREATE TABLE doc_metadata_columns ("
                       "column_name TEXT NOT NULL PRIMARY KEY, display_name TEXT NOT NULL, "
                       "ordinal INTEGER NOT NULL, hidden INTEGER NOT NULL DEFAULT 0);")
            .arg(definitions.join(QStringLiteral(", ")));
    if (Status s = m_con.exec(ddl); !s)
        return databaseError(m_con, s.error());

    auto columnInsert = m_con.prepare(QStringLiteral(
        "INSERT INTO doc_metadata_columns (column_name, display_name, ordinal, hidden) "
        "VALUES (?, ?, ?, ?)"));
    if (!columnInsert)
        return databaseError(m_con, columnInsert.error());
    // doc_id and filename come first with ordinals 0 and 1 and are hidden, as is any column
    // displayed as filename.
    QVector<MetadataColumn> described{{kDocId, kDocId}, {kFilename, kFilename}};
    described += columns;
    for (int i = 0; i < described.size(); ++i) {
        const MetadataColumn &column = described.at(i);
        const bool hidden = i < 2 || column.display_name.trimmed().toLower() == kFilename;
        columnInsert->bind(1, column.name.toUtf8())
            .bind(2, column.display_name.toUtf8())
            .bind(3, i)
            .bind(4, hidden ? 1 : 0);
        if (!columnInsert->run())
            return databaseError(m_con);
    }

    // One placeholder per column in table order: doc_id, filename, then COLUMNS.
    QStringList placeholders;
    for (int i = 0; i < columns.size() + 2; ++i)
        placeholders.append(QStringLiteral("?"));
    auto rowInsert = m_con.prepare(QStringLiteral("INSERT INTO doc_metadata VALUES (%1)")
                                       .arg(placeholders.join(QStringLiteral(", "))));
    if (!rowInsert)
        return databaseError(m_con, rowInsert.error());
    for (const MetadataRow &row : rows) {
        rowInsert->bind(1, int64_t(row.docId)).bind(2, row.filename.toUtf8());
        // A column the row has no value for, such as a column from another file, is stored as NULL
        // at placeholder c + 3.
        for (int c = 0; c < columns.size(); ++c) {
            auto it = row.values.constFind(c);
            if (it == row.values.constEnd())
                rowInsert->bindNull(c + 3);
            else
                rowInsert->bind(c + 3, it->toUtf8());
        }
        if (!rowInsert->run())
            return databaseError(m_con);
    }
    return report;
}

} // namespace lexmera
