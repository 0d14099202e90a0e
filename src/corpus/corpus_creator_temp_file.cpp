// Temporary build file beside the corpus file. The name is claimed with an
// exclusive create, so two builds into one folder never share a file. A build
// holds its file by an open descriptor: on POSIX systems with flock(), which
// is independent of SQLite's own fcntl() locks on the same file, so the lock
// outlives every connection SQLite opens and closes on it; on Windows the
// open handle itself keeps the file from being deleted. The final step is one
// rename (MoveFileEx on Windows, which rename() cannot do over an existing
// file there).
#include "corpus/corpus_creator_temp_file.h"

#include "corpus/connection.h"
#include "corpus/corpus_files.h"
#include "corpus/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace lexmera {

namespace {

const QString kBuildingMark = QStringLiteral(".building-");

// An open descriptor of PATH that holds the build lock, or -1 when the file
// cannot be opened or another build holds it.
int lockFile(const QString &path)
{
#ifdef Q_OS_WIN
    return _wsopen(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                   _O_RDWR | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#endif
}

void closeHandle(int handle)
{
#ifdef Q_OS_WIN
    _close(handle);
#else
    ::close(handle);
#endif
}

// A temporary build file: the hidden name a build gives it (".{file
// name}.building-{hex}"), or the name earlier versions gave it
// (".{stem}.building-{8 hex}.db").
bool isBuildFileName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.building-[0-9a-f]+$|^\\..+\\.building-[0-9a-f]{8}\\.db$"));
    return pattern.match(name).hasMatch();
}

// Removes the build file PATH and its journals unless a build holds it.
bool removeIfUnheld(const QString &path)
{
#ifdef Q_OS_WIN
    // A running build keeps the file open, which makes the removal fail.
    if (!QFile::remove(path))
        return false;
    removeCorpusSideFiles(path);
    return true;
#else
    const int fd = lockFile(path);
    if (fd < 0)
        return false;
    const bool removed = QFile::remove(path);
    if (removed)
        removeCorpusSideFiles(path);
    ::close(fd);
    return removed;
#endif
}

QStringList removeStale(const QString &folder, const QString &prefix)
{
    QStringList removed;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isBuildFileName(name) || !name.startsWith(prefix))
            continue;
        const QString path = dir.filePath(name);
        if (removeIfUnheld(path))
            removed << path;
    }
    return removed;
}

QString inUseMessage(const QString &path)
{
    return QStringLiteral("The corpus file is in use: %1").arg(path);
}

const QString kInUseAdvice = QStringLiteral(
    "A search or an indexing run is using this corpus. Wait for it to finish, then try again.");

// An exclusive lock on the corpus at PATH, held while the connection lives;
// nothing when PATH is no file or no database. Fails when another connection
// keeps its lock beyond the wait.
Result<std::optional<SqliteDb>> lockExistingCorpus(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::optional<SqliteDb>();
    auto db = connect_with_busy_timeout(path);
    if (!db)
        return std::optional<SqliteDb>();
    if (db->exec(QStringLiteral("BEGIN EXCLUSIVE")).ok())
        return std::optional<SqliteDb>(std::move(db).value());
    if ((db->errorCode() & 0xff) == SQLITE_BUSY || (db->errorCode() & 0xff) == SQLITE_LOCKED)
        return makeError(inUseMessage(path), kInUseAdvice);
    return std::optional<SqliteDb>(); // not a database: nothing to protect
}

} // namespace

Status check_corpus_not_in_use(const QString &path)
{
    auto locked = lockExistingCorpus(path);
    if (!locked)
        return locked.error();
    if (locked->has_value())
        (*locked)->exec(QStringLiteral("ROLLBACK"));
    return Status::success();
}

QStringList remove_stale_build_files(const QString &folder)
{
    return removeStale(folder, QStringLiteral("."));
}

Result<TemporaryCorpusFile> TemporaryCorpusFile::createBeside(const QString &target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString prefix = QLatin1Char('.') + info.fileName() + kBuildingMark;
    removeStale(folder, prefix);
    QString lastError;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            prefix + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                              QLatin1Char('0'));
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            const int handle = lockFile(path);
            if (handle < 0) {
                QFile::remove(path);
                return makeError(
                    QStringLiteral("The temporary file could not be locked: %1").arg(path));
            }
            return TemporaryCorpusFile(path, handle);
        }
        lastError = file.errorString();
        if (file.exists())
            continue; // taken by another build: try another name
        break;
    }
    return makeError(lastError.isEmpty()
                         ? QStringLiteral("no free temporary name in %1").arg(folder)
                         : QStringLiteral("%1: %2").arg(lastError, folder));
}

TemporaryCorpusFile::~TemporaryCorpusFile()
{
    discard();
}

TemporaryCorpusFile::TemporaryCorpusFile(TemporaryCorpusFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_lockHandle(other.m_lockHandle)
{
    other.m_path.clear();
    other.m_lockHandle = -1;
}

TemporaryCorpusFile &TemporaryCorpusFile::operator=(TemporaryCorpusFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_lockHandle = other.m_lockHandle;
        other.m_path.clear();
        other.m_lockHandle = -1;
    }
    return *this;
}

void TemporaryCorpusFile::unlock()
{
    if (m_lockHandle >= 0) {
        closeHandle(m_lockHandle);
        m_lockHandle = -1;
    }
}

void TemporaryCorpusFile::discard()
{
    if (!m_path.isEmpty()) {
        removeCorpusSideFiles(m_path);
        // Removed while still locked, so no listing takes it for a leftover
        // and no new build can claim the name in between.
#ifdef Q_OS_WIN
        unlock();
#endif
        QFile::remove(m_path);
        m_path.clear();
    }
    unlock();
}

Status TemporaryCorpusFile::moveTo(const QString &target)
{
    // Held until the rename is done: no other connection reads or writes the
    // old corpus while it is replaced.
    auto locked = lockExistingCorpus(target);
    if (!locked)
        return locked.error();
    removeCorpusSideFiles(m_path);
    // Under the lock no connection has a journal of its own beside TARGET (a
    // hot one has been rolled back by the lock): what is there is stale, and
    // would be played into the new file by its first reader.
    if (!removeCorpusSideFiles(target)) {
        if (locked->has_value())
            (*locked)->exec(QStringLiteral("ROLLBACK"));
        return makeError(QStringLiteral("The corpus file could not be replaced: %1").arg(target),
                         QStringLiteral("A journal file beside it could not be removed."));
    }
#ifdef Q_OS_WIN
    unlock(); // MoveFileEx cannot move a file that is open
    if (locked->has_value()) {
        (*locked)->exec(QStringLiteral("ROLLBACK"));
        locked->reset();
    }
    const bool ok =
        MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_path).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(target).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    const QString reason = ok ? QString() : QStringLiteral("system error %1").arg(GetLastError());
#else
    const bool ok = std::rename(QFile::encodeName(m_path).constData(),
                                QFile::encodeName(target).constData()) == 0;
    const QString reason = ok ? QString() : QString::fromLocal8Bit(std::strerror(errno));
#endif
    if (locked->has_value())
        (*locked)->exec(QStringLiteral("ROLLBACK"));
    if (!ok)
        return makeError(QStringLiteral("The corpus file could not be replaced: %1").arg(target),
                         reason);
    m_path.clear();
    unlock();
    return Status::success();
}

} // namespace lexmera
