// Names of new corpora (module quick_corpus_naming): the default name of the
// next quick corpus in a folder, and the check that turns a typed name into a
// valid corpus file name. The raw-files builder page names every corpus it
// builds through these; the main window's quick-corpus command asks it for the
// next free name. Any thread; the first function reads the folder listing.
#pragma once

#include "base/result.h"

#include <QString>

namespace lexmera {

// "quick_corpus_N", N one more than the highest number of a file named
// "quick_corpus_<digits>.db" (letter case ignored) directly inside
// CORPUS_DIRECTORY; "quick_corpus_1" when there is none or the folder is
// missing. Gaps are not filled.
QString get_next_quick_corpus_name(const QString &corpus_directory);

// Trims RAW_NAME, cuts one trailing ".db" (any case) and checks the rest: not
// empty, not "." or "..", no trailing dot or space, no control character, none
// of <>:"/\|?*, and no reserved device name (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9) before the first dot. Returns the name without ".db", or fails with
// the message to show.
Result<QString> normalize_quick_corpus_name(const QString &raw_name);

} // namespace lexmera
