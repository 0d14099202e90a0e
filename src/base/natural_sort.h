// Natural order of texts, the one ordering of every file and term list: a text
// is cut at runs of the ASCII digits 0-9; digit runs compare as whole numbers
// (of any length), the other pieces compare lower-cased by character code.
// Engine code, no widgets; any thread may call these functions.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

// Negative, zero or positive as a sorts before, with or after b. "file02" and
// "file2" compare equal; a text whose pieces run out first sorts first.
int naturalCompare(const QString &a, const QString &b);

inline bool naturalLess(const QString &a, const QString &b)
{
    return naturalCompare(a, b) < 0;
}

// The texts in natural order; texts with equal keys keep their given order.
QStringList naturalSort(QStringList texts);

} // namespace lexmera
