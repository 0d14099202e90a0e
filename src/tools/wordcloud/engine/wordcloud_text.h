// Text rules of the word cloud's word lists: the punctuation test of the
// "hide punctuation" filter, the display form of a word in right-to-left mode
// (Arabic letters joined into their contextual forms and lam-alef ligatures,
// then the word put into display order by the Unicode Bidirectional
// Algorithm, both through ICU), and the reading of another tool's exported
// table text. Counting and filtering are left to the generator.
//
// Threads: pure functions, any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {
namespace wordcloud {

// True when TEXT, trimmed of surrounding white space, is empty or consists
// only of characters of the general categories punctuation (P) and symbol (S).
bool isPunctuationEntry(const QString &text);

// WORD in display order: when ARABIC, Arabic letters are first shaped into
// their contextual forms (lam-alef ligatures included); then the word is
// reordered for display, its paragraph direction taken from its first strong
// character. A word ICU cannot process is returned unchanged.
QString displayForm(const QString &word, bool arabic);

// Exported table text: the first line names the columns (split at TAB);
// every further non-empty line is one row split at TAB. Double quotes are
// ordinary characters; no cell spans lines.
struct TableText
{
    QStringList header;
    QVector<QStringList> rows;

    // The column of NAME (its last occurrence in the header), or -1.
    int column(const QString &name) const;
};
TableText readTableText(const QString &text);

} // namespace wordcloud
} // namespace lexmera
