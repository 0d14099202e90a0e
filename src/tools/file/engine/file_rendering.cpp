// Rendering of a document's rows; see file_rendering.h.
#include "tools/file/engine/file_rendering.h"

#include <QHash>
#include <QSet>

namespace lexmera {

// Turns a document's rows into rich-text strings, one per row, and joins them into one displayable
// span. renderFileRows first maps each hit position to its hit number and collects the positions
// of the current hit. It then builds each row's text with shownText (the display text in the list
// type, then type_ws) and escapes it. A row that belongs to a hit is wrapped in an anchor whose
// name and href are the hit number, styled for the current hit or for the others. renderedDocument
// joins the results with no separator.
QString escapeRichText(const QString &text)
{
    QString out;
    // Each escaped character grows the text, so an eighth more is reserved: 800 characters reserve
    // 900. This is only a capacity hint; longer output still grows as needed.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isMarkableListType(const QString &listType)
{
    // Built once, on the first call. The lookup is exact and case-sensitive, so "Type" is not
    // markable; callers must pass lower case.
    static const QSet<QString> kTypes = {QStringLiteral("type"),
                                         QStringLiteral("pos"),
                                         QStringLiteral("headword"),
                                         QStringLiteral("type+pos"),
                                         QStringLiteral("type+headword"),
                                         QStringLiteral("headword+pos"),
                                         QStringLiteral("type+pos+headword")};
    return kTypes.contains(listType);
}

QString displayText(const FileRow &row, const QString &listType)
{
    // A blank row is no word: whatever the form, only its following text
    // shows, never a lone separator.
    if (row.type.isEmpty())
        return QString();
    const QChar sep(QLatin1Char('_'));
    // The checks run in this order; combinations are joined with '_'. For type "dogs" and pos
    // "NNS", "type+pos" gives "dogs_NNS". Any other list type falls through to the plain type.
    if (listType == QLatin1String("pos"))
        return row.pos;
    if (listType == QLatin1String("headword"))
        return row.headword;
    if (listType == QLatin1String("type+pos"))
        return row.type + sep + row.pos;
    if (listType == QLatin1String("type+headword"))
        return row.type + sep + row.headword;
    if (listType == QLatin1String("headword+pos"))
        return row.headword + sep + row.pos;
    if (listType == QLatin1String("type+pos+headword"))
        return row.type + sep + row.pos + sep + row.headword;
    return row.type;
}

QString shownText(const FileRow &row, const QString &listType)
{
    // type_ws is appended even when the display text is empty, so a blank row still keeps its
    // following spacing.
    return displayText(row, listType) + row.type_ws;
}

QStringList renderFileRows(const QVector<FileRow> &rows, const QVector<FileHit> &hits,
                           const std::optional<FileHit> &current, const QString &color,
                           const QString &listType)
{
    const bool markable = isMarkableListType(listType);
    QHash<qint64, int> hitOf;
    QSet<qint64> currentPositions;
    // For a list type that cannot be marked, hitOf stays empty and every row falls through as
    // plain text.
    if (markable) {
        // insert replaces an earlier value, so a position found in hits 0 and 2 is numbered 2.
        for (int n = 0; n < hits.size(); ++n) {
            for (qint64 position : hits[n])
                hitOf.insert(position, n);
        }
        // A current position that is in no hit of HITS is never looked up, so it is not marked.
        if (current) {
            for (qint64 position : *current)
                currentPositions.insert(position);
        }
    }
    // The colour comes from the settings file: escaped, it stays inside its
    // attribute whatever it holds.
    const QString safeColor = escapeRichText(color);
    const QString currentStyle =
        QStringLiteral("color:#ffffff; background-color:%1; text-decoration:none;").arg(safeColor);
    const QString otherStyle = QStringLiteral("color:%1; text-decoration:none;").arg(safeColor);

    QStringList out;
    out.reserve(rows.size());
    for (const FileRow &row : rows) {
        const QString text = escapeRichText(shownText(row, listType));
        const auto found = hitOf.constFind(row.doc_token_id);
        if (found == hitOf.constEnd()) {
            out << text;
            continue;
        }
        const QString number = QString::number(found.value());
        const QString &style =
            currentPositions.contains(row.doc_token_id) ? currentStyle : otherStyle;
        // The multi-argument arg fills %1, %2 and %3 in one pass, so a '%' inside the row text is
        // not substituted again; the number fills both name and href.
        out << QStringLiteral("<a name=\"%1\" href=\"%1\" style=\"%2\">%3</a>")
                   .arg(number, style, text);
    }
    return out;
}

QString renderedDocument(const QStringList &rowStrings)
{
    // The separator is empty because each row string already ends with the text that follows its
    // token.
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + rowStrings.join(QString()) +
           QStringLiteral("</span>");
}

} // namespace lexmera
