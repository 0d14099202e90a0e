// Required index lists, the index inspection, the `indexed` flag and the index
// build; see corpus_index_state.h. Statements are built only from the fixed
// lists here and from metadata column names passed through quoteIdentifier.
#include "corpus/corpus_index_state.h"

#include "corpus/connection.h"
#include "corpus/corpus_info.h"
#include "corpus/version.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSet>

namespace lexmera {

namespace {

// One fixed index: its name, its table and its columns in key order. The name and the table go
// into the SQL unquoted, so they must be plain identifiers; only the columns pass through
// quoteIdentifier.
struct IndexSpec
{
    const char *name;
    const char *table;
    QStringList columns;
};

// IF NOT EXISTS makes each statement harmless to rerun, so a build that stopped halfway can simply
// be run again. For example, {"docs_doc_id_index", "docs", {"doc_id"}} gives CREATE INDEX IF NOT
// EXISTS docs_doc_id_index ON docs (doc_id), with doc_id quoted.
QString indexSql(const IndexSpec &spec)
{
    QStringList quoted;
    for (const QString &c : spec.columns)
        quoted << quoteIdentifier(c);
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
        .arg(QLatin1String(spec.name), QLatin1String(spec.table),
             quoted.join(QStringLiteral(", ")));
}

// The order here is the build order and the order of RAW_REQUIRED_INDEX_NAMES. requiredIndexes
// drops the kDocLexTokenIndexName entry for a corpus table without a doc_lex_token_id column.
const QVector<IndexSpec> &rawSpecs()
{
    static const QVector<IndexSpec> specs = {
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
    return specs;
}

// Each spec has exactly one column. requiredIndexes pairs these specs by position with
// WORD_LIST_INDEX_COLUMNS, so adding or reordering an entry keeps both lists in step.
const QVector<IndexSpec> &wordListSpecs()
{
    static const QVector<IndexSpec> specs = {
        {"wordlist_type_idx", "wordlist", {"type"}},
        {"wordlist_pos_idx", "wordlist", {"pos"}},
        {"wordlist_headword_idx", "wordlist", {"headword"}},
        {"wordlist_freq_idx", "wordlist", {"freq"}},
        {"wordlist_range_idx", "wordlist", {"range"}},
    };
    return specs;
}

QStringList specNames(const QVector<IndexSpec> &specs)
{
    QStringList names;
    for (const IndexSpec &s : specs)
        names << QLatin1String(s.name);
    return names;
}

QStringList specSql(const QVector<IndexSpec> &specs)
{
    QStringList sql;
    for (const IndexSpec &s : specs)
        sql << indexSql(s);
    return sql;
}

// Takes only the leading column of each spec. Every spec must have at least one column, since
// first() on an empty list is not allowed.
QStringList specColumns(const QVector<IndexSpec> &specs)
{
    QStringList columns;
    for (const IndexSpec &s : specs)
        columns << s.columns.first();
    return columns;
}

// Built from the lists alone, without looking at a file. For raw files it therefore includes the
// doc-lex index and no metadata indexes. Any other format gives an empty list.
QVector<RequiredIndex> fixedIndexes(const QString &corpus_format)
{
    QVector<RequiredIndex> out;
    const QVector<IndexSpec> *specs = nullptr;
    if (corpus_format == QLatin1String(kFormatRawFiles))
        specs = &rawSpecs();
    else if (corpus_format == QLatin1String(kFormatWordList))
        specs = &wordListSpecs();
    if (specs) {
        for (const IndexSpec &s : *specs)
            out.append({QLatin1String(s.name), indexSql(s)});
    }
    return out;
}

// A read-only connection to an existing file, or nothing.
std::optional<SqliteDb> openForReading(const QString &corpus_path)
{
    // An empty path, a folder or a missing file gives nothing without any open being tried.
    if (corpus_path.isEmpty() || !QFileInfo(corpus_path).isFile())
        return std::nullopt;
    auto db = connect_with_busy_timeout(corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                        SqliteDb::Mode::ReadOnly);
    if (!db)
        return std::nullopt;
    return std::move(db).value();
}

// SQLite reports "not an error" when the connection's last call succeeded. That text, like an
// empty one, tells nothing, so the fallback's detail, or else its message, is used instead.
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
    // The loop ends only through a return. A row appends its text and steps again.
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
    // A file that cannot be opened or read gives the same empty list as a format with no indexes,
    // so callers cannot tell the two apart.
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

// Names must match exactly, and extra indexes in the file do not matter. An empty required list
// gives true, which is why inspectOn rejects an empty set before calling this.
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
    auto format = corpusFormat(db);
    if (!format)
        return format.error();
    // A corpus without a readable format counts as not indexed, not as a failure.
    if (!format->has_value())
        return false;
    auto required = requiredIndexes(db, **format);
    if (!required)
        return required.error();
    // A format with nothing to build, such as one not listed here, is never reported as indexed.
    if (required->isEmpty())
        return false;
    auto existing = indexNames(db);
    if (!existing)
        return existing.error();
    return allPresent(*required, *existing);
}

// No WHERE clause: every row of corpus_info gets the same flag text.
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

// Tells CALLBACKS of the open connection now and of its end when it goes.
class ConnectionNotice
{
public:
    // The notice holds a reference to CALLBACKS, so CALLBACKS must outlive it. Its destructor runs
    // on every way out of the build's scope, early returns included, so the receiver is always
    // told the connection is gone.
    ConnectionNotice(const IndexBuildCallbacks &callbacks, SqliteDb &db) : m_callbacks(callbacks)
    {
        if (m_callbacks.connection_changed)
            m_callbacks.connection_changed(&db);
    }
    ~ConnectionNotice()
    {
        if (m_callbacks.connection_changed)
            m_callbacks.connection_changed(nullptr);
    }
    ConnectionNotice(const ConnectionNotice &) = delete;
    ConnectionNotice &operator=(const ConnectionNotice &) = delete;

private:
    const IndexBuildCallbacks &m_callbacks;
};

} // namespace

// These lists are filled during the static initialisation of this file, from the function-local
// lists above. That works because each of those lists is constructed on its first call.
const QStringList RAW_REQUIRED_INDEX_NAMES = specNames(rawSpecs());
const QStringList RAW_INDEX_SQL = specSql(rawSpecs());
const QStringList WORD_LIST_REQUIRED_INDEX_NAMES = specNames(wordListSpecs());
const QStringList WORD_LIST_INDEX_SQL = specSql(wordListSpecs());
// The leading column of each word-list index, in the same order as WORD_LIST_INDEX_SQL.
const QStringList WORD_LIST_INDEX_COLUMNS = specColumns(wordListSpecs());

// The index name is made from the column: spaces become underscores and double quotes are dropped.
// For example, the column "birth year" gives doc_metadata_birth_year_idx. Both the name and the
// column are quoted in the SQL. Columns "a b" and "a_b" give the same name, so IF NOT EXISTS makes
// the second statement do nothing.
RequiredIndex docMetadataIndex(const QString &column)
{
    QString part = column;
    part.replace(QLatin1Char(' '), QLatin1Char('_'));
    part.remove(QLatin1Char('"'));
    const QString name = QStringLiteral("doc_metadata_") + part + QStringLiteral("_idx");
    return {name, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON doc_metadata (%2)")
                      .arg(quoteIdentifier(name), quoteIdentifier(column))};
}

Result<QStringList> tableColumnNames(SqliteDb &db, const QString &table)
{
    // The table name is bound as a parameter, not spliced into the SQL. An unknown table yields no
    // rows and so an empty list.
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

// There are three outcomes: a read error, no format (no format column, or an invalid value from
// scalar) and the format text.
Result<std::optional<QString>> corpusFormat(SqliteDb &db)
{
    auto columns = tableColumnNames(db, QStringLiteral("corpus_info"));
    if (!columns)
        return columns.error();
    // The column is checked first, so a corpus_info without a format column gives no format rather
    // than an SQL error.
    if (!columns->contains(QLatin1String(info_key::format)))
        return std::optional<QString>();
    auto value = db.scalar(QStringLiteral("SELECT format FROM corpus_info LIMIT 1"));
    if (!value)
        return dbError(db, value.error());
    if (!value->isValid())
        return std::optional<QString>();
    return std::optional<QString>(infoValueText(*value));
}

// Raw files need the fixed list, minus the doc-lex index when its column is absent, plus one index
// per doc_metadata column. A word list needs only the indexes whose column exists. Any other
// format needs none.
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
            // i indexes both lists, so they must be the same length and order.
            if (columns->contains(WORD_LIST_INDEX_COLUMNS.at(i)))
                out.append(fixed.at(i));
        }
    }
    return out;
}

// Returns false when there is no corpus_info table, which shows up as an empty column list. The
// ALTER changes the schema, so it needs the write lock; both callers hold a write transaction
// here. The default 'FALSE' fills the column in rows that already exist.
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
    // A read error and a missing format both give nullopt.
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
    // An empty path selects the format's fixed list. A path selects what that file requires, which
    // is empty when it cannot be read.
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
    // A failed inspection counts as not indexed.
    return state.ok() && *state;
}

// Returns the inspected state, and false on any failure as well. A cheap read phase comes first,
// and a write phase follows only when a row is stale or the indexed column is missing.
bool sync_indexed_flag(const QString &corpus_path)
{
    if (corpus_path.isEmpty() || !QFileInfo(corpus_path).isFile())
        return false;
    // Opened with the default lock timeout and in the default mode; the write phase below needs a
    // writable connection.
    auto db = connect_with_busy_timeout(corpus_path);
    if (!db)
        return false;
    {
        // The library runs this for every corpus it lists: when every row
        // already holds the answer, no write lock is needed, so a search that
        // is writing its result tables does not hold the listing up.
        Transaction read(*db);
        if (!read.begun())
            return false;
        auto state = inspectOn(*db);
        const bool indexed = state.ok() && *state;
        auto columns = tableColumnNames(*db, QStringLiteral("corpus_info"));
        if (!columns)
            return false;
        // Without a corpus_info table there is no flag to keep, so the answer is returned as it
        // is.
        if (columns->isEmpty())
            return indexed;
        if (columns->contains(QLatin1String(info_key::indexed))) {
            // IS NOT is true for NULL as well, so a row holding NULL also counts as stale.
            auto stale = db->scalar(
                QStringLiteral("SELECT EXISTS (SELECT 1 FROM corpus_info WHERE indexed IS NOT ?)"),
                {flagText(indexed)});
            if (!stale)
                return false;
            // When the indexed column is missing this test is skipped, and the write phase adds
            // the column.
            if (stale->toLongLong() == 0)
                return indexed;
        }
    }
    // One write transaction, so that the answer written is the one inspected.
    Transaction tx(*db, true);
    if (!tx.begun())
        return false;
    // Inspected again under the write lock, since the indexes may have changed between the two
    // transactions.
    auto state = inspectOn(*db);
    const bool indexed = state.ok() && *state;
    auto hasInfo = ensure_indexed_column(*db);
    if (!hasInfo)
        return false;
    if (!*hasInfo)
        return indexed;
    // A failed write or commit gives false even when the corpus is indexed.
    if (!writeFlag(*db, indexed) || !tx.commit())
        return false;
    return indexed;
}

// Runs in order: flag set to false, each index, ANALYZE for raw files, then sync_indexed_flag. It
// returns false without an error when there is no format, nothing to build, or a stop. Real
// failures return errors. Otherwise the result is sync_indexed_flag's fresh inspection.
Result<bool> build_corpus_indexes(const QString &corpus_path, const IndexBuildCallbacks &callbacks)
{
    const std::optional<QString> format = get_corpus_format(corpus_path);
    if (!format)
        return false;
    // The statements come from the file's own columns, read on a separate read-only connection
    // before this build's connection opens.
    const QStringList statements = get_index_sql(*format, corpus_path);
    if (statements.isEmpty())
        return false;

    {
        // This scope closes the build's connection before sync_indexed_flag opens one of its own.
        auto opened = connect_with_busy_timeout(corpus_path);
        if (!opened)
            return makeError(opened.error().text());
        SqliteDb &db = opened.value();

        // Marked as not indexed first, so a build that does not end properly
        // leaves no "TRUE" behind.
        {
            Transaction tx(db, true);
            if (!tx.begun())
                return dbError(db, makeError(QStringLiteral("The corpus could not be locked.")));
            auto hasInfo = ensure_indexed_column(db);
            if (!hasInfo)
                return hasInfo.error();
            if (*hasInfo) {
                Status s = writeFlag(db, false);
                if (!s)
                    return s.error();
            }
            Status s = tx.commit();
            if (!s)
                return dbError(db, s.error());
        }

        // Offered for interruption only now: the short flag write above is
        // not cut short.
        ConnectionNotice notice(callbacks, db);
        const auto stopRequested = [&] {
            return callbacks.stop_requested && callbacks.stop_requested();
        };
        // A statement cut short by sqlite3_interrupt after a stop is a stop,
        // not a failure.
        const auto stoppedBy = [&](SqliteDb &con) {
            return (con.errorCode() & 0xff) == SQLITE_INTERRUPT && stopRequested();
        };

        const int total = statements.size();
        // A stop is checked before each statement. An index already built stays built, because IF
        // NOT EXISTS lets a later build skip it.
        for (int i = 0; i < total; ++i) {
            const int index_id = i + 1;
            if (stopRequested())
                return false;
            if (callbacks.status_callback)
                callbacks.status_callback(
                    QStringLiteral("Building index %1/%2...").arg(index_id).arg(total));
            // Autocommit: each index is committed as soon as it is built.
            Status s = db.exec(statements.at(i));
            if (!s) {
                if (stoppedBy(db))
                    return false;
                return dbError(db, s.error());
            }
            if (callbacks.progress_callback)
                callbacks.progress_callback(index_id * 100 / total);
        }

        // The planner picks the corpus indexes reliably only with statistics.
        if (*format == QLatin1String(kFormatRawFiles)) {
            if (stopRequested())
                return false;
            Status s = db.exec(QStringLiteral("ANALYZE"));
            if (!s) {
                if (stoppedBy(db))
                    return false;
                return dbError(db, s.error());
            }
        }
    }
    // If any required index is still missing, this inspection answers false and writes FALSE to
    // the flag.
    return sync_indexed_flag(corpus_path);
}

} // namespace lexmera
