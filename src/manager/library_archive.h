// Library archives: the whole per-user "corpora" or "ai_models" folder as one
// ZIP archive (deflate at a fast level, ZIP64 where sizes need it), members
// named by their path relative to the folder with "/", every folder a member
// of its own ahead of its contents. Files are streamed in both directions, so
// memory stays small whatever the library's size. Import merges into the
// folder; no member is written outside it. The library page and the library
// benchmark call these; any thread, no widgets.
#pragma once

#include "base/result.h"
#include "manager/library_files.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace lexmera {

// The file an export really writes for the name the user chose: the name
// without its last extension, then ".zip" ("backup.tar" -> "backup.zip").
QString libraryArchivePath(const QString &chosenPath);

struct LibraryArchiveFigures
{
    int64_t bytes = 0;   // uncompressed bytes of the files stored or written
    int files = 0;       // file members stored or written
    int folders = 0;     // folder members stored or created
    QStringList skipped; // import: members refused (unsafe names, files in use), with reasons
};

// Writes every folder and file below LIBRARY_FOLDER into a new archive at
// ZIP_PATH (replacing it; the archive itself is left out when it lies inside
// the folder, and so are the temporary files of running builds). Fails with
// libzip's or the system's reason; libzip writes to a temporary file, so a
// failure leaves no partial archive at ZIP_PATH.
Result<LibraryArchiveFigures> export_library_archive(const QString &libraryFolder,
                                                     const QString &zipPath);

// Unpacks every member of ZIP_PATH below LIBRARY_FOLDER, making folders as
// needed and replacing files of the same path (each through a temporary file);
// other files stay. A member that is absolute, has a drive letter, a
// backslash or a ".." part, or whose place resolves outside the folder, is
// skipped; so is a file member whose target IN_USE names. Fails when the
// archive cannot be opened or a member cannot be read or written; what was
// unpacked before stays.
Result<LibraryArchiveFigures> import_library_archive(const QString &zipPath,
                                                     const QString &libraryFolder,
                                                     const FileInUseCheck &inUse = {});

} // namespace lexmera
