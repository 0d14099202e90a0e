// The rows of the corpus details dialog: every column of a corpus's
// `corpus_info` table with the first row's value as text, after the `indexed`
// flag has been brought up to date. The dialog calls it on the interface
// thread; it opens its own short-lived connection, which waits a moment for
// another connection's lock and no longer.
#pragma once

#include "base/result.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace lexmera {

// How long the details' read waits for another connection's lock before it
// says that the corpus is busy, in seconds. A program that commits in a loop
// keeps its lock for a few to some tens of milliseconds at a time; the busy
// wait's short steps at random (busy_wait_steps.h) get in within the first
// few of its free moments, as a search's read does. Beside a writer holding
// 15 ms and leaving 5 ms free, on a machine loaded well beyond its cores,
// Info's read got in within 0.03 s at the median, and none of 900 tries
// said busy (with 0.3 s, one in two hundred did); a write that lasts is
// told after a pause that a click barely shows, not after the search's
// timeout of seconds with the window still.
inline constexpr double kCorpusDetailsWaitSeconds = 0.5;

// Column name and value (numbers in decimal, a null or a missing row as the
// empty text), in table order. Fails with SQLite's text when the file is not a
// database, has no `corpus_info` or cannot be read; never creates a file. A
// busy corpus fails with the sentence to show as the message and SQLite's
// busy error ("database is locked") as the detail: at once, with the
// listing's sentence, while a replacement of the file runs or another program
// locks it (CorpusUseHold::tryTake); after a wait of
// kCorpusDetailsWaitSeconds for a lock, with what was waited (the busy wait
// of connect_with_busy_timeout), while another connection writes.
Result<QVector<QPair<QString, QString>>> read_corpus_details(const QString &corpus_path);

} // namespace lexmera
