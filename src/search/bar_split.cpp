// Splitting at unescaped bars, shared by the query parser and the SQL search
// term reader.
#include "search/bar_split.h"

namespace lexmera {

namespace {

bool escapedAt(const QString &text, int i)
{
    // Looks only one character back, so a bar after two backslashes still counts as escaped.
    return i > 0 && text.at(i - 1) == QLatin1Char('\\');
}

QString collapseDoubleBars(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // "a||b" becomes "a|b". In "a|||b" the first two bars collapse and the third stays, giving
        // "a||b".
        if (text.at(i) == QLatin1Char('|') && i + 1 < text.size() &&
            text.at(i + 1) == QLatin1Char('|') && !escapedAt(text, i)) {
            out += QLatin1Char('|');
            // Skips the second bar of the pair so that it cannot start a new pair.
            ++i;
            continue;
        }
        out += text.at(i);
    }
    return out;
}

} // namespace

QStringList splitAtUnescapedBars(const QString &text)
{
    const QString collapsed = collapseDoubleBars(text);
    QStringList pieces;
    int start = 0;
    // Runs one past the end so the last piece is cut there. "x\|y |z" gives "x|y" and "z", and ""
    // gives one empty piece.
    for (int i = 0; i <= collapsed.size(); ++i) {
        if (i < collapsed.size() &&
            (collapsed.at(i) != QLatin1Char('|') || escapedAt(collapsed, i)))
            continue;
        QString piece = collapsed.mid(start, i - start);
        piece.replace(QLatin1String("\\|"), QLatin1String("|"));
        pieces << piece.trimmed();
        start = i + 1;
    }
    return pieces;
}

} // namespace lexmera
