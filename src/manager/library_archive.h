// Library archives: the whole per-user "corpora" or "ai_models" folder as one
// ZIP archive (deflate at a fast level, ZIP64 where sizes need it), members
// named by their path relative to the folder with "/", every folder a member
// of its own ahead of its contents. Files are streamed in both directions, so
// memory stays small whatever the library's size. A corpus and its side files
// are one thing (corpus/store/corpus_files.h): an archive carries each corpus whole,
// read out through SQLite, and never a side file. Import merges into the
// folder; no member is written outside it. The library page and the library
// benchmark call these; any thread, no widgets.
#pragma once

#include "base/result.h"
#include "manager/library_files.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>

namespace lexmera {

// The file an export really writes for the name the user chose: the name
// without its last extension, then ".zip" ("backup.tar" -> "backup.zip").
QString libraryArchivePath(const QString &chosenPath);

// An archive member that an import did not write, and why.
struct RefusedMember
{
    QString name;   // the member's name in the archive
    QString reason; // a sentence, maybe followed by a blank line and a detail
};

// A corpus that an export left out, with its media folder: a damaged one,
// or one that cannot be opened (something not a regular file at the name of
// one of its side files).
struct LeftOutCorpus
{
    QString name;        // the member name the corpus would have had ("user/x.db")
    QString mediaFolder; // its media folder's member name ("user/x_iav/"); empty when none
    bool damaged = true; // false: it cannot be opened
};

struct LibraryArchiveFigures
{
    int64_t bytes = 0;              // uncompressed bytes of the files stored or written
    int files = 0;                  // file members stored or written
    int folders = 0;                // folder members stored or created
    QVector<RefusedMember> refused; // import: members not written, in archive order
    QVector<LeftOutCorpus> leftOut; // export: damaged corpora left out, by name
    bool stopped = false;           // import: ended early by its stop flag
};

// Writes every folder and file below LIBRARY_FOLDER into a new archive at
// ZIP_PATH (replacing it). Left out: the archive itself when it lies inside the
// folder, the temporary files of running builds, imports and saves, the mark
// of a leftover media folder (isRemovalMarkName), and every side file of a
// corpus ("x.db-journal"; "notes-journal" is an ordinary file
// and goes in). A corpus (".db") is stored as a whole copy read through SQLite
// (copyCorpusSnapshot, one corpus at a time, in a held temporary file beside
// ZIP_PATH): a hot journal is rolled back first, a writer's uncommitted pages
// are never stored; a ".db" that is no SQLite database is stored as it is. A
// corpus recorded as damaged (recordedCorpusDamage), one that its copy finds
// damaged, and one that cannot be opened (irregularSideFileRefusal) is left
// out with its media folder ("x_iav") and named in the figures' leftOut; one
// found by its copy makes the archive be written again without it. The archive is written into a
// held temporary file beside ZIP_PATH that replaces it durably once complete; the unheld temporary
// files in ZIP_PATH's folder (a killed export's or Save's, of any name) are removed first. Ends
// early, failing, when STOP (may be null) is set. Fails with libzip's, SQLite's or the system's
// reason, leaving ZIP_PATH as it was and no temporary file.
Result<LibraryArchiveFigures> export_library_archive(const QString &libraryFolder,
                                                     const QString &zipPath,
                                                     const std::atomic_bool *stop = nullptr);

struct LibraryArchiveImport
{
    // A file member whose existing target this names is not written.
    FileInUseCheck inUse;
    // Set from another thread to end the import at its next step (between
    // members, between the chunks of one, during a corpus's check); what was
    // half written is removed.
    const std::atomic_bool *stop = nullptr;
};

// Unpacks every member of ZIP_PATH below LIBRARY_FOLDER, making folders as
// needed and replacing files of the same path, each through a temporary file
// (a corpus through a temporary corpus file, so that the side files of the
// corpus it replaces go with it); other files stay. Each corpus member
// (".db") is checked in its temporary file, before it replaces anything, as
// a corpus file that the user imports is (checkCorpusFileForImport: it opens
// as a corpus, its version is usable, PRAGMA quick_check finds it sound).
// Refused, with a reason, and the rest still imported: a member that is
// absolute, has a drive letter, a backslash or a ".." part, or whose place
// resolves outside the folder; every side file and every member with a
// folder named like one in its path ("x.db-journal/"); the mark of a
// leftover media folder (isRemovalMarkName); a file member whose
// existing target OPTIONS.inUse names; a corpus member that fails its check;
// a member that cannot be read from the archive or written (its place is
// taken by a folder or a file, its name is too long, the disk is full). For
// each corpus member, a media folder of its name that a Delete left in the
// library without its corpus (removeLeftoverMediaFolder) is removed before
// any member is written; one that cannot be removed refuses that corpus
// member.
// Fails only when the archive cannot be opened or listed.
Result<LibraryArchiveFigures> import_library_archive(const QString &zipPath,
                                                     const QString &libraryFolder,
                                                     const LibraryArchiveImport &options = {});

} // namespace lexmera
