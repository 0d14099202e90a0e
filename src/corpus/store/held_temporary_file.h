// Replacing a file the durable way, through a temporary file beside it that
// the writing program holds. The temporary file has a hidden name the program
// recognises (".{target name}.{purpose}-{8 hex}"), claimed by an exclusive
// create, and is held by a lock for as long as it is written, so that the
// leftover of a killed program (no holder any more) is told apart from the
// file of a running one and removed: at the next replacement of the same
// target name, by the corpus and AI model libraries' listings and by a
// library export or Save into its folder. A file of any other name is never
// taken for one, whoever wrote it. The new file is synced, renamed over the
// target in one step and the folder synced (replaceFileDurably), so after a
// power cut the target is the old file or the whole new one. Builds, imports,
// archives, downloads and the library's Save use it. Any thread; no widgets.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// Renames SOURCE over TARGET (same file system) durably: SOURCE's content is
// synced to the disk first, the rename replaces TARGET in one step, then the
// folder holding TARGET is synced so that the rename itself survives a power
// cut. Fails with the system's reason as message and TARGET as detail,
// leaving both files as they were; a folder that cannot be synced after the
// rename is not a failure (the file is in place). Every replacement of a
// file in the program ends here.
Status replaceFileDurably(const QString &source, const QString &target);

// Syncs the content of the file at PATH to the disk, as replaceFileDurably
// does first; a caller that syncs before it takes a lock keeps the time under
// the lock short (the second sync finds nothing to write). Fails with the
// system's reason as message and PATH as detail.
Status syncFileToDisk(const QString &path);

// Syncs the entries of the folder at PATH to the disk (a file just made in
// it, say), where the system can; fails with the system's reason as message
// and PATH as detail.
Status syncFolderToDisk(const QString &path);

// What a temporary file is written for; the purpose names the file.
enum class TemporaryPurpose {
    Build,       // ".{name}.building-{hex}": a corpus build
    Replacement, // ".{name}.replacing-{hex}": a copy, import, Save or archive
    ExportCopy,  // ".{name}.exporting-{hex}": a corpus read out for an archive
    Download,    // ".{name}.downloading-{hex}": a download's body until it is complete
};

// True when the file name (or path) NAME is of exactly the form this module
// gives its temporary files (".x.db.building-1a2b3c4d"), or a side file of
// such a name (".x.db.building-1a2b3c4d-journal").
bool isHeldTemporaryFileName(const QString &name);

class HeldTemporaryFile
{
public:
    // Removes the unheld leftovers of earlier replacements of TARGET (any
    // purpose), then creates an empty file beside TARGET (same folder, so the
    // final rename stays on one file system) and holds it. Fails with the
    // system's reason and the folder as message.
    static Result<HeldTemporaryFile> createBeside(const QString &target, TemporaryPurpose purpose);

    HeldTemporaryFile() = default;
    // Removes the file unless it was renamed into place.
    ~HeldTemporaryFile();
    HeldTemporaryFile(HeldTemporaryFile &&other) noexcept;
    HeldTemporaryFile &operator=(HeldTemporaryFile &&other) noexcept;
    HeldTemporaryFile(const HeldTemporaryFile &) = delete;
    HeldTemporaryFile &operator=(const HeldTemporaryFile &) = delete;

    const QString &path() const { return m_path; }
    // The open descriptor that holds the file, open for reading and writing;
    // -1 once let go. It stays this object's.
    int descriptor() const { return m_handle; }

    // Replaces TARGET by this file through replaceFileDurably; on success the
    // file is TARGET's and no longer temporary. Fails leaving both as they
    // were (this file stays temporary).
    Status renameOver(const QString &target);

    // For a caller that renames the file itself (under a lock of its own):
    // lets go of what keeps the file from being renamed (on Windows, the
    // open handle; nothing on POSIX systems, where the lock stays).
    void prepareRename();
    // The file was renamed away by the caller: it is no longer this object's.
    void release();

    // Removes the file (and any side file SQLite left beside it) now; safe to
    // repeat.
    void discard();

private:
    HeldTemporaryFile(QString path, int handle) : m_path(std::move(path)), m_handle(handle) {}
    void letGo();

    QString m_path;
    int m_handle = -1; // open descriptor holding the lock
};

// Removes, in FOLDER (and, when RECURSIVE, in its sub-folders at any depth
// but hidden ones and links, where this module writes nothing), the
// temporary files of this module that no running program of this user holds,
// each under its own lock, with its side files. Only names of exactly the form
// createBeside writes are looked at, those starting with PREFIX (a file-name
// start, "." for all); a file with a second name (a hard link), a side file
// whose temporary file is not there, and anything but a regular file (a named
// pipe, never opened: its open would wait for a writer), stay. Gives the
// temporary files removed. Held files stay. Never waits for a file.
QStringList removeStaleTemporaryFiles(const QString &folder, bool recursive = false,
                                      const QString &prefix = QStringLiteral("."));

} // namespace lexmera
