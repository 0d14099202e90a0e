// Replacing a file in one step: the new content goes into a held temporary
// file beside the target (".{name}.replacing-{hex}", held_temporary_file.h),
// which is synced and then renamed over the target, so a reader sees the old
// file or the new one, never a part, also after a power cut, and a program
// killed meanwhile leaves a file the next replacement of that name removes. A
// corpus goes through the temporary corpus file instead, which also clears the
// side files of the corpus it replaces. The start-up resource copy, library
// imports, archive imports, downloads and the library's Save use it. Any
// thread; no widgets.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <atomic>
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
// (replaceCorpusFile; it waits for a connection's lock on TARGET and fails
// when the corpus stays in use). Any failure or refusal leaves TARGET as it
// was and no temporary file behind.
Status atomicReplaceCorpusFile(const QString &target, const FileFill &fill,
                               const std::function<Status(const QString &)> &check = {});

// Copies SOURCE over TARGET, with SOURCE's file times. The copy takes
// SOURCE's permission bits when KEEP_PERMISSIONS is set; otherwise it is
// readable by all and writable by its owner. STOP (may be null), set from
// another thread, ends the copy between two chunks of 1 MiB: it then fails
// with "The copy was stopped." and TARGET stays as it was.
Status atomicCopyFile(const QString &source, const QString &target, bool keepPermissions = false,
                      const std::atomic_bool *stop = nullptr);

// atomicCopyFile onto a corpus file, through atomicReplaceCorpusFile. SOURCE
// is read through a descriptor that is closed without dropping the locks of
// the program's own connections to it (closeCorpusFileDescriptor).
Status atomicCopyCorpusFile(const QString &source, const QString &target,
                            bool keepPermissions = false);

// The library's Save of a corpus: a whole copy of the corpus at SOURCE over
// TARGET. The corpus is read out through SQLite (copyCorpusSnapshot: a hot
// journal beside it is rolled back first, a writer's unfinished pages are
// never copied) into a temporary corpus file beside TARGET; a SOURCE that is
// no database has no journal and is copied as it is, with its permission
// bits. Nothing of TARGET is touched until the copy is complete: then it
// takes TARGET's place through replaceCorpusFile, which removes TARGET's side
// files under the corpus's lock right before the rename. STOP is seen between
// steps. On failure or stop TARGET and its side files stay as they were and no
// temporary file is left. SOURCE and TARGET must not name the same file.
Status saveCorpusCopy(const QString &source, const QString &target, const std::atomic_bool *stop);

// Writes DATA over TARGET.
Status atomicWriteFile(const QString &target, const QByteArray &data);

// Makes FOLDER and the folders above it that are missing; fails with the
// system's reason in the message ("The folder could not be made: File
// exists") and FOLDER as detail.
Status makeFolderPath(const QString &folder);

// Puts the finished file SOURCE (a download's temporary file) in place of
// TARGET: a corpus (".db") through replaceCorpusFile, which locks the corpus
// it replaces and removes its side files first; any other file through
// replaceFileDurably. AFTER_RENAME (may be empty) runs once SOURCE is in
// place, for a corpus while no other thread of this program can open it yet
// (where the caller closes its descriptor of SOURCE). A failure leaves both
// as they were.
Status moveFileOver(const QString &source, const QString &target,
                    const std::function<void()> &afterRename = {});

} // namespace lexmera
