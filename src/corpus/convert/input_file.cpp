// Input files opened without waiting; see input_file.h.
#include "corpus/convert/input_file.h"

#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lexmera {

namespace {

Error notRegular(const QString &path)
{
    return makeError(
        QStringLiteral("Exception: Not a regular file (a named pipe or a device): %1").arg(path));
}

Error isDirectory(const QString &path)
{
    return makeError(QStringLiteral("Exception: Is a directory: %1").arg(path));
}

Error systemError(const QString &reason, const QString &path)
{
    return makeError(QStringLiteral("Exception: %1: %2").arg(reason, path));
}

} // namespace

Result<std::unique_ptr<QFile>> openInputFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
#ifndef Q_OS_WIN
    // O_NONBLOCK: the open of a pipe returns at once, and so do those of
    // devices that would wait for a carrier or a peer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return systemError(qt_error_string(errno), path);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return systemError(qt_error_string(error), path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return S_ISDIR(st.st_mode) ? isDirectory(path) : notRegular(path);
    }
    // A regular file reads the same either way; the flag goes for clarity.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return systemError(file->errorString(), path);
    }
#else
    // No named pipes or devices live among a user's files here.
    const QFileInfo info(path);
    if (info.isDir())
        return isDirectory(path);
    if (info.exists() && !info.isFile())
        return notRegular(path);
    if (!file->open(QIODevice::ReadOnly))
        return systemError(file->errorString(), path);
#endif
    return file;
}

QString openedFilePath(const QFile &file)
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("/proc/self/fd/%1").arg(file.handle());
#elif defined(Q_OS_WIN)
    return file.fileName();
#else
    return QStringLiteral("/dev/fd/%1").arg(file.handle());
#endif
}

} // namespace lexmera
