// File work of the resource libraries: copying files into the user library
// (imports), removing a resource with its media folder (deletion), and
// copying a resource elsewhere (save). The library page and tree call these
// on the interface thread and show the messages; nothing here asks the user.
#pragma once

#include "base/result.h"
#include "corpus/create/media_folder_removal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace lexmera {

// True when the file at PATH is in use (a role, a running search) and must
// not be replaced. An empty check means nothing is in use.
using FileInUseCheck = std::function<bool(const QString &path)>;

// Whether a file may be imported: success, or a failure whose message says
// why it is refused. An empty check accepts every file.
using ImportFileCheck = std::function<Status(const QString &path)>;

struct ImportFilesReport
{
    QStringList imported;     // source paths copied
    QStringList not_imported; // source paths not copied (vanished, refused, failed, in use)
    // Why a path of not_imported was not copied; a vanished file has no entry.
    QHash<QString, QString> reasons;
    bool stopped = false; // ended early by its stop flag; the rest is in neither list
};

struct ImportFilesCallbacks
{
    std::function<void(const QString &)> status;  // "Importing to: {destination}"
    std::function<void(const QString &)> warning; // "Import failed for {file}: {reason}"
};

// Copies each of FILES into USER_LIBRARY: under DESTINATIONS[i] (a path
// relative to USER_LIBRARY) when DESTINATIONS is given, else under the file's
// own name. Content and permission bits are copied and a file of the same
// name is replaced, one file at a time through a temporary file (a corpus
// file, ".db", through atomicCopyCorpusFile, which takes the side files of
// the corpus it replaces with it). A file that no longer exists is not
// imported, silently; a file that CHECK refuses is not imported, with CHECK's
// message as its reason and nothing written; a destination that leaves
// USER_LIBRARY, one that IN_USE names, and a failed copy (a full disk: "The
// disk is full") are not imported, with a warning. A media folder that a
// Delete of a corpus of the destination's name left without its corpus
// (removeLeftoverMediaFolder) is removed before the copy; one that holds the
// file or that cannot be removed keeps the file out, with a warning. STOP (may be null), set
// from another thread, ends the import before the next file.
ImportFilesReport importLibraryFiles(const QStringList &files, const QStringList &destinations,
                                     const QString &userLibrary, const FileInUseCheck &inUse,
                                     const ImportFilesCallbacks &callbacks = {},
                                     const ImportFileCheck &check = {},
                                     const std::atomic_bool *stop = nullptr);

// The check of a corpus file before it enters the library: it opens as an
// SQLite database (read-only, with the busy timeout) with a corpus_info row,
// its db_version passes the version test or is an older version that the
// upgrade takes, and PRAGMA quick_check finds it sound. Fails with a sentence
// naming the problem and SQLite's text; a damaged file with the sentence of
// damagedCorpusMessage without a path, and what the check found, if anything,
// as detail. Nothing is written. STOP (may be
// null), set from another thread, interrupts the check, which then fails.
// Any thread.
Status checkCorpusFileForImport(const QString &path, const std::atomic_bool *stop = nullptr);

// Every file below FOLDER, at any depth, whose name matches one of PATTERNS
// ("*.db", case-insensitive), sorted, with its path relative to FOLDER's
// parent (so FOLDER's own name comes first).
struct FolderImport
{
    QStringList files;
    QStringList destinations;
};
FolderImport collectFolderImport(const QString &folder, const QStringList &patterns);

// Fails while a running program, this one or another, holds the corpus
// file at PATH (corpus_use_lock.h): with corpusUseRefusal's sentence, action
// "deleted", for a role (at once) or for work (once the work has gone on
// for a second), or with corpusUnlockableRefusal's when the file cannot be
// locked; and, looked at under that lock without waiting, while another
// program holds SQLite's lock on the corpus database (it writes the corpus,
// or reads it in a transaction), with corpusLockedByAnotherProgramRefusal.
// A PATH that names no file, or no corpus file (by its name), is free. The
// library tree asks before it asks the user; the answer may change
// afterwards, so removeLibraryResource asks again under its lock.
// Interface thread (it blocks for at most that second).
Status checkCorpusNotHeld(const QString &path);

// The refusal of a Delete of the corpus file named NAME while another
// program holds SQLite's lock on it.
QString corpusLockedByAnotherProgramRefusal(const QString &name);

// What a Delete of PATH removes beside the file itself: the media folder of
// a corpus PATH and what it holds (a real folder only; a link is removed as
// a link and not looked into), or, for a corpus PATH that names no file, the
// media folder left without it (media_folder_removal.h), which the Delete
// removes alone. MEDIA_FOLDER is empty when there is none.
struct DeletionScope
{
    QString mediaFolder;
    bool leftover = false; // the folder is left without its corpus
    MediaFolderContents contents;
};

// The scope of a Delete of PATH, or the refusal to delete it, removing
// nothing, because its media folder (or the leftover one) holds a corpus
// file or a file that a running program holds: "The corpus "{name}" was not
// deleted." or "The leftover media folder was not deleted.", a blank line
// and mediaFolderRemovable's sentence and files. Walks the folder: blocking
// for as long as a folder of many files takes; without the sizes of its
// files (SIZES), a little shorter. Any thread.
Result<DeletionScope> inspectDeletion(const QString &path, MediaSizes sizes = MediaSizes::Read);

// "no files", "1 file (12.0 B)", "2,000 files (1.5 MB)" (format_size).
QString describeFolderContents(const MediaFolderContents &contents);
// "0 files", "1 file", "2,000 files".
QString fileCountText(qint64 files);

// Removing a library file. `ok` false: `refusal` (when not empty) is
// checkCorpusNotHeld's or inspectDeletion's sentence and nothing was
// removed; else, when `mediaLeft` names a corpus's media folder, the corpus
// file is gone (`fileRemoved` when this call removed it) and that folder
// still stands, a part of it or all, with the mark of a leftover; else
// nothing was removed, and `permission` tells a file held by another process
// or without the right to remove it from any other failure. `error` is the
// system's text (for the media folder, each reason with the folder that gave
// it). `mediaFiles` is how many files the media folder held and
// `mediaFilesRemoved` how many of them are gone. `note` reports an emptied
// folder that could not be removed (the deletion itself succeeded).
struct RemoveOutcome
{
    bool ok = true;
    QString refusal;
    bool permission = false;
    bool fileRemoved = false;
    QString mediaLeft;
    qint64 mediaFiles = 0;
    qint64 mediaFilesRemoved = 0;
    QString error;
    QString note;
};

// Removes PATH when it is a file; for ".db" (any case) also its side files
// and the folder "{stem}_iav" beside it with all its contents, under the
// lock of a replacement of the file (corpus_use_lock.h): refused as
// checkCorpusNotHeld refuses while a program holds it (SQLite's lock of
// another program is taken here, without waiting, and kept until the file
// is gone), or as inspectDeletion refuses, and no program takes a new hold
// before the file is gone. The media folder is marked as a leftover before
// the file goes (the mark is taken out again when the file cannot be
// removed), and the file goes first: a media folder that resists (or a
// program killed midway) leaves the rest of the folder marked, without its
// corpus. A corpus PATH that names no file removes that media folder left
// without its corpus (removeLeftoverMediaFolder's rules), if there is one;
// any other PATH that names no file is a success with nothing done. After a
// removal, the folder that held PATH is removed when it is now empty and is
// not one of ROOTS.
RemoveOutcome removeLibraryResource(const QString &path, const QStringList &roots);

} // namespace lexmera
