// Replacing a file in one step: the new content goes into a hidden temporary
// file beside the target (".{name}.{random}.tmp"), which is then renamed over
// the target, so a reader sees the old file or the new one, never a part. A
// corpus takes the temporary build file of the corpus creators instead, which
// also clears the side files of the corpus it replaces. The start-up resource
// copy, library imports and archive imports use it. Any thread; no widgets.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace lexmera {

// Writes the content into the open temporary file; returns false with a
// reason to abandon the replacement.
using FileFill = std::function<bool(QFile &, QString *)>;

// The new file is readable by all and writable by its owner.
// FILL writes the content; when it fails, the temporary file is removed and
// TARGET stays as it was. TARGET's folder is made when missing; a folder that
// cannot be made fails with the system's reason.
Status atomicReplaceFile(const QString &target, const FileFill &fill);

// atomicReplaceFile for a corpus file, through a temporary corpus file
// beside TARGET (TemporaryCorpusFile: a running replacement holds it, the
// library listing removes it when it is left over): FILL writes it, CHECK
// (when given) accepts it or refuses it with its reason, and it is moved over
// TARGET, which takes the side files of the corpus it replaces away
// (TemporaryCorpusFile::moveTo; it waits for a connection's lock on TARGET
// and fails when the corpus stays in use). Any failure or refusal leaves
// TARGET as it was and no temporary file behind.
Status atomicReplaceCorpusFile(const QString &target, const FileFill &fill,
                               const std::function<Status(const QString &)> &check = {});

// Copies SOURCE over TARGET, with SOURCE's file times. The copy takes
// SOURCE's permission bits when KEEP_PERMISSIONS is set; otherwise it is
// readable by all and writable by its owner.
Status atomicCopyFile(const QString &source, const QString &target, bool keepPermissions = false);

// atomicCopyFile onto a corpus file, through atomicReplaceCorpusFile.
Status atomicCopyCorpusFile(const QString &source, const QString &target,
                            bool keepPermissions = false);

// Writes DATA over TARGET.
Status atomicWriteFile(const QString &target, const QByteArray &data);

// Makes FOLDER and the folders above it that are missing; fails with the
// system's reason in the message ("The folder could not be made: File
// exists") and FOLDER as detail.
Status makeFolderPath(const QString &folder);

// Renames SOURCE over TARGET (a finished download's ".part" file onto its
// target), in one step on POSIX systems, where a failure leaves both as they
// were.
Status moveFileOver(const QString &source, const QString &target);

} // namespace lexmera
