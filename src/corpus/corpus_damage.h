// What the program knows of corpus files that a journal left beside them
// damaged. SQLite plays a hot journal into the file it lies beside and
// cannot tell whether the journal belongs to that file; one that does not (a
// corpus copied by hand over one whose write was interrupted) damages it. The
// open of a database (SqliteDb::open) checks the file after a rollback it
// caused and records a file that fails; from then on every open of that file
// fails with the sentence below, also after the program restarts, until the
// file is replaced, restored or deleted. The record is a small JSON file in
// the per-user "cache" folder, keyed by the file's path and its identity
// (size, modification time and, where the system has them, device and inode),
// so that a file put in its place is no longer taken for the damaged one.
// Any thread; no widgets.
#pragma once

#include <QString>

namespace lexmera {

// "The corpus database "{path}" is damaged: ..." with the journal's name and
// what the user can do (restore the corpus from a copy or build it again).
QString leftoverJournalDamageMessage(const QString &path);

// The damage recorded for the file at PATH as it is now: the sentence of
// leftoverJournalDamageMessage, or an empty string when nothing is recorded
// for it, or the file has changed since it was recorded, or it is gone.
QString recordedCorpusDamage(const QString &path);

// Records the file at PATH, as it is now, as damaged by a leftover journal,
// in this process and in the record file (which is rewritten in one step,
// with the entries of files that have since changed or gone dropped). A
// record file that cannot be written leaves the knowledge to this process.
void recordCorpusDamage(const QString &path);

// The record file: "cache/damaged_corpora.json" in the per-user folder.
QString corpusDamageRecordPath();

} // namespace lexmera
