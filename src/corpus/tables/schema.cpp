// Creation of the core tables of a corpus built from texts; see schema.h.
#include "corpus/tables/schema.h"

#include "corpus/tables/corpus_info.h"

#include <QStringList>

namespace lexmera::schema {

namespace {

// Column names are quoted: `type` and `range` are SQL words.
QString columnList(const std::vector<ColumnDef> &columns, bool withTypes)
{
    // Builds one entry per column in the table's declared order; with WITHTYPES each entry is the
    // quoted name followed by its declared type. Both CREATE and insertSql use this order, so
    // positional binds follow the same column sequence.
    QStringList parts;
    for (const ColumnDef &c : columns) {
        // The ColumnDef names are Latin-1 literals; every one goes through quoteIdentifier, so
        // names such as `type` and `range` are accepted.
        QString part = quoteIdentifier(QString::fromLatin1(c.name));
        if (withTypes)
            part += ' ' + QString::fromLatin1(c.type);
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// Drops any table of that name before creating it, so a reused file gets the current columns and
// no old rows. If the DROP fails, its status is returned and no CREATE is attempted.
Status dropAndCreate(SqliteDb &db, const char *table, const std::vector<ColumnDef> &columns,
                     const QString &tableConstraint = QString())
{
    const QString name = quoteIdentifier(QString::fromLatin1(table));
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    if (!s)
        return s;
    QString body = columnList(columns, true);
    // A table-level constraint follows the column list, as the composite primary key of
    // doc_token_offsets does.
    if (!tableConstraint.isEmpty())
        body += QStringLiteral(", ") + tableConstraint;
    return db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, body));
}

} // namespace

const std::vector<ColumnDef> &corpusColumns()
{
    // A function-local static, built once on first call and returned by reference. The order of
    // entries is the column order of the table and of every INSERT built from it.
    static const std::vector<ColumnDef> columns = {
        {"id", "INTEGER NOT NULL"},
        {"doc_id", "INTEGER NOT NULL"},
        {"doc_token_id", "INTEGER NOT NULL"},
        {"doc_lex_token_id", "INTEGER"},
        {"type_id", "INTEGER"},
        {"type", "TEXT"},
        {"type_lc", "TEXT"},
        {"type_ws", "TEXT"},
        {"pos", "TEXT"},
        {"headword", "TEXT"},
    };
    return columns;
}

const std::vector<ColumnDef> &docsColumns()
{
    static const std::vector<ColumnDef> columns = {
        {"doc_id", "INTEGER NOT NULL"},         {"doc_file_name", "TEXT"},
        {"type_count", "INTEGER NOT NULL"},     {"token_count", "INTEGER NOT NULL"},
        {"corpus_id_from", "INTEGER NOT NULL"}, {"corpus_id_to", "INTEGER NOT NULL"},
    };
    return columns;
}

const std::vector<ColumnDef> &lexiconColumns()
{
    static const std::vector<ColumnDef> columns = {
        {"type_id", "INTEGER NOT NULL"}, {"type", "TEXT NOT NULL"},
        {"type_lc", "TEXT NOT NULL"},    {"pos", "TEXT NOT NULL"},
        {"headword", "TEXT NOT NULL"},   {"freq", "INTEGER NOT NULL"},
        {"range", "INTEGER NOT NULL"},   {"range_lc", "INTEGER NOT NULL"},
    };
    return columns;
}

const std::vector<ColumnDef> &spansColumns()
{
    static const std::vector<ColumnDef> columns = {
        {"span_category", "TEXT"},
        {"span_from", "INTEGER NOT NULL"},
        {"span_to", "INTEGER NOT NULL"},
    };
    return columns;
}

const std::vector<ColumnDef> &docsFulltextColumns()
{
    // In SQLite an INTEGER PRIMARY KEY column is the rowid alias, so each document has at most one
    // full-text row, keyed by doc_id.
    static const std::vector<ColumnDef> columns = {
        {"doc_id", "INTEGER PRIMARY KEY"},
        {"full_text", "TEXT NOT NULL"},
    };
    return columns;
}

const std::vector<ColumnDef> &docTokenOffsetsColumns()
{
    static const std::vector<ColumnDef> columns = {
        {"doc_id", "INTEGER NOT NULL"},
        {"doc_token_id", "INTEGER NOT NULL"},
        {"char_start", "INTEGER NOT NULL"},
        {"char_end_excl", "INTEGER NOT NULL"},
    };
    return columns;
}

QString insertSql(const char *table, const std::vector<ColumnDef> &columns)
{
    QStringList marks;
    // Adds one placeholder per column, so the statement always matches COLUMNS. For example,
    // spansColumns gives three columns and "VALUES (?, ?, ?)".
    for (size_t i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteIdentifier(QString::fromLatin1(table)), columnList(columns, false),
             marks.join(QStringLiteral(", ")));
}

Status createCorpusTable(SqliteDb &db)
{
    return dropAndCreate(db, kCorpus, corpusColumns());
}
Status createDocsTable(SqliteDb &db)
{
    return dropAndCreate(db, kDocs, docsColumns());
}
Status createSpansTable(SqliteDb &db)
{
    return dropAndCreate(db, kSpans, spansColumns());
}
Status createLexiconTable(SqliteDb &db)
{
    return dropAndCreate(db, kLexicon, lexiconColumns());
}

Status createFullTextTables(SqliteDb &db)
{
    // The order is docs_fulltext, then doc_token_offsets with its (doc_id, doc_token_id) key, then
    // the index. The first failure ends the function.
    Status s = dropAndCreate(db, kDocsFulltext, docsFulltextColumns());
    if (!s)
        return s;
    s = dropAndCreate(db, kDocTokenOffsets, docTokenOffsetsColumns(),
                      QStringLiteral("PRIMARY KEY (\"doc_id\", \"doc_token_id\")"));
    if (!s)
        return s;
    // SQLite drops a table's indexes together with the table, so after the re-creation above this
    // index is always built again. It orders each document's rows by character range.
    return db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (\"doc_id\", "
                                  "\"char_start\", \"char_end_excl\")")
                       .arg(QString::fromLatin1(kDocTokenOffsetsSpanIndex),
                            QString::fromLatin1(kDocTokenOffsets)));
}

Status useIncrementalAutoVacuum(SqliteDb &db)
{
    return db.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
}

Status createRawFilesSchema(SqliteDb &db, const CorpusInfoRecord &info,
                            const RawFilesSchemaOptions &options)
{
    const std::function<Status(SqliteDb &)> steps[] = {
        useIncrementalAutoVacuum,
        createCorpusTable,
        [&info](SqliteDb &d) { return createCorpusInfoTable(d, info); },
        createDocsTable,
        createSpansTable,
        createLexiconTable,
        [&options](SqliteDb &d) {
            // An empty std::function means no media tables; the check avoids calling an empty
            // function, which would throw std::bad_function_call.
            return options.createMediaTables ? options.createMediaTables(d) : Status::success();
        },
        [&options](SqliteDb &d) {
            // Without full text, both full-text tables are dropped so that no old rows remain in a
            // reused file.
            if (options.fullText)
                return createFullTextTables(d);
            // A file reused without full text keeps no stale full-text tables.
            return d.exec(QStringLiteral("DROP TABLE IF EXISTS %1; DROP TABLE IF EXISTS %2")
                              .arg(QString::fromLatin1(kDocsFulltext),
                                   QString::fromLatin1(kDocTokenOffsets)));
        },
    };
    // On failure, the tables created by earlier steps remain in the caller's transaction; rolling
    // them back is the caller's job.
    for (const auto &step : steps) {
        Status s = step(db);
        if (!s)
            return s;
    }
    return Status::success();
}

} // namespace lexmera::schema
