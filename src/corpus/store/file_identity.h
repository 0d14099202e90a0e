// Whether an open descriptor is still the file at a path: how the holder of
// a temporary file tells, after it took its lock, that the file was not
// renamed away or removed (and another made at the path) meanwhile. POSIX
// only; any thread.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace lexmera {

#ifndef Q_OS_WIN
// True when the descriptor FD is the file at PATH (in the local encoding).
// PATH itself is looked at, not what it links to: a link at PATH is never
// the held file.
bool stillAt(int fd, const QByteArray &path);
#endif

} // namespace lexmera
