// Inspection and in-place upgrade of older corpus databases; see
// corpus_db_upgrade.h. The index lists come from corpus_index_state, the
// version rules from version.h. Every change of the upgrade happens inside one
// transaction after the backup, so a failure leaves the file as it was.
#include "corpus/tables/corpus_db_upgrade.h"

#include "corpus/store/connection.h"
#include "corpus/store/version.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tables/corpus_info.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <exception>
#include <memory>

namespace lexmera {

namespace {

// The inspection and the writability check wait at most one second for a lock. The backup and the
// upgrade itself use the connection default instead.
constexpr double kCheckBusySeconds = 1.0;
// Pages copied per backup step. Progress is reported after each step.
constexpr int kBackupPagesPerStep = 1024;
// Backup names are tried from 1 up to this number, and the run fails once all of them are taken.
constexpr int kMaxBackupNumber = 9999;
constexpr char kUnversioned[] = "legacy (unversioned)";
constexpr char kLexPositionsTable[] = "lexmera_lex_positions";

// Sets only the status, the reason and the previous version. The one caller that allows an upgrade
// sets eligible and corpus_format itself afterwards.
CorpusUpgradeInspection inspection(const char *status, const QString &reason,
                                   const QString &previous_version = QString())
{
    CorpusUpgradeInspection out;
    out.status = QLatin1String(status);
    out.previous_version = previous_version;
    out.reason = reason;
    return out;
}

// The connection's current text is used first. "not an error" means SQLite's last call succeeded
// and says nothing, so the Error's detail, or else its message, is used then.
QString dbText(SqliteDb &db, const Error &fallback)
{
    const QString text = db.errorMessage();
    if (!text.isEmpty() && text != QLatin1String("not an error"))
        return text;
    return fallback.detail.isEmpty() ? fallback.message : fallback.detail;
}

// 1234567 -> "1,234,567".
QString groupedNumber(qint64 n)
{
    // Commas are inserted from the right. Example: "1234567" gets one at 4 ("1234,567"), then one
    // at 1 ("1,234,567"), and the loop stops at -2. A negative number gets its sign back
    // afterwards.
    QString digits = QString::number(n < 0 ? -n : n);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// "{stem}.pre_v2_backup_{n}{.ext}" in the database's folder.
QString backupName(const QFileInfo &db, int n)
{
    // Example: "/c/news.db" with n = 3 gives "/c/news.pre_v2_backup_3.db". completeBaseName keeps
    // every dot but the last, so "a.b.db" gives "a.b.pre_v2_backup_3.db", and a name without a
    // suffix gets no trailing dot.
    const QString suffix = db.suffix();
    const QString name = db.completeBaseName() + QStringLiteral(".pre_v2_backup_") +
                         QString::number(n) +
                         (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return QDir(db.absolutePath()).filePath(name);
}

QString tmpName(const QString &backup)
{
    return backup + QStringLiteral(".tmp");
}

struct BackupDeleter
{
    // Finishes a backup that an early return leaves open. On success, backUp releases the handle
    // and finishes it itself so that the result code can be checked.
    void operator()(sqlite3_backup *b) const { sqlite3_backup_finish(b); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, BackupDeleter>;

// A failure of one step: the text that goes into the result.
struct StepError
{
    // An empty Step means the step succeeded. The text is passed unchanged into
    // CorpusUpgradeResult::error.
    QString text;
};
using Step = std::optional<StepError>;

Step fail(const QString &text)
{
    return StepError{text};
}

// The answer of a one-value query as whole number, or a failure.
Result<qint64> integerOf(SqliteDb &db, const QString &sql)
{
    // A NULL answer reads as 0 through toLongLong.
    auto v = db.scalar(sql);
    if (!v)
        return makeError(dbText(db, v.error()));
    return v->toLongLong();
}

class UpgradeRun
{
public:
    // The callbacks are kept by reference, so they must outlive run(). upgrade_corpus_database
    // builds the run and calls it in one expression.
    UpgradeRun(QString path, CorpusUpgradeInspection inspection,
               const CorpusUpgradeCallbacks &callbacks)
        : m_path(std::move(path)), m_inspection(std::move(inspection)), m_callbacks(callbacks)
    {
    }

    // The steps run in a fixed order, and each one starts only when the one before it succeeded:
    // space, writability, backup name, backup, upgrade. The file itself is changed only in the
    // last step, which runs inside a transaction.
    CorpusUpgradeResult run()
    {
        CorpusUpgradeResult result;
        result.source_path = m_path;
        result.previous_version = m_inspection.previous_version;
        // An ineligible inspection ends the run with its reason, before any file is touched.
        if (!m_inspection.eligible) {
            result.error = m_inspection.reason;
            return result;
        }

        Step failure = checkSpace();
        if (!failure)
            failure = checkWritable();
        if (!failure)
            failure = chooseBackup();
        if (!failure)
            failure = backUp();
        if (!failure)
            failure = upgradeInTransaction();

        if (failure) {
            // Only the ".tmp" file this run made, while it is still that.
            if (!m_tmpPath.isEmpty())
                QFile::remove(m_tmpPath);
            // A backup counts only once it has been renamed to its final name. A failure inside
            // the upgrade transaction therefore still reports the finished backup.
            if (m_backupDone && QFileInfo::exists(m_backupPath))
                result.backup_path = m_backupPath;
            result.error = failure->text;
            return result;
        }
        // Compaction comes after the commit. Its failure only fills the warning, and the run still
        // succeeds.
        result.warning = useIncrementalAutoVacuum();
        progress(100);
        status(QStringLiteral("Corpus database upgrade completed."));
        result.success = true;
        result.backup_path = m_backupPath;
        result.new_version = QLatin1String(CURRENT_CORPUS_DB_VERSION);
        return result;
    }

private:
    void progress(int value)
    {
        if (m_callbacks.progress)
            m_callbacks.progress(value);
    }
    void status(const QString &text)
    {
        if (m_callbacks.status)
            m_callbacks.status(text);
    }

    Step checkSpace()
    {
        const qint64 size = QFileInfo(m_path).size();
        // Required space is one and a half times the file size, rounded up: a 1001-byte file needs
        // (3003 + 1) / 2 = 1502 bytes. An unreadable volume counts as 0 bytes available, so only
        // an empty file passes then.
        const qint64 required = (size * 3 + 1) / 2;
        const QStorageInfo storage(QFileInfo(m_path).absolutePath());
        const qint64 available = storage.isValid() ? qMax<qint64>(0, storage.bytesAvailable()) : 0;
        if (available < required)
            return fail(QStringLiteral("Insufficient free disk space for a safe upgrade. Required: "
                                       "%1 bytes; available: %2 bytes.")
                            .arg(groupedNumber(required), groupedNumber(available)));
        return {};
    }

    Step checkWritable()
    {
        status(QStringLiteral("Checking that the corpus database is writable and unlocked..."));
        auto db = connect_with_busy_timeout(m_path, kCheckBusySeconds);
        if (!db)
            return fail(db.error().text());
        // quick_check(1) answers "ok", or the first problem it finds.
        auto check = db->scalar(QStringLiteral("PRAGMA quick_check(1)"));
        // A locked file fails here with SQLite's own "locked" text.
        if (!check && is_database_locked_error(check.error()))
            return fail(check.error().detail);
        if (!check || check->toString() != QLatin1String("ok"))
            return fail(QStringLiteral("The legacy corpus database failed SQLite validation."));
        // BEGIN IMMEDIATE takes the write lock, which shows the file can be written and no other
        // writer holds it. The lock is released again at once, and the result of ROLLBACK is not
        // checked.
        Status begin = db->exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!begin)
            return fail(dbText(*db, begin.error()));
        db->exec(QStringLiteral("ROLLBACK"));
        return {};
    }

    // The ".tmp" name is claimed by an exclusive create, so that the file
    // written, and removed on a failure, is this run's and never a file
    // another program made under that name meanwhile.
    Step chooseBackup()
    {
        // exists() is false for a link whose target is missing, so isSymLink counts such a
        // dangling link as taken too.
        const auto taken = [](const QString &path) {
            const QFileInfo file(path);
            return file.exists() || file.isSymLink();
        };
        const QFileInfo info(m_path);
        // A free backup name whose ".tmp" cannot be created because that file already exists moves
        // on to the next number. Any other create failure stops the search with Qt's error text.
        for (int n = 1; n <= kMaxBackupNumber; ++n) {
            const QString candidate = backupName(info, n);
            if (taken(candidate))
                continue;
            QFile claim(tmpName(candidate));
            // NewOnly makes the open fail when the file already exists, which is what claims the
            // name exclusively.
            if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                m_backupPath = candidate;
                m_tmpPath = claim.fileName();
                return {};
            }
            if (!taken(claim.fileName()))
                return fail(QStringLiteral("The backup could not be written: %1: %2")
                                .arg(claim.errorString(), claim.fileName()));
        }
        return fail(QStringLiteral("No available legacy corpus backup filename could be found."));
    }

    Step backUp()
    {
        status(QStringLiteral("Backing up %1...").arg(QFileInfo(m_path).fileName()));
        {
            // Both connections live in this block, so they are closed before the ".tmp" file is
            // renamed below. The source is opened read-only, and the target is the empty ".tmp"
            // file this run claimed.
            auto source = connect_with_busy_timeout(m_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                                    SqliteDb::Mode::ReadOnly);
            if (!source)
                return fail(source.error().text());
            auto target = SqliteDb::open(m_tmpPath, SqliteDb::Mode::ReadWriteCreate);
            if (!target)
                return fail(target.error().text());
            BackupHandle backup(
                sqlite3_backup_init(target->handle(), "main", source->handle(), "main"));
            // sqlite3_backup_init returns null on failure and leaves its error on the target
            // connection.
            if (!backup)
                return fail(target->errorMessage());
            for (;;) {
                const int rc = sqlite3_backup_step(backup.get(), kBackupPagesPerStep);
                // Any code other than OK or DONE ends the run with SQLite's text for that code.
                if (rc != SQLITE_OK && rc != SQLITE_DONE)
                    return fail(QString::fromUtf8(sqlite3_errstr(rc)));
                const int total = sqlite3_backup_pagecount(backup.get());
                const int remaining = sqlite3_backup_remaining(backup.get());
                // The backup fills progress from 0 to 30: with 5000 pages and 2000 remaining, 3000
                // * 30 / 5000 = 18. The product is taken in 64 bits, and a page count of 0 reports
                // 30.
                progress(total > 0 ? int(qint64(total - remaining) * 30 / total) : 30);
                if (rc == SQLITE_DONE)
                    break;
            }
            // release() keeps the deleter from finishing the same backup a second time.
            const int rc = sqlite3_backup_finish(backup.release());
            if (rc != SQLITE_OK)
                return fail(target->errorMessage());
        }
        // The rename never replaces a file that took the backup's name
        // meanwhile.
        if (!QFile::rename(m_tmpPath, m_backupPath))
            return fail(QStringLiteral("The backup could not be renamed to %1.").arg(m_backupPath));
        m_tmpPath.clear(); // its name is free for others again
        // From here on, a failure reports the backup path instead of removing anything.
        m_backupDone = true;
        return {};
    }

    Step upgradeInTransaction()
    {
        progress(-1);
        status(QStringLiteral("Upgrading the corpus database..."));
        auto opened = connect_with_busy_timeout(m_path);
        if (!opened)
            return fail(opened.error().text());
        SqliteDb &db = opened.value();
        // The whole upgrade runs in one IMMEDIATE transaction. Any Step failure returns before
        // commit, so the Transaction destructor rolls everything back.
        Transaction tx(db, true);
        if (!tx.begun())
            return fail(db.errorMessage());

        // Only the "raw" layout gets lexical positions and their validation. Both layouts get the
        // info columns, the indexes and the version.
        const bool raw = m_inspection.corpus_format == QLatin1String("raw");
        Step failure;
        if (raw)
            failure = numberLexicalPositions(db);
        if (!failure)
            failure = completeCorpusInfo(db, raw);
        if (!failure)
            failure = buildIndexes(db, raw);
        if (!failure)
            failure = setVersion(db);
        if (!failure) {
            status(QStringLiteral("Validating the upgraded corpus database..."));
            progress(90);
            if (raw)
                failure = validateRaw(db);
        }
        if (!failure)
            failure = validateVersion(db);
        if (failure)
            return failure; // the transaction rolls back here
        // A failed commit returns the connection's error text, and the transaction then rolls back
        // in its destructor.
        Status committed = tx.commit();
        if (!committed)
            return fail(dbText(db, committed.error()));
        return {};
    }

    // The upgraded file is rewritten once (VACUUM) into incremental
    // auto-vacuum, the mode of new corpora, so that the results the tools
    // drop from now on give their space back (connection.h,
    // freeDroppedPages). The upgrade has been committed by then: a conversion
    // that cannot run (too little space for its journal, a lock) rolls back
    // on its own and leaves the upgraded file in its old mode; its reason is
    // given back as a warning.
    QString useIncrementalAutoVacuum()
    {
        // A new connection is opened here; the upgrade's own connection closed when
        // upgradeInTransaction returned.
        auto opened = connect_with_busy_timeout(m_path);
        if (!opened)
            return opened.error().text();
        SqliteDb &db = opened.value();
        auto mode = db.scalar(QStringLiteral("PRAGMA auto_vacuum"));
        if (!mode)
            return dbText(db, mode.error());
        if (mode->toInt() == 2)
            return QString();
        // VACUUM journals every page of the file beside it.
        const qint64 size = QFileInfo(m_path).size();
        const QStorageInfo storage(QFileInfo(m_path).absolutePath());
        const qint64 available = storage.isValid() ? qMax<qint64>(0, storage.bytesAvailable()) : 0;
        // Here the required space is the file size itself.
        if (available < size)
            return QStringLiteral("The corpus database was not compacted: it needs %1 bytes of "
                                  "free disk space; available: %2 bytes.")
                .arg(groupedNumber(size), groupedNumber(available));
        progress(-1);
        status(QStringLiteral("Compacting the corpus database..."));
        // In SQLite, setting auto_vacuum on an existing file takes effect only through the VACUUM
        // that follows.
        Status s = db.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
        if (s)
            s = db.exec(QStringLiteral("VACUUM"));
        if (!s)
            return QStringLiteral("The corpus database was not compacted: ") +
                   dbText(db, s.error());
        return QString();
    }

    Step exec(SqliteDb &db, const QString &sql)
    {
        Status s = db.exec(sql);
        if (!s)
            return fail(dbText(db, s.error()));
        return {};
    }

    Step numberLexicalPositions(SqliteDb &db)
    {
        // Any index already under the position index's name is dropped before the column is added.
        // buildIndexes creates the required indexes afterwards.
        auto columns = tableColumnNames(db, QStringLiteral("corpus"));
        if (!columns)
            return fail(columns.error().message);
        if (!columns->contains(QStringLiteral("doc_lex_token_id"))) {
            if (Step f = exec(db, QStringLiteral("DROP INDEX IF EXISTS %1")
                                      .arg(QLatin1String(kDocLexTokenIndexName))))
                return f;
            if (Step f = exec(db, QStringLiteral("ALTER TABLE corpus ADD COLUMN doc_lex_token_id "
                                                 "INTEGER")))
                return f;
        }
        status(QStringLiteral("Generating lexical token positions..."));
        const QString table = QLatin1String(kLexPositionsTable);
        // Positions are numbered 0-based within each document, in doc_token_id order with id
        // breaking ties, and blank tokens get none. Example: one document with "The", "" and "cat"
        // gets 0, NULL and 1. Every row is reset to NULL first, so no earlier value stays on a
        // blank token. The positions are computed once into the temporary table and then joined
        // back by id.
        const QStringList statements = {
            QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table),
            QStringLiteral("CREATE TEMP TABLE %1 (id INTEGER PRIMARY KEY, "
                           "doc_lex_token_id INTEGER NOT NULL)")
                .arg(table),
            QStringLiteral("INSERT INTO temp.%1 (id, doc_lex_token_id) "
                           "SELECT id, ROW_NUMBER() OVER (PARTITION BY doc_id "
                           "ORDER BY doc_token_id, id) - 1 "
                           "FROM corpus WHERE type IS NOT NULL AND type <> ''")
                .arg(table),
            QStringLiteral("UPDATE corpus SET doc_lex_token_id = NULL"),
            QStringLiteral("UPDATE corpus SET doc_lex_token_id = p.doc_lex_token_id "
                           "FROM temp.%1 AS p WHERE corpus.id = p.id")
                .arg(table),
            QStringLiteral("DROP TABLE temp.%1").arg(table),
        };
        for (const QString &sql : statements) {
            if (Step f = exec(db, sql))
                return f;
        }
        return {};
    }

    Step completeCorpusInfo(SqliteDb &db, bool raw)
    {
        auto columns = tableColumnNames(db, QStringLiteral("corpus_info"));
        if (!columns)
            return fail(columns.error().message);
        // Missing columns are added with these types. Columns that already exist are left as they
        // are.
        const QPair<const char *, const char *> wanted[] = {
            {info_key::db_version, "TEXT"},
            {info_key::available_in_repo, "TEXT DEFAULT 'FALSE'"},
            {info_key::indexed, "TEXT NOT NULL DEFAULT 'FALSE'"},
        };
        for (const auto &column : wanted) {
            if (columns->contains(QLatin1String(column.first)))
                continue;
            if (Step f =
                    exec(db, QStringLiteral("ALTER TABLE corpus_info ADD COLUMN %1 %2")
                                 .arg(QLatin1String(column.first), QLatin1String(column.second))))
                return f;
        }
        // A NULL or blank repository flag becomes "FALSE". Any other value is kept as stored.
        auto stmt = db.prepare(QStringLiteral("UPDATE corpus_info SET available_in_repo = ? "
                                              "WHERE available_in_repo IS NULL "
                                              "OR TRIM(available_in_repo) = ''"));
        if (!stmt || !stmt->bind(1, QString::fromLatin1(kFlagFalse)).run())
            return fail(db.errorMessage());

        // Without a `format` the upgraded corpus would count as unindexed and
        // unindexable for good; the layout test has already told which it is.
        if (!columns->contains(QLatin1String(info_key::format))) {
            if (Step f = exec(db, QStringLiteral("ALTER TABLE corpus_info ADD COLUMN format TEXT")))
                return f;
        }
        // Only a blank format is filled in, from the layout that inspection found.
        auto format = db.prepare(QStringLiteral("UPDATE corpus_info SET format = ? "
                                                "WHERE format IS NULL OR TRIM(format) = ''"));
        if (!format ||
            !format->bind(1, QString::fromLatin1(raw ? kFormatRawFiles : kFormatWordList)).run())
            return fail(db.errorMessage());
        return {};
    }

    Step buildIndexes(SqliteDb &db, bool raw)
    {
        status(QStringLiteral("Building corpus indexes..."));
        const QString format = QLatin1String(raw ? kFormatRawFiles : kFormatWordList);
        // Each index statement is run, but a statement that succeeds is not taken as proof. The
        // names are then looked up, and the missing ones are listed, sorted and without
        // duplicates.
        auto required = requiredIndexes(db, format);
        if (!required)
            return fail(required.error().message);
        for (const RequiredIndex &index : required.value()) {
            if (Step f = exec(db, index.sql))
                return f;
        }
        auto existing = indexNames(db);
        if (!existing)
            return fail(existing.error().message);
        QStringList missing;
        for (const RequiredIndex &index : required.value()) {
            if (!existing->contains(index.name) && !missing.contains(index.name))
                missing << index.name;
        }
        if (!missing.isEmpty()) {
            missing.sort();
            return fail(QStringLiteral("The following corpus indexes were not created: ") +
                        missing.join(QStringLiteral(", ")));
        }
        // Statistics for the planner, as after a normal index build.
        if (raw) {
            // Planner statistics are written only for the raw layout.
            if (Status s = write_corpus_statistics(db); !s)
                return fail(s.error().text());
        }
        return {};
    }

    Step setVersion(SqliteDb &db)
    {
        // No WHERE clause, so every row of corpus_info gets the current version and indexed =
        // "TRUE".
        auto stmt =
            db.prepare(QStringLiteral("UPDATE corpus_info SET db_version = ?, indexed = ?"));
        if (!stmt || !stmt->bind(1, QString::fromLatin1(CURRENT_CORPUS_DB_VERSION))
                          .bind(2, QString::fromLatin1(kFlagTrue))
                          .run())
            return fail(db.errorMessage());
        return {};
    }

    Step validateRaw(SqliteDb &db)
    {
        auto columns = tableColumnNames(db, QStringLiteral("corpus"));
        if (!columns)
            return fail(columns.error().message);
        if (!columns->contains(QStringLiteral("doc_lex_token_id")))
            return fail(QStringLiteral("The lexical token position column was not created."));

        // The third check requires positions 0 to n-1 exactly in each document: the minimum is 0,
        // the maximum is n-1, and there are n distinct values. Example: with n = 3, the positions
        // 0, 1, 3 give hi = 3 ≠ 2, so the check fails.
        const QPair<QString, QString> checks[] = {
            {QStringLiteral("SELECT EXISTS (SELECT 1 FROM corpus WHERE type IS NOT NULL "
                            "AND type <> '' AND doc_lex_token_id IS NULL)"),
             QStringLiteral("One or more lexical tokens have no lexical position.")},
            {QStringLiteral("SELECT EXISTS (SELECT 1 FROM corpus WHERE (type IS NULL "
                            "OR type = '') AND doc_lex_token_id IS NOT NULL)"),
             QStringLiteral("One or more blank tokens have a lexical position.")},
            {QStringLiteral("SELECT EXISTS (SELECT 1 FROM (SELECT MIN(doc_lex_token_id) AS lo, "
                            "MAX(doc_lex_token_id) AS hi, COUNT(*) AS n, "
                            "COUNT(DISTINCT doc_lex_token_id) AS d FROM corpus "
                            "WHERE type IS NOT NULL AND type <> '' GROUP BY doc_id) "
                            "WHERE lo <> 0 OR hi <> n - 1 OR d <> n)"),
             QStringLiteral("Lexical token positions are not contiguous within a document.")},
        };
        for (const auto &check : checks) {
            auto found = integerOf(db, check.first);
            if (!found)
                return fail(found.error().message);
            // Each query answers 1 when it finds a violation, and that check's message becomes the
            // failure.
            if (*found != 0)
                return fail(check.second);
        }
        auto existing = indexNames(db);
        if (!existing)
            return fail(existing.error().message);
        if (!existing->contains(QLatin1String(kDocLexTokenIndexName)))
            return fail(QStringLiteral("The lexical token position index was not created."));
        return {};
    }

    Step validateVersion(SqliteDb &db)
    {
        // The value is read back inside the same transaction, before the commit.
        auto version = db.scalar(QStringLiteral("SELECT db_version FROM corpus_info LIMIT 1"));
        if (!version)
            return fail(dbText(db, version.error()));
        // Compared through infoValueText, so both the text "2.0" and a stored REAL 2.0 match.
        if (infoValueText(*version) != QLatin1String(CURRENT_CORPUS_DB_VERSION))
            return fail(QStringLiteral("The corpus database version was not updated."));
        return {};
    }

    const QString m_path;
    const CorpusUpgradeInspection m_inspection;
    const CorpusUpgradeCallbacks &m_callbacks;
    QString m_backupPath;
    // Cleared after the rename so that a later failure never removes a file that now has another
    // owner.
    QString m_tmpPath; // the claimed ".tmp" file while it is this run's
    bool m_backupDone = false;
};

// The layout of a database without a current version: "raw", "word_list", or
// empty when it is not recognised.
Result<QString> legacyLayout(SqliteDb &db)
{
    // A corpus table with columns counts as raw only when it has the four token columns and the
    // docs and lexicon tables also exist. Without corpus columns, the word-list tables are tested
    // instead, and anything else is unrecognised.
    auto corpusColumns = tableColumnNames(db, QStringLiteral("corpus"));
    if (!corpusColumns)
        return corpusColumns.error();
    if (!corpusColumns->isEmpty()) {
        for (const char *column : {"id", "type", "doc_id", "doc_token_id"}) {
            if (!corpusColumns->contains(QLatin1String(column)))
                return QString();
        }
        const bool tables =
            db.tableExists(QStringLiteral("docs")) && db.tableExists(QStringLiteral("lexicon"));
        return tables ? QStringLiteral("raw") : QString();
    }
    const bool wordList = db.tableExists(QStringLiteral("wordlist")) &&
                          db.tableExists(QStringLiteral("corpus_info")) &&
                          db.tableExists(QStringLiteral("wordlist_info"));
    return wordList ? QStringLiteral("word_list") : QString();
}

// The checks run in this order: views in place of core tables, then a corpus_info table with at
// least one row, then the stored version, and only for a missing or older version the layout. The
// first failure decides the status.
CorpusUpgradeInspection inspectOpen(SqliteDb &db)
{
    const auto invalid = [](const QString &reason) { return inspection("invalid", reason); };
    if (Status tables = refuse_views_of_core_tables(db); !tables)
        return invalid(tables.error().message);
    auto infoColumns = tableColumnNames(db, QStringLiteral("corpus_info"));
    if (!infoColumns)
        return invalid(infoColumns.error().message);
    if (infoColumns->isEmpty())
        return invalid(QStringLiteral("The corpus_info table is missing."));
    auto rows = integerOf(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM corpus_info)"));
    if (!rows)
        return invalid(rows.error().message);
    if (*rows == 0)
        return invalid(QStringLiteral("The corpus_info table is empty."));

    QString stored;
    // Without a db_version column, the stored text stays empty and the file counts as unversioned.
    if (infoColumns->contains(QLatin1String(info_key::db_version))) {
        auto value = db.scalar(QStringLiteral("SELECT db_version FROM corpus_info LIMIT 1"));
        if (!value)
            return invalid(dbText(db, value.error()));
        stored = infoValueText(*value).trimmed();
    }
    if (!stored.isEmpty()) {
        auto version = parse_db_version(stored);
        if (!version)
            return inspection("invalid",
                              QStringLiteral("The corpus db_version is malformed: ") +
                                  version.error().message,
                              stored);
        const DbVersion current = *parse_db_version(QLatin1String(CURRENT_CORPUS_DB_VERSION));
        const DbVersion minimum =
            *parse_db_version(QLatin1String(MIN_COMPATIBLE_CORPUS_DB_VERSION));
        // With the current version "2.0", a stored "2.1" is newer and "2.0" is compatible. "1.5"
        // goes on to the layout test and is kept as the previous version.
        if (current < *version)
            return inspection(
                "newer",
                QStringLiteral("The corpus was created by a newer Lexmera database format."),
                stored);
        if (minimum <= *version)
            return inspection("compatible",
                              QStringLiteral("The corpus database is already compatible."), stored);
    }

    auto layout = legacyLayout(db);
    if (!layout)
        return invalid(layout.error().message);
    if (layout->isEmpty())
        return inspection(
            "unrecognized",
            QStringLiteral("The database is not a recognized legacy Lexmera corpus format."),
            stored);
    CorpusUpgradeInspection out = inspection(
        "legacy", QStringLiteral("The corpus can be upgraded to the current database format."),
        stored.isEmpty() ? QLatin1String(kUnversioned) : stored);
    out.eligible = true;
    out.corpus_format = *layout;
    return out;
}

} // namespace

CorpusUpgradeInspection inspect_corpus_for_upgrade(const QString &corpus_path)
{
    // The folder test comes first so that a folder gets its own message instead of "does not
    // exist".
    if (!corpus_path.isEmpty() && QFileInfo(corpus_path).isDir())
        return inspection("invalid",
                          QStringLiteral("The corpus database path is a folder, not a file."));
    if (corpus_path.isEmpty() || !QFileInfo(corpus_path).isFile())
        return inspection("invalid", QStringLiteral("The corpus database does not exist."));
    // Opened read-only, with a one-second lock wait.
    auto db = connect_with_busy_timeout(corpus_path, kCheckBusySeconds, SqliteDb::Mode::ReadOnly);
    if (!db)
        return inspection("invalid", db.error().text());
    return inspectOpen(*db);
}

CorpusUpgradeResult upgrade_corpus_database(const QString &corpus_path,
                                            std::optional<CorpusUpgradeInspection> given,
                                            const CorpusUpgradeCallbacks &callbacks)
{
    // An inspection the caller already made is used as given, without being checked again.
    // Otherwise the file is inspected now.
    CorpusUpgradeInspection checked =
        given ? std::move(*given) : inspect_corpus_for_upgrade(corpus_path);
    return UpgradeRun(corpus_path, std::move(checked), callbacks).run();
}

CorpusUpgradeWorker::CorpusUpgradeWorker(QString corpus_path, CorpusUpgradeInspection inspection,
                                         QObject *parent)
    : QObject(parent), m_corpus_path(std::move(corpus_path)), m_inspection(std::move(inspection))
{
    // Registration lets these types travel through queued signal connections to another thread.
    qRegisterMetaType<lexmera::CorpusUpgradeResult>();
    qRegisterMetaType<lexmera::CorpusUpgradeInspection>();
}

void CorpusUpgradeWorker::start()
{
    CorpusUpgradeResult result;
    // Exceptions are caught so that every call emits exactly one of success or failure, followed
    // by signalFinished.
    try {
        CorpusUpgradeCallbacks callbacks;
        // The callbacks emit from the thread that runs start().
        callbacks.progress = [this](int value) { emit signalProgress(value); };
        callbacks.status = [this](const QString &text) { emit signalStatus(text); };
        result = upgrade_corpus_database(m_corpus_path, m_inspection, callbacks);
    } catch (const std::exception &e) {
        result = CorpusUpgradeResult();
        result.source_path = m_corpus_path;
        result.previous_version = m_inspection.previous_version;
        result.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result = CorpusUpgradeResult();
        result.source_path = m_corpus_path;
        result.previous_version = m_inspection.previous_version;
        result.error = QStringLiteral("The corpus database upgrade failed unexpectedly.");
    }
    if (result.success)
        emit signalSuccess(result);
    else
        emit signalFailure(result);
    emit signalFinished();
}

} // namespace lexmera
