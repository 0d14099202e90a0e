// Markdown help pages: tables, code, the table of contents, mathematics
// detection, MathJax lookup and the style sheet's font figures.
#include "base/markdown_html.h"

#include "../test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

// One input covers a code span holding "*" in a table cell, a fenced block with angle brackets, a
// heading that appears twice and a [TOC] marker after the title, so ids, escaping and the contents
// block are checked on a single render.
TEST(MarkdownHtml, TableCodeAndTableOfContents)
{
    const QString md = "# Lexmera Help\n\n[TOC]\n\n## Search & Syntax\n\n"
                       "| Term | Meaning |\n|---|---|\n| `*` | any run |\n\n"
                       "### Wildcards\n\n```\ncode <here>\n```\n\n## Search & Syntax\n\n"
                       "1. one\n- bullet\n";
    const Result<QString> html = markdownToHtml(md);
    ASSERT_TRUE(html.ok());
    const QString &h = *html;
    EXPECT_TRUE(h.contains("<table>"));
    EXPECT_TRUE(h.contains("<td><code>*</code></td>"));
    EXPECT_TRUE(h.contains("<pre><code>code &lt;here&gt;\n</code></pre>"));
    EXPECT_TRUE(h.contains("<ol>") && h.contains("<ul>\n<li>bullet"));
    EXPECT_TRUE(h.contains("<h1 id=\"lexmera-help\">Lexmera Help</h1>"));
    // Ids are lower-cased and the " & " run becomes a single hyphen, so "Search & Syntax" gives
    // "search-syntax".
    EXPECT_TRUE(h.contains("<h2 id=\"search-syntax\">"));
    EXPECT_TRUE(h.contains("<h2 id=\"search-syntax_1\">")); // repeated heading, unique id
    EXPECT_FALSE(h.contains("[TOC]"));
    // The contents block stands where the marker was: after the title.
    const int toc = h.indexOf("<div class=\"toc\">");
    ASSERT_GT(toc, h.indexOf("</h1>"));
    // The block runs from the opening div up to, but not including, its "</div>", so the expected
    // text ends at the last "</ul>\n".
    const QString tocBlock = h.mid(toc, h.indexOf("</div>", toc) - toc);
    // Entries nest by heading level: the h2 entries sit under the h1, and "Wildcards" (h3) sits
    // under the first h2. Link text keeps the "&amp;" escape, and the second link points to the
    // "_1" id.
    EXPECT_EQ(tocBlock,
              "<div class=\"toc\">\n<ul>\n<li><a href=\"#lexmera-help\">Lexmera Help</a>\n<ul>\n"
              "<li><a href=\"#search-syntax\">Search &amp; Syntax</a>\n<ul>\n"
              "<li><a href=\"#wildcards\">Wildcards</a></li>\n</ul>\n</li>\n"
              "<li><a href=\"#search-syntax_1\">Search &amp; Syntax</a></li>\n</ul>\n"
              "</li>\n</ul>\n");
}

// With no [TOC] marker, the contents block opens the output, ahead of the text that came before
// the first heading. Empty input must still render without an error.
TEST(MarkdownHtml, TableOfContentsFirstWithoutMarker)
{
    const Result<QString> html = markdownToHtml("Intro\n\n## A\n");
    ASSERT_TRUE(html.ok());
    EXPECT_TRUE(html->startsWith("<div class=\"toc\">"));
    EXPECT_TRUE(markdownToHtml("").ok());
}

TEST(MarkdownHtml, MathDetection)
{
    struct Case
    {
        const char *text;
        bool math;
    };
    // "$5 or $10" counts as mathematics because its two unescaped dollars pair up. A lone dollar
    // and backslash-escaped dollars do not count, while \( \) and \[ \] delimiters do.
    const Case cases[] = {
        {"It costs $5 or $10.", true},
        {"$$\nx^2\n$$", true},
        {"inline \\(a+b\\) here", true},
        {"display \\[\nx\n\\]", true},
        {"escaped \\$5 and \\$10", false},
        {"one $ sign only", false},
        {"plain text", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markdownUsesMath(QString::fromUtf8(c.text)), c.math) << c.text;
}

TEST(MarkdownHtml, MathJaxLookupOrder)
{
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // The directory starts empty, so nothing is found and the result is an empty string; paths
    // returned later are relative to the searched directory.
    EXPECT_TRUE(findMathJaxScript(tmp.path()).isEmpty());
    const auto make = [&](const QString &rel) { writeTestFile(dir.filePath(rel)); };
    make("resources/MathJax/tex-chtml-nofont.js");
    EXPECT_EQ(findMathJaxScript(tmp.path()), "resources/MathJax/tex-chtml-nofont.js");
    make("resources/mathjax/es5/tex-chtml.js");
    // The no-font bundle wins over the other file wherever it lies.
    EXPECT_EQ(findMathJaxScript(tmp.path()), "resources/MathJax/tex-chtml-nofont.js");
    // Once both folders hold a no-font bundle, the one under mathjax/es5 is returned, so that
    // location comes first among equal bundle names.
    make("resources/mathjax/es5/tex-chtml-nofont.js");
    EXPECT_EQ(findMathJaxScript(tmp.path()), "resources/mathjax/es5/tex-chtml-nofont.js");
}

TEST(MarkdownHtml, StyleSheetFont)
{
    // Size 11 without the flag gives 21 px; with the flag, 13 gives 17 and 6 gives 11. The text
    // "11" reads like the integer, and a null QVariant gives the same 21.
    EXPECT_EQ(helpFontPixelSize(11, false), 21);
    EXPECT_EQ(helpFontPixelSize(QString("11"), false), 21);
    EXPECT_EQ(helpFontPixelSize(13, true), 17);
    EXPECT_EQ(helpFontPixelSize(6, true), 11);
    EXPECT_EQ(helpFontPixelSize(QVariant(), false), 21);
    const QString css = helpDefaultCss("11", "My \"Quoted\" Font", false);
    // The family name's inner quotes are backslash-escaped inside a double-quoted CSS string, and
    // a system fallback list follows it.
    EXPECT_TRUE(css.contains("font-family: \"My \\\"Quoted\\\" Font\", -apple-system"));
    EXPECT_TRUE(css.contains("font-size: 21px;"));
    EXPECT_TRUE(css.contains("max-width: 100%"));

    const QString page = buildHelpPage("<p>x</p>", css, "resources/mathjax/es5/tex-chtml.js");
    EXPECT_TRUE(page.contains("<meta charset=\"utf-8\">"));
    EXPECT_TRUE(page.contains("<script defer src=\"resources/mathjax/es5/tex-chtml.js\">"));
    EXPECT_TRUE(page.contains("polyfillHasOwn: true"));
    // An empty script path leaves the deferred script tag out of the page.
    EXPECT_FALSE(buildHelpPage("", css, "").contains("<script defer"));
}

TEST(MarkdownHtml, ShippedHelpDocumentsRender)
{
    // The shipped help files are read from the source tree through LEXMERA_SOURCE_DIR, so moving
    // or renaming any of them fails this test.
    for (const char *name : {"help.md", "license.md", "version_history.md"}) {
        QFile f(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include/help/") + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(f.readAll());
        // No formulas: the help must read the same without MathJax.
        EXPECT_FALSE(markdownUsesMath(text)) << name;
        const Result<QString> html = markdownToHtml(text);
        ASSERT_TRUE(html.ok()) << name;
        EXPECT_TRUE(html->contains("<div class=\"toc\">")) << name;
    }
    QFile help(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include/help/help.md"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    // The dereference assumes help.md renders, which the loop above has already asserted.
    const QString html = *markdownToHtml(QString::fromUtf8(help.readAll()));
    // The bar of the alternatives row stays inside its cell, without a stray backslash;
    // the escaped bar of a regular expression keeps its backslash.
    EXPECT_TRUE(html.contains("<td><code>walk | run</code></td>"));
    EXPECT_FALSE(html.contains("walk \\|"));
    EXPECT_TRUE(html.contains("<code>^lov(e\\|ed)$</code>"));
}
