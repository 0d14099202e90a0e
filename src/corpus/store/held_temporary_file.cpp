// Held temporary files and the durable rename; see held_temporary_file.h.
// The name is claimed with an exclusive create. A writer holds its file by an
// open descriptor: on POSIX systems with flock(), which is independent of
// SQLite's own fcntl() locks on the same file, so the hold outlives every
// connection SQLite opens and closes on it and ends with the process however
// it ends; on Windows the open handle itself keeps the file from being
// deleted. A sweeper takes the same lock before it removes a file, so it never
// removes one that is still written.
#include "corpus/store/held_temporary_file.h"

#include "base/file_write.h"
#include "corpus/store/corpus_side_files.h"
#include "corpus/store/file_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lexmera {

namespace {

QString purposeMark(TemporaryPurpose purpose)
{
    switch (purpose) {
    case TemporaryPurpose::Build:
        return QStringLiteral("building");
    case TemporaryPurpose::Replacement:
        return QStringLiteral("replacing");
    case TemporaryPurpose::ExportCopy:
        return QStringLiteral("exporting");
    case TemporaryPurpose::Download:
        return QStringLiteral("downloading");
    }
    return QStringLiteral("replacing");
}

// The temporary file's own name, without a side-file suffix: exactly the
// form createBeside writes (8 lower-case hex digits), so that a user's file
// of a similar name (".notes.building-cafe") is never taken for one.
bool isTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("\\..+\\.(building|replacing|exporting|downloading)-[0-9a-f]{8}")));
    return pattern.match(name).hasMatch();
}

// The temporary file whose side file NAME is, or the empty text.
QString sideFileOwner(const QString &name)
{
    for (const QString &suffix : corpusSideFileSuffixes()) {
        if (name.endsWith(suffix)) {
            const QString owner = name.left(name.size() - suffix.size());
            return isTemporaryName(owner) ? owner : QString();
        }
    }
    return QString();
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

#ifdef Q_OS_WIN
const wchar_t *nativePath(const QString &path, std::wstring *buffer)
{
    *buffer = QDir::toNativeSeparators(path).toStdWString();
    return buffer->c_str();
}
#endif

#ifndef Q_OS_WIN
// A descriptor of PATH that holds it, or -1 when the file cannot be opened,
// is no regular file or another program holds it. Only a regular file is
// ever opened: opening a named pipe waits for a writer, for good, and a
// device may do anything when opened. The open itself does not wait either
// (O_NONBLOCK), should another kind of file take the name after the look.
int holdExisting(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named;
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return -1;
    const int fd =
        ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

void closeHandle(int handle)
{
#ifdef Q_OS_WIN
    _close(handle);
#else
    ::close(handle);
#endif
}

// Removes the file PATH and its side files, unless a program holds it. The
// removal happens under the file's own lock, taken here: a writer that still
// holds it keeps it. A file with a second name (a hard link) is not a
// leftover of this program, which never links its files.
bool removeIfUnheld(const QString &path)
{
#ifdef Q_OS_WIN
    // A running writer keeps the file open, which makes the removal fail.
    if (!QFile::remove(path))
        return false;
    removeCorpusSideFiles(path);
    return true;
#else
    const int fd = holdExisting(path);
    if (fd < 0)
        return false;
    struct stat held;
    bool removed = false;
    if (::fstat(fd, &held) == 0 && held.st_nlink == 1 && stillAt(fd, QFile::encodeName(path))) {
        // The side files first: a sweep cut short leaves the file itself,
        // which the next sweep finds, never a side file without its owner.
        removeCorpusSideFiles(path);
        removed = ::unlink(QFile::encodeName(path).constData()) == 0;
    }
    ::close(fd);
    return removed;
#endif
}

// Adds to TEMPORARIES the program's temporary files in FOLDER whose names
// start with PREFIX; with RECURSIVE, also those in its sub-folders, but for
// hidden ones and links, where the program writes none.
void collectTemporaries(const QString &folder, bool recursive, const QString &prefix,
                        QStringList *temporaries)
{
    const QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.fileName().startsWith(prefix) && isTemporaryName(info.fileName()))
            *temporaries << info.filePath();
    }
    if (!recursive)
        return;
    for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!sub.isSymLink())
            collectTemporaries(sub.filePath(), true, prefix, temporaries);
    }
}

// Syncs the file or folder at PATH to the disk.
bool syncToDisk(const QString &path, bool folder, QString *error)
{
#ifdef Q_OS_WIN
    if (folder)
        return true; // MOVEFILE_WRITE_THROUGH has written the folder entry
    std::wstring native;
    const HANDLE handle = CreateFileW(nativePath(path, &native), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = QStringLiteral("system error %1").arg(GetLastError());
        return false;
    }
    const bool synced = FlushFileBuffers(handle);
    if (!synced)
        *error = QStringLiteral("system error %1").arg(GetLastError());
    CloseHandle(handle);
    return synced;
#else
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        *error = writeErrorText(errno);
    ::close(fd);
    return rc == 0;
#endif
}

} // namespace

Status syncFileToDisk(const QString &path)
{
    QString error;
    if (!syncToDisk(path, false, &error))
        return makeError(error, path);
    return Status::success();
}

Status syncFolderToDisk(const QString &path)
{
    QString error;
    if (!syncToDisk(path, true, &error))
        return makeError(error, path);
    return Status::success();
}

Status replaceFileDurably(const QString &source, const QString &target)
{
    if (const Status synced = syncFileToDisk(source); !synced)
        return makeError(synced.error().message, target);
    QString error;
#ifdef Q_OS_WIN
    std::wstring from, to;
    if (!MoveFileExW(nativePath(source, &from), nativePath(target, &to),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return makeError(QStringLiteral("system error %1").arg(GetLastError()), target);
#else
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
        0)
        return makeError(systemError(), target);
#endif
    // The file is in place; a folder whose entry cannot be synced (a file
    // system without it) leaves it there all the same.
    syncToDisk(QFileInfo(target).absolutePath(), true, &error);
    return Status::success();
}

bool isHeldTemporaryFileName(const QString &name)
{
    const QString fileName = QFileInfo(name).fileName();
    return isTemporaryName(fileName) || !sideFileOwner(fileName).isEmpty();
}

Result<HeldTemporaryFile> HeldTemporaryFile::createBeside(const QString &target,
                                                          TemporaryPurpose purpose)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    removeStaleTemporaryFiles(folder, false, prefix);
    const QString stem = prefix + purposeMark(purpose) + QLatin1Char('-');
    QString lastError;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(folder).filePath(
            stem + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                            QLatin1Char('0')));
#ifdef Q_OS_WIN
        std::wstring native;
        const int fd = _wsopen(nativePath(path, &native),
                               _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                               _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            lastError = systemError();
            if (errno == EEXIST)
                continue;
            break;
        }
        return HeldTemporaryFile(path, fd);
#else
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            lastError = systemError();
            if (errno == EEXIST)
                continue; // taken by another writer: try another name
            break;
        }
        // A sweeper that found the new file before it was held takes it
        // away: another name then.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillAt(fd, QFile::encodeName(path))) {
            ::close(fd);
            continue;
        }
        return HeldTemporaryFile(path, fd);
#endif
    }
    return makeError(lastError.isEmpty()
                         ? QStringLiteral("no free temporary name in %1").arg(folder)
                         : QStringLiteral("%1: %2").arg(lastError, folder));
}

HeldTemporaryFile::~HeldTemporaryFile()
{
    discard();
}

HeldTemporaryFile::HeldTemporaryFile(HeldTemporaryFile &&other) noexcept
    : m_path(std::move(other.m_path)), m_handle(other.m_handle)
{
    other.m_path.clear();
    other.m_handle = -1;
}

HeldTemporaryFile &HeldTemporaryFile::operator=(HeldTemporaryFile &&other) noexcept
{
    if (this != &other) {
        discard();
        m_path = std::move(other.m_path);
        m_handle = other.m_handle;
        other.m_path.clear();
        other.m_handle = -1;
    }
    return *this;
}

void HeldTemporaryFile::letGo()
{
    if (m_handle >= 0) {
        closeHandle(m_handle);
        m_handle = -1;
    }
}

void HeldTemporaryFile::prepareRename()
{
#ifdef Q_OS_WIN
    letGo(); // MoveFileEx cannot move a file that is open
#endif
}

void HeldTemporaryFile::release()
{
    m_path.clear();
    letGo();
}

void HeldTemporaryFile::discard()
{
    if (!m_path.isEmpty()) {
        removeCorpusSideFiles(m_path);
        // Removed while still held, so no sweeper takes it for a leftover and
        // no other writer can claim the name in between.
#ifdef Q_OS_WIN
        letGo();
#endif
        QFile::remove(m_path);
        m_path.clear();
    }
    letGo();
}

Status HeldTemporaryFile::renameOver(const QString &target)
{
    prepareRename();
    const Status moved = replaceFileDurably(m_path, target);
    if (moved)
        release();
    return moved;
}

QStringList removeStaleTemporaryFiles(const QString &folder, bool recursive, const QString &prefix)
{
    // Every name of this module starts with a dot; PREFIX is compared as
    // text (a file name may hold wildcard characters). A side file goes only
    // with its own temporary file: on its own it may be anyone's.
    QStringList temporaries;
    collectTemporaries(folder, recursive, prefix, &temporaries);
    QStringList removed;
    for (const QString &path : qAsConst(temporaries)) {
        if (removeIfUnheld(path))
            removed << path;
    }
    return removed;
}

} // namespace lexmera
