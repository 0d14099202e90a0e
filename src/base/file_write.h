// Writing bytes to a file so that a failure keeps its reason. Qt reports a
// short write as "Unknown error" and forgets the error when the file closes;
// these functions take the system's error at the failing write and name a
// full disk in words. Library imports, downloads, the start-up resource copy
// and the data-table export use them. Any thread; no widgets.
#pragma once

#include <QString>

class QFile;

namespace lexmera {

// The words for a write that failed with the system error CODE (an errno
// value): "The disk is full" when no space is left, else the system's
// message. Callers add the path.
QString writeErrorText(int code);

// Writes SIZE bytes of DATA at OUT's position, past Qt's write buffer, until
// all are written. On failure gives false and sets ERROR to writeErrorText of
// the system's reason.
bool writeFully(QFile &out, const char *data, qint64 size, QString *error);

} // namespace lexmera
