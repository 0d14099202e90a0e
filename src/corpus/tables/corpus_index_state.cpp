// Required index lists, the index inspection, the `indexed` flag and the index
// build; see corpus_index_state.h. Statements are built only from the fixed
// lists here and from metadata column names passed through quoteIdentifier.
#include "corpus/tables/corpus_index_state.h"

#include "corpus/store/connection.h"
#include "corpus/store/version.h"
#include "corpus/tables/corpus_info.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace lexmera {

namespace {

struct FixedIndex
{
    const char *name;
    const char *table;
    QStringList columns;
};

QString indexSql(const FixedIndex &index)
{
    QStringList quoted;
    for (const QString &c : index.columns)
        quoted << quoteIdentifier(c);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QLatin1String(index.name), QLatin1String(index.table),
             quoted.join(QStringLiteral(", ")));
}

const QVector<FixedIndex> &rawIndexes()
{
    static const QVector<FixedIndex> indexes = {
        {"corpus_id_index", "corpus", {"id"}},
        {"corpus_type_id_index", "corpus", {"type_id"}},
        {"corpus_type_id_id_index", "corpus", {"type_id", "id"}},
        {"corpus_doc_id_index", "corpus", {"doc_id"}},
        {"corpus_doc_id_doc_token_id_index", "corpus", {"doc_id", "doc_token_id"}},
        {kDocLexTokenIndexName, "corpus", {"doc_id", "doc_lex_token_id"}},
        {"corpus_id_doc_id_index", "corpus", {"id", "doc_id"}},
        {"corpus_doc_id_id_index", "corpus", {"doc_id", "id"}},
        {"docs_doc_id_index", "docs", {"doc_id"}},
        {"lexicon_type_id_index", "lexicon", {"type_id"}},
        {"lexicon_type_lc_index", "lexicon", {"type_lc"}},
    };
    return indexes;
}

const QVector<FixedIndex> &wordListIndexes()
{
    static const QVector<FixedIndex> indexes = {
        {"wordlist_type_idx", "wordlist", {"type"}},
        {"wordlist_pos_idx", "wordlist", {"pos"}},
        {"wordlist_headword_idx", "wordlist", {"headword"}},
        {"wordlist_freq_idx", "wordlist", {"freq"}},
        {"wordlist_range_idx", "wordlist", {"range"}},
    };
    return indexes;
}

QStringList namesOf(const QVector<FixedIndex> &indexes)
{
    QStringList names;
    for (const FixedIndex &index : indexes)
        names << QLatin1String(index.name);
    return names;
}

QStringList sqlOf(const QVector<FixedIndex> &indexes)
{
    QStringList sql;
    for (const FixedIndex &index : indexes)
        sql << indexSql(index);
    return sql;
}

QStringList firstColumnsOf(const QVector<FixedIndex> &indexes)
{
    QStringList columns;
    for (const FixedIndex &index : indexes)
        columns << index.columns.first();
    return columns;
}

QVector<RequiredIndex> fixedIndexes(const QString &corpus_format)
{
    QVector<RequiredIndex> out;
    const QVector<FixedIndex> *indexes = nullptr;
    if (corpus_format == QLatin1String(kFormatRawFiles))
        indexes = &rawIndexes();
    else if (corpus_format == QLatin1String(kFormatWordList))
        indexes = &wordListIndexes();
    if (indexes) {
        for (const FixedIndex &index : *indexes)
            out.append({QLatin1String(index.name), indexSql(index), QLatin1String(index.table),
                        index.columns});
    }
    return out;
}

// A read-only connection to an existing file, or nothing.
std::optional<SqliteDb> openForReading(const QString &corpus_path)
{
    if (corpus_path.isEmpty() || !QFileInfo(corpus_path).isFile())
        return std::nullopt;
    auto db = connect_with_busy_timeout(corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                        SqliteDb::Mode::ReadOnly);
    if (!db)
        return std::nullopt;
    return std::move(db).value();
}

Error dbError(SqliteDb &db, const Error &fallback)
{
    const QString text = db.errorMessage();
    if (!text.isEmpty() && text != QLatin1String("not an error"))
        return makeError(text);
    return makeError(fallback.detail.isEmpty() ? fallback.message : fallback.detail);
}

// Steps STMT to its end and returns the first column of every row as text;
// a failed step gives the connection's error, or FAILURE when it has none.
Result<QStringList> firstColumnTexts(SqliteDb &db, Statement &stmt, const QString &failure)
{
    QStringList texts;
    for (;;) {
        switch (stmt.step()) {
        case Statement::Step::Row:
            texts << stmt.text(0);
            continue;
        case Statement::Step::Done:
            return texts;
        case Statement::Step::Error:
            return dbError(db, makeError(failure));
        }
    }
}

// The required indexes of the file, with its format read from it.
QVector<RequiredIndex> requiredIndexesOfFile(const QString &corpus_format,
                                             const QString &corpus_path)
{
    auto db = openForReading(corpus_path);
    if (!db)
        return {};
    auto indexes = requiredIndexes(*db, corpus_format);
    return indexes ? indexes.value() : QVector<RequiredIndex>();
}

QVector<RequiredIndex> metadataIndexesOfFile(const QString &corpus_path)
{
    auto db = openForReading(corpus_path);
    if (!db)
        return {};
    auto columns = tableColumnNames(*db, QStringLiteral("doc_metadata"));
    QVector<RequiredIndex> out;
    if (columns) {
        for (const QString &c : columns.value())
            out.append(docMetadataIndex(c));
    }
    return out;
}

bool allPresent(const QVector<RequiredIndex> &required, const QStringList &existing)
{
    const QSet<QString> have(existing.begin(), existing.end());
    for (const RequiredIndex &r : required) {
        if (!have.contains(r.name))
            return false;
    }
    return true;
}

// Inspection on an open connection: the required set is not empty and present.
Result<bool> inspectOn(SqliteDb &db)
{
    if (Status tables = refuse_views_of_core_tables(db); !tables)
        return tables.error();
    auto format = corpusFormat(db);
    if (!format)
        return format.error();
    if (!format->has_value())
        return false;
    auto required = requiredIndexes(db, **format);
    if (!required)
        return required.error();
    if (required->isEmpty())
        return false;
    auto existing = indexNames(db);
    if (!existing)
        return existing.error();
    return allPresent(*required, *existing);
}

Status writeFlag(SqliteDb &db, bool indexed)
{
    auto stmt = db.prepare(QStringLiteral("UPDATE corpus_info SET indexed = ?"));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, flagText(indexed));
    if (!stmt->run())
        return dbError(db, makeError(QStringLiteral("The indexed flag could not be written.")));
    return Status::success();
}

// Tells CALLBACKS of the open connection now and of its end when it goes, and
// lets a stop cut short whatever statement runs on it (a progress handler
// asks stop_requested), so that no statement of a stoppable build, the flag
// writes included, runs on after a stop.
class ConnectionNotice
{
public:
    ConnectionNotice(const IndexBuildCallbacks &callbacks, SqliteDb &db)
        : m_callbacks(callbacks), m_db(db)
    {
        if (m_callbacks.stop_requested)
            sqlite3_progress_handler(m_db.handle(), 1000, &ConnectionNotice::onProgress, this);
        if (m_callbacks.connection_changed)
            m_callbacks.connection_changed(&db);
    }
    ~ConnectionNotice()
    {
        if (m_callbacks.connection_changed)
            m_callbacks.connection_changed(nullptr);
        if (m_callbacks.stop_requested)
            sqlite3_progress_handler(m_db.handle(), 0, nullptr, nullptr);
    }
    ConnectionNotice(const ConnectionNotice &) = delete;
    ConnectionNotice &operator=(const ConnectionNotice &) = delete;

private:
    static int onProgress(void *self)
    {
        return static_cast<ConnectionNotice *>(self)->m_callbacks.stop_requested() ? 1 : 0;
    }

    const IndexBuildCallbacks &m_callbacks;
    SqliteDb &m_db;
};

// The flag's synchronisation on DB; see sync_indexed_flag. Fails on any
// database error. With SKIP_BUSY_WRITE (a connection without a busy wait, or
// with a short one), a stale flag whose write another connection's lock
// keeps back is left for the next synchronisation, and the inspection's
// answer given without writing.
Result<bool> syncOn(SqliteDb &db, bool skipBusyWrite = false)
{
    bool inspected = false;
    {
        // The library runs this for every corpus it lists: when every row
        // already holds the answer, no write lock is needed, so a search that
        // is writing its result tables does not hold the listing up.
        Transaction read(db);
        if (!read.begun())
            return dbError(db, makeError(QStringLiteral("The corpus could not be read.")));
        auto state = inspectOn(db);
        if (!state)
            return state.error();
        inspected = *state;
        auto columns = tableColumnNames(db, QStringLiteral("corpus_info"));
        if (!columns)
            return columns.error();
        if (columns->isEmpty())
            return *state;
        if (columns->contains(QLatin1String(info_key::indexed))) {
            auto stale = db.scalar(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM corpus_info WHERE indexed IS NOT ?)"),
                {flagText(*state)});
            if (!stale)
                return dbError(db, stale.error());
            if (stale->toLongLong() == 0)
                return *state;
        }
    }
    const auto failed = [&](const Error &error) -> Result<bool> {
        const int code = db.errorCode() & 0xff;
        if (skipBusyWrite && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
            return inspected;
        return error;
    };
    // One write transaction, so that the answer written is the one inspected.
    Transaction tx(db, true);
    if (!tx.begun())
        return failed(dbError(db, makeError(QStringLiteral("The corpus could not be locked."))));
    auto state = inspectOn(db);
    if (!state)
        return failed(state.error());
    inspected = *state;
    auto hasInfo = ensure_indexed_column(db);
    if (!hasInfo)
        return failed(hasInfo.error());
    if (!*hasInfo)
        return *state;
    if (Status s = writeFlag(db, *state); !s)
        return failed(s.error());
    if (Status s = tx.commit(); !s)
        return failed(dbError(db, s.error()));
    return *state;
}

// Average rows per distinct key prefix, as ANALYZE writes it: rows divided by
// distinct values, rounded up.
qint64 rowsPerValue(qint64 rows, qint64 distinct)
{
    return distinct > 0 ? (rows + distinct - 1) / distinct : rows;
}

} // namespace

Status refuse_views_of_core_tables(SqliteDb &db)
{
    auto stmt = db.prepare(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view' AND lower(name) IN "
                       "('corpus', 'docs', 'lexicon', 'corpus_info', 'spans', 'doc_metadata', "
                       "'doc_metadata_columns', 'docs_fulltext', 'doc_token_offsets', 'wordlist', "
                       "'wordlist_info') ORDER BY name LIMIT 1"));
    if (!stmt)
        return dbError(db, stmt.error());
    switch (stmt->step()) {
    case Statement::Step::Row:
        return makeError(
            QStringLiteral("The corpus database is damaged: %1 is a view, not a table.")
                .arg(stmt->text(0)));
    case Statement::Step::Done:
        return Status::success();
    case Statement::Step::Error:
        break;
    }
    return dbError(db, makeError(QStringLiteral("The corpus tables could not be read.")));
}

Status write_corpus_statistics(SqliteDb &db)
{
    // The small tables are analysed by SQLite itself; the corpus table is
    // described from counts that are known without reading it: its rows,
    // its documents and its lexicon. A full ANALYZE of a large corpus takes
    // as long as building two of its indexes.
    for (const char *table : {"docs", "lexicon", "doc_metadata"}) {
        if (!db.tableExists(QLatin1String(table)))
            continue;
        if (Status s = db.exec(QStringLiteral("ANALYZE %1").arg(QLatin1String(table))); !s)
            return dbError(db, s.error());
    }
    if (!db.tableExists(QStringLiteral("sqlite_stat1")))
        return Status::success();
    // Rows are only ever appended, so the largest rowid is the row count.
    auto rows = db.scalar(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM corpus"));
    auto docs = db.scalar(QStringLiteral("SELECT count(*) FROM docs"));
    auto types = db.scalar(QStringLiteral("SELECT count(*) FROM lexicon"));
    if (!rows || !docs || !types)
        return dbError(db, makeError(QStringLiteral("The corpus could not be counted.")));
    const qint64 n = rows->toLongLong();
    if (n == 0)
        return Status::success();
    const QString all = QString::number(n);
    const QString perDoc = QString::number(rowsPerValue(n, docs->toLongLong()));
    // Blank rows share one null type_id: one value more than the lexicon.
    const QString perType = QString::number(rowsPerValue(n, types->toLongLong() + 1));
    const QVector<QPair<const char *, QString>> stats = {
        {"corpus_id_index", all + " 1"},
        {"corpus_type_id_index", all + ' ' + perType},
        {"corpus_type_id_id_index", all + ' ' + perType + " 1"},
        {"corpus_doc_id_index", all + ' ' + perDoc},
        {"corpus_doc_id_doc_token_id_index", all + ' ' + perDoc + " 1"},
        {kDocLexTokenIndexName, all + ' ' + perDoc + " 1"},
        {"corpus_id_doc_id_index", all + " 1 1"},
        {"corpus_doc_id_id_index", all + ' ' + perDoc + " 1"},
    };
    auto remove = db.prepare(QStringLiteral("DELETE FROM sqlite_stat1 WHERE tbl = 'corpus'"));
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO sqlite_stat1 (tbl, idx, stat) SELECT 'corpus', ?1, ?2 "
        "WHERE EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 "
        "AND tbl_name = 'corpus')"));
    if (!remove || !insert)
        return dbError(db, makeError(QStringLiteral("The index statistics could not be written.")));
    if (!remove->run())
        return dbError(db, makeError(QStringLiteral("The index statistics could not be written.")));
    for (const auto &stat : stats) {
        insert->bind(1, QString::fromLatin1(stat.first)).bind(2, stat.second);
        if (!insert->run())
            return dbError(db,
                           makeError(QStringLiteral("The index statistics could not be written.")));
    }
    // Loads the new figures into this connection; others read them on open.
    if (Status s = db.exec(QStringLiteral("ANALYZE sqlite_master")); !s)
        return dbError(db, s.error());
    return Status::success();
}

const QStringList RAW_REQUIRED_INDEX_NAMES = namesOf(rawIndexes());
const QStringList RAW_INDEX_SQL = sqlOf(rawIndexes());
const QStringList WORD_LIST_REQUIRED_INDEX_NAMES = namesOf(wordListIndexes());
const QStringList WORD_LIST_INDEX_SQL = sqlOf(wordListIndexes());
const QStringList WORD_LIST_INDEX_COLUMNS = firstColumnsOf(wordListIndexes());

QVector<RequiredIndex> raw_required_indexes()
{
    return fixedIndexes(QLatin1String(kFormatRawFiles));
}

RequiredIndex docMetadataIndex(const QString &column)
{
    QString part = column;
    part.replace(QLatin1Char(' '), QLatin1Char('_'));
    part.remove(QLatin1Char('"'));
    const QString name = QStringLiteral("doc_metadata_") + part + QStringLiteral("_idx");
    return {name,
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON doc_metadata (%2)")
                .arg(quoteIdentifier(name), quoteIdentifier(column)),
            QStringLiteral("doc_metadata"),
            {column}};
}

Result<QStringList> tableColumnNames(SqliteDb &db, const QString &table)
{
    auto stmt = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    if (!stmt)
        return dbError(db, stmt.error());
    stmt->bind(1, table);
    return firstColumnTexts(db, *stmt, QStringLiteral("The table could not be read."));
}

Result<QStringList> indexNames(SqliteDb &db)
{
    auto stmt = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    if (!stmt)
        return dbError(db, stmt.error());
    return firstColumnTexts(db, *stmt, QStringLiteral("The index list could not be read."));
}

Result<std::optional<QString>> corpusFormat(SqliteDb &db)
{
    auto columns = tableColumnNames(db, QStringLiteral("corpus_info"));
    if (!columns)
        return columns.error();
    if (!columns->contains(QLatin1String(info_key::format)))
        return std::optional<QString>();
    auto value = db.scalar(QStringLiteral("SELECT format FROM corpus_info LIMIT 1"));
    if (!value)
        return dbError(db, value.error());
    if (!value->isValid())
        return std::optional<QString>();
    return std::optional<QString>(infoValueText(*value));
}

Result<QVector<RequiredIndex>> requiredIndexes(SqliteDb &db, const QString &corpus_format)
{
    QVector<RequiredIndex> out;
    if (corpus_format == QLatin1String(kFormatRawFiles)) {
        auto corpusColumns = tableColumnNames(db, QStringLiteral("corpus"));
        if (!corpusColumns)
            return corpusColumns.error();
        const bool hasLexPosition = corpusColumns->contains(QStringLiteral("doc_lex_token_id"));
        for (const RequiredIndex &r : fixedIndexes(corpus_format)) {
            if (r.name != QLatin1String(kDocLexTokenIndexName) || hasLexPosition)
                out.append(r);
        }
        auto metadataColumns = tableColumnNames(db, QStringLiteral("doc_metadata"));
        if (!metadataColumns)
            return metadataColumns.error();
        for (const QString &c : metadataColumns.value())
            out.append(docMetadataIndex(c));
    } else if (corpus_format == QLatin1String(kFormatWordList)) {
        auto columns = tableColumnNames(db, QStringLiteral("wordlist"));
        if (!columns)
            return columns.error();
        const QVector<RequiredIndex> fixed = fixedIndexes(corpus_format);
        for (int i = 0; i < fixed.size(); ++i) {
            if (columns->contains(WORD_LIST_INDEX_COLUMNS.at(i)))
                out.append(fixed.at(i));
        }
    }
    return out;
}

Result<bool> ensure_indexed_column(SqliteDb &db)
{
    auto columns = tableColumnNames(db, QStringLiteral("corpus_info"));
    if (!columns)
        return columns.error();
    if (columns->isEmpty())
        return false;
    if (!columns->contains(QLatin1String(info_key::indexed))) {
        Status s = db.exec(QStringLiteral(
            "ALTER TABLE corpus_info ADD COLUMN indexed TEXT NOT NULL DEFAULT 'FALSE'"));
        if (!s)
            return makeError(s.error().detail.isEmpty() ? s.error().message : s.error().detail);
    }
    return true;
}

std::optional<QString> get_corpus_format(const QString &corpus_path)
{
    auto db = openForReading(corpus_path);
    if (!db)
        return std::nullopt;
    auto format = corpusFormat(*db);
    return format ? format.value() : std::nullopt;
}

QStringList get_doc_metadata_index_names(const QString &corpus_path)
{
    QStringList names;
    for (const RequiredIndex &r : metadataIndexesOfFile(corpus_path))
        names << r.name;
    return names;
}

QStringList get_doc_metadata_index_sql(const QString &corpus_path)
{
    QStringList sql;
    for (const RequiredIndex &r : metadataIndexesOfFile(corpus_path))
        sql << r.sql;
    return sql;
}

namespace {

// The fixed list of FORMAT without a path, else the set the file requires.
QVector<RequiredIndex> indexesFor(const QString &corpus_format, const QString &corpus_path)
{
    return corpus_path.isEmpty() ? fixedIndexes(corpus_format)
                                 : requiredIndexesOfFile(corpus_format, corpus_path);
}

} // namespace

QStringList get_required_index_names(const QString &corpus_format, const QString &corpus_path)
{
    QStringList names;
    for (const RequiredIndex &r : indexesFor(corpus_format, corpus_path))
        names << r.name;
    return names;
}

QStringList get_index_sql(const QString &corpus_format, const QString &corpus_path)
{
    QStringList sql;
    for (const RequiredIndex &r : indexesFor(corpus_format, corpus_path))
        sql << r.sql;
    return sql;
}

bool inspect_corpus_index_state(const QString &corpus_path)
{
    auto db = openForReading(corpus_path);
    if (!db)
        return false;
    auto state = inspectOn(*db);
    return state.ok() && *state;
}

namespace {

// The synchronisation of the file at CORPUS_PATH, on a connection with the
// busy wait or, WITHOUT_WAITING, without one: false for a missing file or a
// failed open; the failure of the synchronisation as it is.
Result<bool> syncFile(const QString &corpus_path, bool withoutWaiting)
{
    if (corpus_path.isEmpty() || !QFileInfo(corpus_path).isFile())
        return false;
    auto db = withoutWaiting ? connect_without_waiting(corpus_path)
                             : connect_with_busy_timeout(corpus_path);
    if (!db)
        return false;
    return syncOn(*db, withoutWaiting);
}

} // namespace

bool sync_indexed_flag(const QString &corpus_path)
{
    const Result<bool> state = syncFile(corpus_path, false);
    return state.ok() && *state;
}

namespace {

// The answer of a synchronisation that leaves a busy write: SQLite's busy
// error when the file could not be read, else false for any failure.
Result<bool> answerOrBusy(const Result<bool> &state)
{
    if (!state && is_database_locked_error(state.error()))
        return state.error();
    return state.ok() && *state;
}

} // namespace

Result<bool> sync_indexed_flag_without_waiting(const QString &corpus_path)
{
    return answerOrBusy(syncFile(corpus_path, true));
}

Result<bool> sync_indexed_flag_on(SqliteDb &db)
{
    return answerOrBusy(syncOn(db, true));
}

namespace {

// Sorter threads for CREATE INDEX: the sort of one index runs on this many
// threads (the b-tree it feeds is written by one).
int indexSortThreads()
{
    return std::max(1, std::min(4, QThread::idealThreadCount() / 2));
}

} // namespace

Result<bool> build_corpus_indexes(const QString &corpus_path, const IndexBuildCallbacks &callbacks)
{
    if (corpus_path.isEmpty() || !QFileInfo::exists(corpus_path))
        return false;
    auto opened = connect_with_busy_timeout(corpus_path);
    if (!opened)
        return makeError(opened.error().text());
    SqliteDb &db = opened.value();

    // Offered for interruption before its first statement: a stop cuts short
    // every statement of the build, the flag writes included.
    ConnectionNotice notice(callbacks, db);
    const auto stopRequested = [&] {
        return callbacks.stop_requested && callbacks.stop_requested();
    };
    // A statement cut short after a stop is a stop, not a failure.
    const auto failed = [&](const Error &error) -> Result<bool> {
        if ((db.errorCode() & 0xff) == SQLITE_INTERRUPT && stopRequested())
            return false;
        return error;
    };
    if (stopRequested())
        return false;

    // Read on this connection, so that a file that is no database reports
    // the database's own message.
    if (Status tables = refuse_views_of_core_tables(db); !tables)
        return failed(tables.error());
    auto format = corpusFormat(db);
    if (!format)
        return failed(format.error());
    if (!format->has_value())
        return false;
    auto required = requiredIndexes(db, **format);
    if (!required)
        return failed(required.error());
    if (required->isEmpty())
        return false;
    const bool rawFiles = **format == QLatin1String(kFormatRawFiles);

    // Marked as not indexed first, so a build that does not end properly
    // leaves no "TRUE" behind.
    {
        Transaction tx(db, true);
        if (!tx.begun())
            return failed(
                dbError(db, makeError(QStringLiteral("The corpus could not be locked."))));
        auto hasInfo = ensure_indexed_column(db);
        if (!hasInfo)
            return failed(hasInfo.error());
        if (*hasInfo) {
            if (Status s = writeFlag(db, false); !s)
                return failed(s.error());
        }
        if (Status s = tx.commit(); !s)
            return failed(dbError(db, s.error()));
    }

    db.exec(QStringLiteral("PRAGMA threads = %1").arg(indexSortThreads()));
    const int total = required->size();
    // A corpus built from texts has one more step: its query statistics.
    const int steps = total + (rawFiles ? 1 : 0);
    for (int i = 0; i < total; ++i) {
        const int index_id = i + 1;
        if (stopRequested())
            return false;
        if (callbacks.status_callback)
            callbacks.status_callback(
                QStringLiteral("Building index %1/%2...").arg(index_id).arg(total));
        // Autocommit: each index is committed as soon as it is built.
        if (Status s = db.exec(required->at(i).sql); !s)
            return failed(dbError(db, s.error()));
        if (callbacks.progress_callback)
            callbacks.progress_callback(index_id * 100 / steps);
    }

    // The planner picks the corpus indexes reliably only with statistics.
    if (rawFiles) {
        if (stopRequested())
            return false;
        if (callbacks.status_callback)
            callbacks.status_callback(QStringLiteral("Updating the index statistics..."));
        Transaction tx(db, true);
        if (!tx.begun())
            return failed(
                dbError(db, makeError(QStringLiteral("The corpus could not be locked."))));
        if (Status s = write_corpus_statistics(db); !s)
            return failed(s.error());
        if (Status s = tx.commit(); !s)
            return failed(dbError(db, s.error()));
        if (callbacks.progress_callback)
            callbacks.progress_callback(100);
    }
    auto state = syncOn(db);
    if (!state)
        return failed(state.error());
    return *state;
}

} // namespace lexmera
