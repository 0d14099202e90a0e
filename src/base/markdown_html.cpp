// Markdown to HTML with md4c-html, plus the parts md4c leaves out: heading
// anchors and the table of contents (done on md4c's output, whose heading
// tags carry no attributes), the help style sheet and the page frame.
#include "base/markdown_html.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <md4c-html.h>

#include <cmath>
#include <vector>

namespace lexmera {
namespace {

// md4c calls this for each piece of HTML it produces, and the pieces are appended in order to the
// QByteArray passed as userdata, which ends up holding UTF-8 bytes.
void appendOutput(const MD_CHAR *text, MD_SIZE size, void *userdata)
{
    static_cast<QByteArray *>(userdata)->append(text, static_cast<int>(size));
}

struct Heading
{
    int level;
    QString id;
    QString text; // HTML-escaped plain text
};

// Lower-cases the text, drops anything that is not a word character, white space or hyphen, and
// joins runs of space and hyphen into one hyphen. "Getting Started!" gives "getting-started", and
// a second such heading gives "getting-started_1". A text left empty becomes "section".
QString slugFor(const QString &plain, QSet<QString> &used)
{
    static const QRegularExpression nonWord(QStringLiteral("[^\\w\\s-]"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression spaces(QStringLiteral("[\\s-]+"));
    QString slug = plain.toLower();
    slug.remove(nonWord);
    slug = slug.trimmed().replace(spaces, QStringLiteral("-"));
    if (slug.isEmpty())
        slug = QStringLiteral("section");
    QString candidate = slug;
    for (int n = 1; used.contains(candidate); ++n)
        candidate = slug + QLatin1Char('_') + QString::number(n);
    used.insert(candidate);
    return candidate;
}

// Undoes md4c's entity escapes so that slugs come from the visible text. &amp; is done last so
// that "&amp;lt;" becomes "&lt;" and not "<".
QString unescapeEntities(QString text)
{
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// Nests lists with a stack of open levels. For h2, h3, h2, the h3 opens a list inside the first
// item (stack 2, 3), and the second h2 closes it and starts a sibling item. A heading above the
// first level never closes the outer list, so it joins that list. With no headings the div is
// empty.
QString tocFor(const std::vector<Heading> &headings)
{
    QString toc = QStringLiteral("<div class=\"toc\">\n");
    std::vector<int> levels;
    for (const Heading &h : headings) {
        if (levels.empty()) {
            toc += QStringLiteral("<ul>\n<li>");
            levels.push_back(h.level);
        } else if (h.level > levels.back()) {
            toc += QStringLiteral("\n<ul>\n<li>");
            levels.push_back(h.level);
        } else {
            while (levels.size() > 1 && h.level < levels.back()) {
                toc += QStringLiteral("</li>\n</ul>\n");
                levels.pop_back();
            }
            toc += QStringLiteral("</li>\n<li>");
        }
        toc += QStringLiteral("<a href=\"#%1\">%2</a>").arg(h.id, h.text);
    }
    for (size_t i = 0; i < levels.size(); ++i)
        toc += QStringLiteral("</li>\n</ul>\n");
    toc += QStringLiteral("</div>\n");
    return toc;
}

} // namespace

Result<QString> markdownToHtml(const QString &markdown)
{
    const QByteArray input = markdown.toUtf8();
    QByteArray output;
    const unsigned parserFlags = MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
    if (md_html(input.constData(), static_cast<MD_SIZE>(input.size()), appendOutput, &output,
                parserFlags, 0) != 0) {
        return makeError(QStringLiteral("The Markdown text could not be converted to HTML."));
    }
    const QString html = QString::fromUtf8(output);

    // The back-reference makes the closing tag match the opening level, and the lazy .*? stops at
    // the first such close even across lines.
    static const QRegularExpression headingTag(QStringLiteral("<h([1-6])>(.*?)</h\\1>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    std::vector<Heading> headings;
    QSet<QString> usedIds;
    QString body;
    int last = 0;
    auto it = headingTag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int level = m.captured(1).toInt();
        QString plain = m.captured(2);
        // Inline tags are stripped for the contents text, but entities stay escaped, so the text
        // can go into the link as HTML.
        plain.remove(anyTag);
        plain = plain.trimmed();
        const QString id = slugFor(unescapeEntities(plain), usedIds);
        headings.push_back({level, id, plain});
        body += html.midRef(last, m.capturedStart() - last);
        // The heading keeps its original inner HTML. The two-argument arg fills id and content in
        // one pass, so a "%" inside them is not read as a placeholder.
        body += QStringLiteral("<h%1 id=\"%2\">%3</h%1>").arg(level).arg(id, m.captured(2));
        last = m.capturedEnd();
    }
    body += html.midRef(last);

    const QString toc = tocFor(headings);
    // md4c renders a paragraph holding only "[TOC]" as exactly this text; every such paragraph is
    // replaced.
    const QString marker = QStringLiteral("<p>[TOC]</p>\n");
    if (body.contains(marker))
        body.replace(marker, toc);
    else
        body.prepend(toc);
    return body;
}

bool markdownUsesMath(const QString &text)
{
    // [\s\S] lets a span cross line breaks, and the lookbehinds keep an escaped \$ from opening or
    // closing a span; one match anywhere is enough.
    static const QRegularExpression math(QStringLiteral(R"(\$\$[\s\S]+?\$\$)"
                                                        R"(|(?<!\\)\$[\s\S]+?(?<!\\)\$)"
                                                        R"(|\\\([\s\S]+?\\\))"
                                                        R"(|\\\[[\s\S]+?\\\])"));
    return math.match(text).hasMatch();
}

QString findMathJaxScript(const QString &markdownFolder)
{
    const QDir folder(markdownFolder);
    const QStringList files = {QStringLiteral("tex-chtml-nofont.js"),
                               QStringLiteral("tex-chtml.js")};
    const QStringList places = {QStringLiteral("mathjax/es5"), QStringLiteral("MathJax/es5"),
                                QStringLiteral("mathjax"), QStringLiteral("MathJax")};
    // Files form the outer loop, so the no-font build in any place wins over the full build. The
    // paths use forward slashes so they can serve as a script src relative to the page.
    for (const QString &file : files) {
        for (const QString &place : places) {
            const QString relative = QStringLiteral("resources/%1/%2").arg(place, file);
            if (QFileInfo(folder.filePath(relative)).isFile())
                return relative;
        }
    }
    return QString();
}

int helpFontPixelSize(const QVariant &fontSize, bool mac)
{
    bool ok = false;
    double points = fontSize.isValid() ? fontSize.toString().trimmed().toDouble(&ok) : 0.0;
    if (!ok)
        points = 11.0;
    // Points become CSS pixels at 4/3. With 11 points off macOS this is 11 × 4/3 × 1.4 ≈ 20.5,
    // rounded to 21; on macOS it is 14.7, rounded to 15. 7 points on macOS gives 9, which is
    // raised to 11.
    const double pixels = std::round(points * 4.0 / 3.0 * (mac ? 1.0 : 1.4));
    return std::max(11, static_cast<int>(pixels));
}

QString helpDefaultCss(const QVariant &fontSize, const QString &fontFamily, bool mac)
{
    // Only a null family falls back to Segoe UI; an empty one stays empty. Quotes are
    // backslash-escaped because the name sits inside a CSS string.
    QString family = fontFamily.isNull() ? QStringLiteral("Segoe UI") : fontFamily;
    family.replace(QLatin1String("\""), QLatin1String("\\\""));
    const int pixels = helpFontPixelSize(fontSize, mac);
    return QStringLiteral(
               ":root { color-scheme: light dark; }\n"
               "body {\n"
               "  font-family: \"%1\", -apple-system, BlinkMacSystemFont, \"Segoe UI\", Roboto, "
               "Arial, sans-serif;\n"
               "  font-size: %2px;\n"
               "  line-height: 1.6;\n"
               "  margin: 24px;\n"
               "}\n"
               "h1, h2, h3 { line-height: 1.25; }\n"
               "pre, code { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, "
               "\"Liberation Mono\", monospace; }\n"
               "pre { padding: 12px; border-radius: 10px; overflow-x: auto; }\n"
               "img:not([width]):not([style*=\"width\"]) { max-width: 100%; height: auto; }\n"
               "a { text-decoration: none; }\n"
               "a:hover { text-decoration: underline; }\n"
               "hr { opacity: 0.25; }\n"
               ".toc > ul > li > ul { column-count: 2; column-gap: 32px; }\n"
               ".toc ul { padding-left: 20px; }\n"
               ".toc li { break-inside: avoid; margin-bottom: 4px; }\n"
               "mjx-container { pointer-events: none; user-select: text; }\n")
        .arg(family, QString::number(pixels));
}

QString buildHelpPage(const QString &body, const QString &css, const QString &mathJaxScript)
{
    // The doubled backslashes become \\( in the script, which JavaScript reads as \(. The pre and
    // code tags are skipped so that code samples are not typeset.
    const QString config = QStringLiteral(
        "window.MathJax = {\n"
        "  tex: {\n"
        "    inlineMath: [['$', '$'], ['\\\\(', '\\\\)']],\n"
        "    displayMath: [['$$', '$$'], ['\\\\[', '\\\\]']]\n"
        "  },\n"
        "  options: {\n"
        "    skipHtmlTags: ['script', 'noscript', 'style', 'textarea', 'pre', 'code'],\n"
        "    enableMenu: false,\n"
        "    menuOptions: { settings: { assistiveMml: false, collapsible: false, speech: false, "
        "braille: false } }\n"
        "  },\n"
        "  startup: { polyfillHasOwn: true }\n"
        "};\n");
    QString script;
    if (!mathJaxScript.isEmpty()) {
        // defer runs the script after parsing, and the inline configuration stands before it in
        // the head, so window.MathJax is already set when MathJax starts.
        script = QStringLiteral("<script defer src=\"%1\"></script>\n")
                     .arg(mathJaxScript.toHtmlEscaped());
    }
    // One multi-argument arg fills all four parts at once, so a "%1" in the style sheet or body
    // stays as written.
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, "
                          "initial-scale=1\">\n<style>\n%1</style>\n<script>\n%2</script>\n%3"
                          "</head>\n<body>\n%4</body>\n</html>\n")
        .arg(css, config, script, body);
}

} // namespace lexmera
