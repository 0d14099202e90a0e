// Whether a descriptor is still the file at a path; see file_identity.h.
#include "corpus/store/file_identity.h"

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace lexmera {

#ifndef Q_OS_WIN
bool stillAt(int fd, const QByteArray &path)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
#endif

} // namespace lexmera
