// Lower-casing of word forms by the Unicode default full lower-case mapping
// (no language tailoring; final sigma handled), as stored in `type_lc` of
// token and lexicon rows. Pure, callable from any thread.
#pragma once

#include <QString>

namespace lexmera {

// TEXT lower-cased. ASCII text takes a fast path; text that is already lower
// case comes back shared, without a copy.
QString unicodeLower(const QString &text);

} // namespace lexmera
