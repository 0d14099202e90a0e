// store/: the corpus file itself. The SQLite handle (sqlite_db.h), the
// workers' connections and their busy wait (connection.h), the holds that
// tell every program which corpus files are in use (corpus_use_lock.h), the
// record of damaged files (corpus_damage.h), held temporary files and the
// durable rename (held_temporary_file.h), the side files and the replacement
// of a whole corpus file (this header), and the program's version with the
// texts of its flags. It knows files, connections and locks, not what a
// corpus holds: the tables are read and written in tables/, and a corpus is
// built in create/. It includes only base/.
//
// A corpus on disk is its database file together with the side files SQLite
// keeps beside it while it writes ("{file}-journal", "{file}-wal",
// "{file}-shm"). They are one thing: a side file left beside a file it does
// not belong to is played into that file by the next connection and damages
// it. This module, with corpus_side_files.h (included here) that names the
// side files and removes them with their corpus, replaces a corpus file (the
// only way the program does it), and reads a whole corpus out through
// SQLite, never by copying its bytes. The corpus creators, downloads and the
// library (deletion, imports, archives, Save) use it. Any thread; no widgets.
#pragma once

#include "base/result.h"
#include "corpus/store/corpus_side_files.h"
#include "corpus/store/sqlite_db.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace lexmera {

// Fails when the corpus at PATH could not be replaced now: with
// corpusUseRefusal's sentence (corpus_use_lock.h) when a program holds it as
// a role, or for work beyond the wait of DEFAULT_DB_LOCK_TIMEOUT_SECONDS;
// with "The corpus file is in use: {path}" and the advice to wait when
// another connection (of any program, SQLite's own lock) holds a lock on the
// corpus database for that wait (a search writing its results, an indexing
// run, a reader of a corpus in WAL mode). A missing file, and a file that is
// no database, are not in use.
Status check_corpus_not_in_use(const QString &path);

// Takes SQLite's exclusive lock on the corpus at PATH as
// check_corpus_not_in_use does, but without waiting: fails at once, with its
// "in use" message, while another connection of any program holds a lock on
// the corpus database (a write, a read transaction; in WAL mode, any open
// connection). The lock lasts as long as the connection given (none for a
// missing file or one that is no database), which the caller closes after it
// has removed the file (a Delete, under its CorpusReplacementLock); closing
// it then removes no side file by name.
Result<std::optional<SqliteDb>> lockCorpusWithoutWaiting(const QString &path);

// Replaces the corpus at TARGET by the finished file SOURCE (beside it, its
// own connections closed): how a build's temporary file, a download, an
// import and the library's Save put a corpus in place. SOURCE is synced
// first. Then an existing corpus at TARGET is locked against the holds of
// every program (CorpusReplacementLock: refused while one holds it as a role
// or for work) and exclusively (check_corpus_not_in_use's wait), so no other
// connection reads or writes it while it is replaced; a journal left by a
// crashed writer is rolled back into the old file by that lock. Under the
// locks, right before the rename, the side files beside TARGET (stale now: of
// the old corpus, of a removed one, or beside a file that is no database) and
// any beside SOURCE are removed, BEFORE_RENAME (may be empty) runs, SOURCE
// takes TARGET's place through replaceFileDurably, and AFTER_RENAME (may be
// empty) runs, while no other thread of this program can open the new file
// yet: where the caller closes a descriptor of SOURCE. Fails with
// check_corpus_not_in_use's messages; with irregularSideFileRefusal's
// sentence, as the library listing gives it, when a side file of TARGET
// that is not a regular file could not be removed (a folder at
// "{target}-journal", also where no corpus stands at TARGET); or with "The
// corpus file could not be replaced: {target}" and the reason. SOURCE then
// stays in place and TARGET as it was.
Status replaceCorpusFile(const QString &source, const QString &target,
                         const std::function<void()> &beforeRename = {},
                         const std::function<void()> &afterRename = {});

// Writes a whole copy of the corpus database at SOURCE into TARGET, a new
// empty file (the caller's temporary file) or none, through SQLite's online
// backup, page by page under one read transaction: a hot journal beside
// SOURCE is rolled back first (as every open of a corpus does), a writer's
// uncommitted pages are never copied, and TARGET is left without side files.
// Waits DEFAULT_DB_LOCK_TIMEOUT_SECONDS for a writer's lock. Ends early,
// failing, when STOP (may be null) is set between steps. Fails with a
// sentence naming SOURCE and SQLite's text, or, when the disk of TARGET is
// full, "The disk is full: {folder of TARGET}"; TARGET is then removed when this
// call made it, else emptied. NOT_A_DATABASE (may be null) is set when SOURCE
// is no SQLite database at all.
Status copyCorpusSnapshot(const QString &source, const QString &target,
                          const std::atomic_bool *stop = nullptr, bool *notADatabase = nullptr);

} // namespace lexmera
