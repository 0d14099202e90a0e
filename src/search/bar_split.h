// Splitting a text at its unescaped "|" bars: the one rule that both the query
// language (alternatives of a search term) and the list of SQL search terms
// follow. A bar written "\|" belongs to the piece and comes out as a plain "|".
// Used by the query parser and the SQL search term reader.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

// Every "||" not preceded by a backslash first counts as one "|" (left to
// right, without overlap, so "a|||b" keeps an empty piece between a and b);
// the text is then cut at every "|" not preceded by a backslash, "\|" in each
// piece becomes "|" and white space at both ends is removed. Empty pieces are
// kept, in order; an empty text gives one empty piece. Any thread.
QStringList splitAtUnescapedBars(const QString &text);

} // namespace lexmera
