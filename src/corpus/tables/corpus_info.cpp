// The `corpus_info` table: columns from the creator's record, its row, and
// reading it back; see corpus_info.h.
#include "corpus/tables/corpus_info.h"

#include "base/whole_number.h"
#include "corpus/store/connection.h"
#include "corpus/store/corpus_damage.h"
#include "corpus/store/version.h"
#include "corpus/tables/table_names.h"

#include <QSet>

namespace lexmera {

namespace {

const QString kSupportsFullRegex = QString::fromLatin1(info_key::supports_full_regex);

// Gives the four count and flag columns that every `corpus_info` table carries, in the order file,
// token and type count, then `indexed`. The vector is built once and shared, so callers must treat
// it as read-only.
const QVector<CorpusInfoColumn> &countColumns()
{
    static const QVector<CorpusInfoColumn> columns = {
        {QString::fromLatin1(info_key::file_count), QStringLiteral("INTEGER NOT NULL")},
        {QString::fromLatin1(info_key::token_count), QStringLiteral("INTEGER NOT NULL")},
        {QString::fromLatin1(info_key::type_count), QStringLiteral("INTEGER NOT NULL")},
        {QString::fromLatin1(info_key::indexed), QStringLiteral("TEXT NOT NULL DEFAULT 'FALSE'")},
    };
    return columns;
}

// A flag value as 0 or 1 for the integer column: a stored "True" text would
// not be converted by SQLite's integer affinity and readers test for 1.
int flagAsInteger(const QVariant &value)
{
    // A bool maps straight to 0 or 1. Text that parses as a number maps by value, so "2" gives 1
    // and "0.0" gives 0. Any other text counts as 1 only when normalize_repo_flag turns it into
    // kFlagTrue.
    if (value.userType() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    const QString text = infoValueText(value).trimmed();
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (ok)
        return number != 0 ? 1 : 0;
    return normalize_repo_flag(text) == QLatin1String(kFlagTrue) ? 1 : 0;
}

} // namespace

// Each entry goes through set, so a repeated key keeps its first position and takes its last
// value.
CorpusInfoRecord::CorpusInfoRecord(std::initializer_list<QPair<QString, QVariant>> entries)
{
    for (const auto &e : entries)
        set(e.first, e.second);
}

// A linear, case-sensitive search over the entries in insertion order; -1 means the key is absent.
int CorpusInfoRecord::indexOf(const QString &key) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key)
            return i;
    }
    return -1;
}

// Replacing a value keeps the key's position, and a new key goes last. That order decides the
// table's column order in corpusInfoColumns and the insert order in insertCorpusInfoRow.
void CorpusInfoRecord::set(const QString &key, const QVariant &value)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({key, value});
}

void CorpusInfoRecord::remove(const QString &key)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_entries.remove(i);
}

QVariant CorpusInfoRecord::value(const QString &key) const
{
    const int i = indexOf(key);
    return i >= 0 ? m_entries[i].second : QVariant();
}

QString CorpusInfoRecord::text(const QString &key) const
{
    return infoValueText(value(key));
}

// A whole number is taken first. A double or float that is not whole gives FALLBACK, so 2.5 never
// truncates to 2. Otherwise the value is read as trimmed text, so " 42 " gives 42 and "abc" gives
// FALLBACK.
int64_t CorpusInfoRecord::integer(const QString &key, int64_t fallback) const
{
    const QVariant v = value(key);
    if (const std::optional<int64_t> n = wholeNumber(v))
        return *n;
    // A fraction stays a fraction; other values may be numbers written as text.
    if (v.userType() == QMetaType::Double || v.userType() == QMetaType::Float)
        return fallback;
    bool ok = false;
    const qlonglong n = text(key).trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

QStringList CorpusInfoRecord::keys() const
{
    QStringList result;
    for (const auto &e : m_entries)
        result << e.first;
    return result;
}

// db_version and media_support are filled only when absent. available_in_repo is always rewritten
// through normalize_repo_flag, even when it was absent and its value is an empty QVariant.
CorpusInfoRecord completeInfoRecord(CorpusInfoRecord info)
{
    const QString dbVersion = QString::fromLatin1(info_key::db_version);
    const QString mediaSupport = QString::fromLatin1(info_key::media_support);
    const QString availableInRepo = QString::fromLatin1(info_key::available_in_repo);
    if (!info.contains(dbVersion))
        info.set(dbVersion, QString::fromLatin1(CURRENT_CORPUS_DB_VERSION));
    if (!info.contains(mediaSupport))
        info.set(mediaSupport, QString(QLatin1String("")));
    info.set(availableInRepo, normalize_repo_flag(info.value(availableInRepo)));
    return info;
}

// A record without the flag is taken to store full text. With the flag, only a value that
// flagAsInteger maps to 1 counts.
bool storesFullText(const CorpusInfoRecord &info)
{
    if (!info.contains(kSupportsFullRegex))
        return true;
    return flagAsInteger(info.value(kSupportsFullRegex)) == 1;
}

// Needs the stored integer to be exactly 1 and both full-text tables to exist; the flag alone is
// not enough.
bool offersFullRegex(SqliteDb &db, const CorpusInfoRecord &row)
{
    return row.integer(kSupportsFullRegex) == 1 &&
           db.tableExists(QString::fromLatin1(schema::kDocsFulltext)) &&
           db.tableExists(QString::fromLatin1(schema::kDocTokenOffsets));
}

bool hasMediaSupport(const CorpusInfoRecord &row)
{
    return row.text(QString::fromLatin1(info_key::media_support)) ==
           QLatin1String(kMediaSupportIav);
}

// `seen` starts with the count column names in lower case. So a key that matches one of them, or
// an earlier key, regardless of case, is refused rather than producing a duplicate column.
Result<QVector<CorpusInfoColumn>> corpusInfoColumns(const CorpusInfoRecord &info)
{
    QSet<QString> seen;
    for (const CorpusInfoColumn &c : countColumns())
        seen.insert(c.name.toLower());
    QVector<CorpusInfoColumn> columns;
    bool countsPlaced = false;
    for (const auto &entry : info.entries()) {
        const QString &key = entry.first;
        if (key.isEmpty())
            return makeError(QStringLiteral("The corpus information has an empty key."));
        if (seen.contains(key.toLower()))
            return makeError(
                QStringLiteral("The corpus information names the column %1 twice.").arg(key));
        seen.insert(key.toLower());
        // The count columns go just before the first key not containing "name" (a case-sensitive
        // test). For keys corpus_name, language the columns are corpus_name, file_count,
        // token_count, type_count, indexed, language.
        if (!countsPlaced && !key.contains(QLatin1String("name"))) {
            columns += countColumns();
            countsPlaced = true;
        }
        columns.append({key, key == kSupportsFullRegex
                                 ? QStringLiteral("INTEGER NOT NULL DEFAULT 0")
                                 : QStringLiteral("TEXT")});
    }
    // When every key contains "name", or the record is empty, the count columns end the table.
    if (!countsPlaced)
        columns += countColumns();
    return columns;
}

// Any existing `corpus_info` table is dropped with its rows before the new one is made. Both
// statements run in whatever transaction the caller holds.
Status createCorpusInfoTable(SqliteDb &db, const CorpusInfoRecord &info)
{
    auto columns = corpusInfoColumns(info);
    if (!columns)
        return columns.error();
    QStringList defs;
    for (const CorpusInfoColumn &c : *columns)
        defs << quoteIdentifier(c.name) + ' ' + c.type;
    const QString table = quoteIdentifier(QString::fromLatin1(schema::kCorpusInfo));
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    if (!s)
        return s;
    return db.exec(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
}

// Names and values are built in step: record entries in entry order, then indexed, type, token and
// file count. The named column list makes this order independent of the table's column order.
Status insertCorpusInfoRow(SqliteDb &db, const CorpusInfoRecord &info, const CorpusCounts &counts)
{
    QStringList names;
    QVariantList values;
    for (const auto &entry : info.entries()) {
        names << quoteIdentifier(entry.first);
        // The regex flag column is INTEGER, so its value is stored as 0 or 1. Every other record
        // value is written as text.
        if (entry.first == kSupportsFullRegex)
            values << flagAsInteger(entry.second);
        else
            values << infoValueText(entry.second);
    }
    names << quoteIdentifier(QString::fromLatin1(info_key::indexed))
          << quoteIdentifier(QString::fromLatin1(info_key::type_count))
          << quoteIdentifier(QString::fromLatin1(info_key::token_count))
          << quoteIdentifier(QString::fromLatin1(info_key::file_count));
    // A new row always starts as not indexed; the index-state code sets the flag later.
    values << flagText(false) << qlonglong(counts.type_count) << qlonglong(counts.token_count)
           << qlonglong(counts.file_count);
    // One placeholder per bound value, so the two lists cannot drift apart.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    auto stmt =
        db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(quoteIdentifier(QString::fromLatin1(schema::kCorpusInfo)),
                            names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    if (!stmt)
        return stmt.error();
    stmt->bindAll(values);
    if (!stmt->run())
        return makeError(QStringLiteral("The corpus information could not be written."),
                         db.errorMessage());
    return Status::success();
}

Result<CorpusInfoRecord> readCorpusInfo(SqliteDb &db)
{
    // Only the first row is read. Column names come from the stored table, so the record holds
    // every column, including the counts and `indexed`.
    auto stmt = db.prepare(QStringLiteral("SELECT * FROM corpus_info LIMIT 1"));
    if (!stmt)
        return makeError(stmt.error().detail);
    switch (stmt->step()) {
    case Statement::Step::Row: {
        CorpusInfoRecord record;
        for (int i = 0; i < stmt->columnCount(); ++i)
            record.set(stmt->columnName(i), stmt->value(i));
        return record;
    }
    case Statement::Step::Done:
        // A table with no rows is a failure, not an empty record.
        return makeError(QStringLiteral("corpus_info is empty"));
    case Statement::Step::Error:
        break;
    }
    return makeError(db.errorMessage());
}

Result<CorpusInfoRecord> readCorpusInfo(const QString &path)
{
    // The connection is read-only and waits up to the default lock timeout. Reading inside a
    // transaction keeps the read on one consistent snapshot.
    auto db =
        connect_with_busy_timeout(path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error();
    Transaction tx(*db);
    if (!tx.begun())
        return makeError(db->errorMessage(), path);
    auto record = readCorpusInfo(*db);
    if (!record) {
        // A read that found the file's pages damaged has recorded it
        // (sqlite_db.h): named in words, not with SQLite's text.
        if (const QString damage = recordedCorpusDamage(path); !damage.isEmpty())
            return makeError(damage);
        return makeError(record.error().message, path);
    }
    return record;
}

} // namespace lexmera
