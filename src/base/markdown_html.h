// Markdown help documents turned into one HTML page: md4c renders the body
// (fenced code, tables), headings get anchors and a table of contents, and the
// page carries the help style sheet and the MathJax set-up. Showing the page
// is left to the help dialog (widgets); these functions are pure text work and
// may be called from any thread.
#pragma once

#include "base/result.h"

#include <QString>
#include <QVariant>

namespace lexmera {

// The HTML body of a Markdown text. Headings get unique ids and a block
// <div class="toc"> lists them, nested by level; it replaces a paragraph
// holding only "[TOC]", or stands first when there is none. Fails only when
// the renderer itself fails.
Result<QString> markdownToHtml(const QString &markdown);

// True when the text holds mathematics: text between "$$" and "$$", between two
// "$" not preceded by a backslash, between "\(" and "\)", or "\[" and "\]".
bool markdownUsesMath(const QString &text);

// The MathJax script under "resources" of `markdownFolder`, as a path relative
// to that folder ("resources/mathjax/es5/tex-chtml.js"); empty when none exists.
QString findMathJaxScript(const QString &markdownFolder);

// Help text size in pixels: `fontSize` points (a number or its text, 11 when
// absent or unreadable) times 4/3, times 1.0 on macOS or 1.4 elsewhere,
// rounded, at least 11.
int helpFontPixelSize(const QVariant &fontSize, bool mac);

// The default help style sheet for the interface font.
QString helpDefaultCss(const QVariant &fontSize, const QString &fontFamily, bool mac);

// The whole HTML5 page: character set, viewport, style sheet, MathJax
// configuration, the MathJax script when `mathJaxScript` is not empty, the body.
QString buildHelpPage(const QString &body, const QString &css, const QString &mathJaxScript);

} // namespace lexmera
