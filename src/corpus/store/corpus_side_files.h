// The side files SQLite keeps beside a corpus file while it writes
// ("{file}-journal", "{file}-wal", "{file}-shm"): their names, and their
// removal with their corpus. A side file left beside a file it does not
// belong to is played into that file by the next connection and damages it,
// so whoever removes or replaces a corpus removes its side files too
// (corpus_files.h, held_temporary_file.h). A side file that is not a regular
// file (a named pipe, a device) would hold SQLite's open of it for good: the
// corpus is refused in words instead (SqliteDb::open, the library listing,
// a replacement of a corpus file that cannot remove it).
// Pure names, file status and file removal, no SQLite; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

// The suffixes of SQLite's side files: "-journal", "-wal", "-shm".
const QStringList &corpusSideFileSuffixes();

// True when the file name (or path) NAME is a corpus file's name followed by
// one of the side-file suffixes ("x.db-journal", "x.DB-wal"); "notes-journal"
// is an ordinary file.
bool isCorpusSideFile(const QString &name);

// True when the file name (or path) NAME has the corpus extension ".db"
// (any case).
bool isCorpusFileName(const QString &name);

// The sentence that refuses the corpus at PATH because one of its side files
// exists and is not a regular file (a named pipe, a device, a socket or a
// folder), naming that side file and what to do; empty when each side file
// is a regular file or absent. Reads the files' status only: never opens
// one, and never waits.
QString irregularSideFileRefusal(const QString &path);

// Removes the side files beside the corpus at PATH; the corpus itself stays.
// Call it only where no connection writes the corpus: once the corpus has
// been removed, or while holding its exclusive lock. True when none is left.
bool removeCorpusSideFiles(const QString &path);

} // namespace lexmera
