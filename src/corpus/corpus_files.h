// A corpus on disk is its database file together with the side files SQLite
// keeps beside it while it writes ("{file}-journal", "{file}-wal",
// "{file}-shm"). They are one thing: a side file left beside a file it does
// not belong to is played into that file by the next connection and damages
// it. This module names the side files, removes them with their corpus, and
// reads a whole corpus out through SQLite, never by copying its bytes. The
// corpus creators and the library (deletion, imports, archives) use it. Any
// thread; no widgets.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <atomic>

namespace lexmera {

// The suffixes of SQLite's side files: "-journal", "-wal", "-shm".
const QStringList &corpusSideFileSuffixes();

// True when the file name (or path) NAME ends in one of the side-file
// suffixes.
bool isCorpusSideFile(const QString &name);

// True when the file name (or path) NAME has the corpus extension ".db"
// (any case).
bool isCorpusFileName(const QString &name);

// Removes the side files beside the corpus at PATH; the corpus itself stays.
// Call it only where no connection writes the corpus: once the corpus has
// been removed, or while holding its exclusive lock. True when none is left.
bool removeCorpusSideFiles(const QString &path);

// Writes a whole copy of the corpus database at SOURCE into a new database
// file at TARGET (replacing what is there) through SQLite's online backup,
// page by page under one read transaction: a hot journal beside SOURCE is
// rolled back first (as every open of a corpus does), a writer's
// uncommitted pages are never copied, and TARGET is left without
// side files. Waits DEFAULT_DB_LOCK_TIMEOUT_SECONDS for a writer's lock. Ends
// early, failing, when STOP (may be null) is set between steps. Fails with a
// sentence naming SOURCE and SQLite's text, removing TARGET; NOT_A_DATABASE
// (may be null) is then set when SOURCE is no SQLite database at all.
Status copyCorpusSnapshot(const QString &source, const QString &target,
                          const std::atomic_bool *stop = nullptr, bool *notADatabase = nullptr);

} // namespace lexmera
