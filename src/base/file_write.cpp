// Writes that keep their reason; see file_write.h.
#include "base/file_write.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace lexmera {

QString writeErrorText(int code)
{
    if (code == ENOSPC)
        return QStringLiteral("The disk is full");
    return QString::fromLocal8Bit(std::strerror(code));
}

bool writeFully(QFile &out, const char *data, qint64 size, QString *error)
{
    // Whatever Qt still buffers goes first, so the bytes stay in order.
    if (!out.flush()) {
        *error =
            out.error() == QFileDevice::ResourceError ? writeErrorText(ENOSPC) : out.errorString();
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

} // namespace lexmera
