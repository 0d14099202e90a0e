// What the program knows of corpus files found damaged. SQLite plays a hot
// journal into the file it lies beside and cannot tell whether the journal
// belongs to that file; one that does not (a corpus copied by hand over one
// whose write was interrupted) damages it. The open of a database
// (SqliteDb::open) checks the file after a rollback it caused, and reads its
// schema; a file that fails, or whose pages a later read finds damaged
// (SQLite's SQLITE_CORRUPT, whatever did it), is recorded, and from then on
// every open of that file fails with the sentence below, also after the
// program restarts, until the file is replaced, restored or deleted. The
// record is a small JSON file in the per-user "cache" folder, keyed by the
// file's path and its identity (size, modification time and, where the
// system has them, device and inode), so that a file put in its place is no
// longer taken for the damaged one. Any thread; no widgets.
#pragma once

#include <QString>

namespace lexmera {

// What made a corpus file damaged, as far as the program knows.
enum class CorpusDamageCause {
    LeftoverJournal, // a journal not its own was played back into it
    Unknown,         // a read found its pages damaged
};

// "The corpus database "{path}" is damaged: ..." with the journal's name and
// what the user can do (restore the corpus from a copy or build it again).
QString leftoverJournalDamageMessage(const QString &path);

// "The corpus database "{path}" is damaged. Restore the corpus from a copy or
// build it again.": a corpus damaged without a known cause. Without a PATH
// (where the file is named beside the sentence), the same without the name.
QString damagedCorpusMessage(const QString &path);

// Whether TEXT holds one of the two sentences above (with or without a path),
// as a refused open or a message built on one carries it.
bool isCorpusDamageMessage(const QString &text);

// The damage recorded for the file at PATH as it is now: the sentence of its
// cause, or an empty string when nothing is recorded for it, or the file has
// changed since it was recorded, or it is gone.
QString recordedCorpusDamage(const QString &path);

// Records the file at PATH, as it is now, as damaged, in this process and in
// the record file (which is rewritten in one step, with the entries of files
// that have since changed or gone dropped). A known cause is never replaced
// by Unknown. A record file that cannot be written leaves the knowledge to
// this process.
void recordCorpusDamage(const QString &path,
                        CorpusDamageCause cause = CorpusDamageCause::LeftoverJournal);

// The record file: "cache/damaged_corpora.json" in the per-user folder.
QString corpusDamageRecordPath();

} // namespace lexmera
