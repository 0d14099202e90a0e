// Replacing a file in one step: the new content goes into a hidden temporary
// file beside the target (".{name}.{random}.tmp"), which is then renamed over
// the target, so a reader sees the old file or the new one, never a part. The
// start-up resource copy, library imports and archive imports use it. Any
// thread; no widgets.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace lexmera {

// The new file is readable by all and writable by its owner.
// FILL writes the content into the open temporary file; it returns false
// with a reason to abandon the replacement (the temporary file is removed and
// TARGET stays as it was). TARGET's folder is made when missing.
Status atomicReplaceFile(const QString &target,
                         const std::function<bool(QFile &, QString *)> &fill);

// Copies SOURCE over TARGET, with SOURCE's file times. The copy takes
// SOURCE's permission bits when KEEP_PERMISSIONS is set; otherwise it is
// readable by all and writable by its owner.
Status atomicCopyFile(const QString &source, const QString &target, bool keepPermissions = false);

// Writes DATA over TARGET.
Status atomicWriteFile(const QString &target, const QByteArray &data);

// Renames SOURCE over TARGET (a finished download's ".part" file onto its
// target), in one step on POSIX systems, where a failure leaves both as they
// were.
Status moveFileOver(const QString &source, const QString &target);

} // namespace lexmera
