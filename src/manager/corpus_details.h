// The rows of the corpus details dialog: every column of a corpus's
// `corpus_info` table with the first row's value as text, after the `indexed`
// flag has been brought up to date (without waiting, as the listing does it).
// The dialog calls it on the interface thread; it opens its own short-lived
// read-only connection.
#pragma once

#include "base/result.h"

#include <QPair>
#include <QString>
#include <QVector>

namespace lexmera {

// Column name and value (numbers in decimal, a null or a missing row as the
// empty text), in table order. Fails with SQLite's text when the file is not a
// database, has no `corpus_info` or cannot be read; never creates a file. A
// busy corpus fails with the sentence to show as the message and SQLite's
// busy error ("database is locked") as the detail: at once, with the
// listing's sentence, while another program writes or replaces it; after
// the busy timeout (connect_with_busy_timeout), with what was waited, when a
// write begins between that look and the read.
Result<QVector<QPair<QString, QString>>> read_corpus_details(const QString &corpus_path);

} // namespace lexmera
