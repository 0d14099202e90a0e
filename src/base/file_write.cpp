// Writes that keep their reason; see file_write.h.
#include "base/file_write.h"

#include <QFileDevice>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lexmera {

namespace {

// The reason a failed open or close of FILE gives, a full disk in words.
QString fileErrorText(const QFileDevice &file)
{
    if (file.error() == QFileDevice::ResourceError || file.errorString() == qt_error_string(ENOSPC))
        return writeErrorText(ENOSPC);
    return file.errorString();
}

// Syncs what was written to the descriptor FD to the disk.
bool syncToDisk(int fd, QString *error)
{
#ifdef Q_OS_WIN
    const bool synced = ::_commit(fd) == 0;
#else
    int result;
    do
        result = ::fsync(fd);
    while (result != 0 && errno == EINTR);
    const bool synced = result == 0;
#endif
    if (!synced)
        *error = writeErrorText(errno);
    return synced;
}

} // namespace

QString writeErrorText(int code)
{
    if (code == ENOSPC)
        return QStringLiteral("The disk is full");
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeFully(QFileDevice &out, const char *data, qint64 size, QString *error)
{
    // Whatever Qt still buffers goes first, so the bytes stay in order.
    if (!out.flush()) {
        *error = fileErrorText(out);
        return false;
    }
    const int fd = out.handle();
    if (fd < 0) {
        *error = QStringLiteral("The file is not open.");
        return false;
    }
    while (size > 0) {
        const unsigned chunk = unsigned(std::min<qint64>(size, qint64(1) << 30));
#ifdef Q_OS_WIN
        const qint64 n = ::_write(fd, data, chunk);
#else
        const qint64 n = ::write(fd, data, chunk);
#endif
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = writeErrorText(errno);
            return false;
        }
        if (n == 0) { // nothing taken and no reason given: treat as full
            *error = writeErrorText(ENOSPC);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

Status writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeError(fileErrorText(file), path);
    // QSaveFile's own commit goes on when the sync fails; this one does not.
    QString error;
    if (!writeFully(file, bytes.constData(), bytes.size(), &error) ||
        !syncToDisk(file.handle(), &error)) {
        file.cancelWriting(); // the temporary file goes with FILE
        return makeError(error, path);
    }
    if (!file.commit())
        return makeError(fileErrorText(file), path);
    return Status::success();
}

} // namespace lexmera
