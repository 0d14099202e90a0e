// Natural order: pieces of text and runs of digits compared in turn. The
// comparison walks both texts in place rather than building piece lists, as
// the file lists sort thousands of paths at once.
#include "base/natural_sort.h"

#include <algorithm>

namespace lexmera {
namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Compares the digit runs a[ia, ea) and b[ib, eb) as whole numbers.
int compareDigitRuns(const QString &a, int ia, int ea, const QString &b, int ib, int eb)
{
    while (ia < ea && a.at(ia) == QLatin1Char('0'))
        ++ia;
    while (ib < eb && b.at(ib) == QLatin1Char('0'))
        ++ib;
    const int la = ea - ia;
    const int lb = eb - ib;
    if (la != lb)
        return la < lb ? -1 : 1;
    for (; ia < ea; ++ia, ++ib) {
        if (a.at(ia) != b.at(ib))
            return a.at(ia).unicode() < b.at(ib).unicode() ? -1 : 1;
    }
    return 0;
}

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    int ia = 0;
    int ib = 0;
    const int na = a.size();
    const int nb = b.size();
    // Pieces alternate text, digits, text, ... in both texts, so pieces at the
    // same position are always of the same kind.
    bool textPiece = true;
    while (true) {
        if (ia >= na || ib >= nb) {
            // A text piece may be empty at the end; a text with pieces left
            // sorts after one without.
            if (ia >= na && ib >= nb)
                return 0;
            return ia >= na ? -1 : 1;
        }
        int ea = ia;
        int eb = ib;
        if (textPiece) {
            while (ea < na && !isDigit(a.at(ea)))
                ++ea;
            while (eb < nb && !isDigit(b.at(eb)))
                ++eb;
            const int c = QStringRef(&a, ia, ea - ia)
                              .toString()
                              .toLower()
                              .compare(QStringRef(&b, ib, eb - ib).toString().toLower());
            if (c != 0)
                return c < 0 ? -1 : 1;
        } else {
            while (ea < na && isDigit(a.at(ea)))
                ++ea;
            while (eb < nb && isDigit(b.at(eb)))
                ++eb;
            const int c = compareDigitRuns(a, ia, ea, b, ib, eb);
            if (c != 0)
                return c;
        }
        ia = ea;
        ib = eb;
        textPiece = !textPiece;
    }
}

QStringList naturalSort(QStringList texts)
{
    std::stable_sort(texts.begin(), texts.end(), naturalLess);
    return texts;
}

} // namespace lexmera
