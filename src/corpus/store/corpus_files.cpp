// The corpus file and its side files; see corpus_files.h.
#include "corpus/store/corpus_files.h"

#include "base/file_write.h"
#include "corpus/store/connection.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/held_temporary_file.h"
#include "corpus/store/sqlite_db.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <optional>

namespace lexmera {

namespace {

// Pages copied per backup step: a few MiB, so that a stop is seen soon.
constexpr int kPagesPerStep = 1024;

struct BackupFinish
{
    void operator()(sqlite3_backup *backup) const { sqlite3_backup_finish(backup); }
};
using BackupHandle = std::unique_ptr<sqlite3_backup, BackupFinish>;

QString inUseMessage(const QString &path)
{
    return QStringLiteral("The corpus file is in use: %1").arg(path);
}

const QString kInUseAdvice = QStringLiteral(
    "A search or an indexing run is using this corpus. Wait for it to finish, then try again.");

// An exclusive lock on the corpus at PATH, held while the connection lives;
// nothing when PATH is no file or no database. Fails when another connection
// keeps its lock beyond the wait. In WAL mode BEGIN EXCLUSIVE alone keeps no
// reader out; the exclusive locking mode makes it take the database file's
// exclusive lock too, against the shared lock that a connection in WAL mode
// keeps on it from its first read until it is closed, with the busy wait.
// The mode is set after the open's first read: set before, that read would
// already need the exclusive lock, without a busy wait yet. WAIT false: a
// connection without a busy wait, which fails at once.
Result<std::optional<SqliteDb>> lockExistingCorpus(const QString &path, bool wait = true)
{
    if (!QFileInfo(path).isFile())
        return std::optional<SqliteDb>();
    auto db = wait ? connect_with_busy_timeout(path) : connect_without_waiting(path);
    if (!db)
        return std::optional<SqliteDb>();
    db->exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    if (db->exec(QStringLiteral("BEGIN EXCLUSIVE")).ok())
        return std::optional<SqliteDb>(std::move(db).value());
    if ((db->errorCode() & 0xff) == SQLITE_BUSY || (db->errorCode() & 0xff) == SQLITE_LOCKED)
        return makeError(inUseMessage(path), kInUseAdvice);
    return std::optional<SqliteDb>(); // not a database: nothing to protect
}

void unlock(std::optional<SqliteDb> &locked)
{
    if (locked) {
        locked->exec(QStringLiteral("ROLLBACK"));
        locked.reset();
    }
}

} // namespace

Status check_corpus_not_in_use(const QString &path)
{
    auto replacement =
        CorpusReplacementLock::acquire(path, QString(), DEFAULT_DB_LOCK_TIMEOUT_SECONDS);
    if (!replacement)
        return replacement.error();
    auto locked = lockExistingCorpus(path);
    if (!locked)
        return locked.error();
    unlock(*locked);
    return Status::success();
}

Result<std::optional<SqliteDb>> lockCorpusWithoutWaiting(const QString &path)
{
    auto locked = lockExistingCorpus(path, false);
    if (locked && *locked) {
        // Closed once the file is gone, the connection would delete the
        // "-wal" file of whatever corpus has taken the name meanwhile.
        int persist = 1;
        sqlite3_file_control((*locked)->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    return locked;
}

Status replaceCorpusFile(const QString &source, const QString &target,
                         const std::function<void()> &beforeRename,
                         const std::function<void()> &afterRename)
{
    const QString failed = QStringLiteral("The corpus file could not be replaced: %1").arg(target);
    // Synced before any lock is taken, so that the time under the locks is
    // the rename's (the sync before the rename then finds nothing to write).
    if (const Status synced = syncFileToDisk(source); !synced)
        return makeError(failed, synced.error().message);
    // Both held until the rename is done: no program takes a new hold on the
    // old corpus, and no other connection reads or writes it, while it is
    // replaced.
    auto replacement =
        CorpusReplacementLock::acquire(target, source, DEFAULT_DB_LOCK_TIMEOUT_SECONDS);
    if (!replacement)
        return replacement.error();
    auto locked = lockExistingCorpus(target);
    if (!locked)
        return locked.error();
    removeCorpusSideFiles(source);
    // Under the lock no connection has a journal of its own beside TARGET (a
    // hot one has been rolled back by the lock): what is there is stale, and
    // would be played into the new file by its first reader.
    if (!removeCorpusSideFiles(target)) {
        unlock(*locked);
        // Something that is no regular file (a folder left at
        // "z.db-journal", also where no corpus stands at TARGET) is named
        // with what to do, in the library listing's words.
        if (const QString refusal = irregularSideFileRefusal(target); !refusal.isEmpty())
            return makeError(refusal);
        return makeError(failed, QStringLiteral("A journal file beside it could not be removed."));
    }
    if (*locked) {
        // A corpus in WAL mode: closing the lock's connection would delete
        // "{target}-wal" by name, by then the log of another program that
        // opened the new file. The old log is gone already.
        int persist = 1;
        sqlite3_file_control((*locked)->handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    if (beforeRename)
        beforeRename();
#ifdef Q_OS_WIN
    unlock(*locked); // MoveFileEx cannot replace a file that is open
#endif
    const Status moved = replaceFileDurably(source, target);
    if (moved && afterRename)
        afterRename();
    unlock(*locked);
    if (!moved)
        return makeError(failed, moved.error().message);
    return Status::success();
}

Status copyCorpusSnapshot(const QString &sourcePath, const QString &targetPath,
                          const std::atomic_bool *stop, bool *notADatabase)
{
    if (notADatabase)
        *notADatabase = false;
    const bool made = !QFileInfo::exists(targetPath);
    const auto removeCopy = [&] {
        removeCorpusSideFiles(targetPath);
        if (made)
            QFile::remove(targetPath);
        else
            QFile(targetPath).resize(0);
    };
    const QString unreadable = QStringLiteral("The corpus could not be read: %1").arg(sourcePath);
    // The open rolls back a hot journal first, or fails saying the corpus
    // must be repaired: a half-written file is never read.
    Result<SqliteDb> source = connect_with_busy_timeout(sourcePath, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                                        SqliteDb::Mode::ReadOnly);
    if (!source) {
        removeCopy();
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
        removeCopy();
        if (notADatabase)
            *notADatabase = (source->errorCode() & 0xff) == SQLITE_NOTADB;
        return makeError(unreadable, source->errorMessage());
    }

    removeCorpusSideFiles(targetPath);
    // Where the copy is written, not the corpus read, is what a full disk
    // concerns.
    const Error diskFull = makeError(
        QStringLiteral("%1: %2").arg(writeErrorText(ENOSPC), QFileInfo(targetPath).absolutePath()));
    Status copied = Status::success();
    {
        Result<SqliteDb> target = SqliteDb::open(targetPath, SqliteDb::Mode::ReadWriteCreate);
        if (!target) {
            removeCopy();
            return makeError(
                QStringLiteral("The copy of the corpus could not be made: %1").arg(targetPath),
                target.error().detail);
        }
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
                    copied = (rc & 0xff) == SQLITE_FULL
                                 ? diskFull
                                 : makeError(unreadable, QString::fromUtf8(sqlite3_errstr(rc)));
                    break;
                }
            }
            const int finished = sqlite3_backup_finish(backup.release());
            if (copied && finished != SQLITE_OK)
                copied = (finished & 0xff) == SQLITE_FULL
                             ? diskFull
                             : makeError(unreadable, target->errorMessage());
        }
    }
    source->exec(QStringLiteral("COMMIT"));
    if (!copied)
        removeCopy();
    return copied;
}

} // namespace lexmera
