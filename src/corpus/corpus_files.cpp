// The corpus file and its side files; see corpus_files.h.
#include "corpus/corpus_files.h"

#include "corpus/connection.h"
#include "corpus/sqlite_db.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace lexmera {

namespace {

// Pages copied per backup step: a few MiB, so that a stop is seen soon.
constexpr int kPagesPerStep = 1024;

struct BackupFinish
{
    void operator()(sqlite3_backup *backup) const { sqlite3_backup_finish(backup); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, BackupFinish>;

void removeCorpus(const QString &path)
{
    QFile::remove(path);
    removeCorpusSideFiles(path);
}

} // namespace

const QStringList &corpusSideFileSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                         QStringLiteral("-shm")};
    return suffixes;
}

bool isCorpusSideFile(const QString &name)
{
    for (const QString &suffix : corpusSideFileSuffixes()) {
        if (name.endsWith(suffix))
            return true;
    }
    return false;
}

bool isCorpusFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

bool removeCorpusSideFiles(const QString &path)
{
    bool none = true;
    for (const QString &suffix : corpusSideFileSuffixes()) {
        const QString side = path + suffix;
        if (!QFile::remove(side) && QFileInfo::exists(side))
            none = false;
    }
    return none;
}

Status copyCorpusSnapshot(const QString &sourcePath, const QString &targetPath,
                          const std::atomic_bool *stop, bool *notADatabase)
{
    if (notADatabase)
        *notADatabase = false;
    const QString unreadable = QStringLiteral("The corpus could not be read: %1").arg(sourcePath);
    // The open rolls back a hot journal first, or fails saying the corpus
    // must be repaired: a half-written file is never read.
    Result<SqliteDb> source = connect_with_busy_timeout(sourcePath, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                                        SqliteDb::Mode::ReadOnly);
    if (!source) {
        removeCorpus(targetPath);
        return makeError(unreadable, source.error().detail.isEmpty() ? source.error().message
                                                                     : source.error().detail);
    }
    // The read transaction holds the shared lock over every step: no writer
    // commits meanwhile, so all pages come from one state of the file.
    const Status begun = source->exec(QStringLiteral("BEGIN"));
    const Result<QVariant> read =
        begun ? source->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"))
              : Result<QVariant>(begun.error());
    if (!read) {
        removeCorpus(targetPath);
        if (notADatabase)
            *notADatabase = (source->errorCode() & 0xff) == SQLITE_NOTADB;
        return makeError(unreadable, source->errorMessage());
    }

    removeCorpus(targetPath);
    Status copied = Status::success();
    {
        Result<SqliteDb> target = SqliteDb::open(targetPath, SqliteDb::Mode::ReadWriteCreate);
        if (!target)
            return makeError(
                QStringLiteral("The copy of the corpus could not be made: %1").arg(targetPath),
                target.error().detail);
        // A new file that only this connection sees needs no journal.
        target->exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
        BackupHandle backup(
            sqlite3_backup_init(target->handle(), "main", source->handle(), "main"));
        if (!backup) {
            copied = makeError(unreadable, target->errorMessage());
        } else {
            for (;;) {
                if (stop && stop->load()) {
                    copied = makeError(QStringLiteral("The copy of the corpus was stopped."),
                                       sourcePath);
                    break;
                }
                const int rc = sqlite3_backup_step(backup.get(), kPagesPerStep);
                if (rc == SQLITE_DONE)
                    break;
                if (rc != SQLITE_OK) {
                    copied = makeError(unreadable, QString::fromUtf8(sqlite3_errstr(rc)));
                    break;
                }
            }
            const int finished = sqlite3_backup_finish(backup.release());
            if (copied && finished != SQLITE_OK)
                copied = makeError(unreadable, target->errorMessage());
        }
    }
    source->exec(QStringLiteral("COMMIT"));
    if (!copied)
        removeCorpus(targetPath);
    return copied;
}

} // namespace lexmera
