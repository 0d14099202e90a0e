// Writing bytes to a file so that a failure keeps its reason. Qt reports a
// short write as "Unknown error" and forgets the error when the file closes;
// these functions take the system's error at the failing write and name a
// full disk in words. Library imports, downloads, the start-up resource copy,
// the data-table export, the settings files and Save Results use them. Any
// thread; no widgets.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace lexmera {

// The words for a write that failed with the system error CODE (an errno
// value): "The disk is full" when no space is left, else the system's
// message. Callers add the path.
QString writeErrorText(int code);

// Writes SIZE bytes of DATA at OUT's position, past Qt's write buffer, until
// all are written. On failure gives false and sets ERROR to writeErrorText of
// the system's reason.
bool writeFully(QFileDevice &out, const char *data, qint64 size, QString *error);

// Replaces the file at PATH by BYTES through a temporary file beside it
// (QSaveFile), which takes PATH's name only once every byte is written and
// synced to the disk; it keeps the permission bits of the file it replaces,
// and a PATH that is a symbolic link has the file it points to replaced.
// Fails with the reason as message ("The disk is full", else the system's
// words) and PATH as detail; the file at PATH then stays as it was and the
// temporary file is removed.
Status writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace lexmera
