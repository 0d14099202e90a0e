// Right-to-left display forms with ICU's ushape and ubidi; punctuation by
// general category; the exported table text split by lines and TABs.
#include "tools/wordcloud/engine/wordcloud_text.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>
#include <unicode/utf16.h>

#include <memory>

namespace lexmera {
namespace wordcloud {

// Tests code points, not UTF-16 units, so a character outside the basic plane is checked whole.
// "--" and "$" give true and "a." gives false. A string of only white space trims to empty, so the
// loop never runs and the result is true.
bool isPunctuationEntry(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QVector<uint> codePoints = trimmed.toUcs4();
    for (uint cp : codePoints) {
        const int32_t mask = U_GET_GC_MASK(UChar32(cp));
        if (!(mask & (U_GC_P_MASK | U_GC_S_MASK)))
            return false;
    }
    return true;
}

namespace {

// Deleter for unique_ptr, so ubidi_close runs on every return path below.
struct BidiClose
{
    void operator()(UBiDi *bidi) const { ubidi_close(bidi); }
};

} // namespace

QString displayForm(const QString &word, bool arabic)
{
    if (word.isEmpty())
        return word;
    QString text = word;
    UErrorCode status = U_ZERO_ERROR;
    if (arabic) {
        // Shaping never more than doubles the length (GROW_SHRINK only
        // shrinks here: lam-alef pairs become one ligature).
        QString shaped(text.size() * 2 + 1, QChar(0));
        const int32_t length = u_shapeArabic(
            reinterpret_cast<const UChar *>(text.utf16()), text.size(),
            reinterpret_cast<UChar *>(shaped.data()), shaped.size(),
            U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LENGTH_GROW_SHRINK,
            &status);
        if (U_FAILURE(status))
            return word;
        // Keeps only the shaped length; the rest of the buffer is zero fill.
        text = shaped.left(length);
    }
    // ubidi_open returns null when it cannot allocate. text is declared before bidi, so it
    // outlives bidi, which points into text's buffer.
    std::unique_ptr<UBiDi, BidiClose> bidi(ubidi_open());
    if (!bidi)
        return word;
    // UBIDI_DEFAULT_LTR takes the paragraph level from the first strong character, or
    // left-to-right when there is none.
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(text.utf16()), text.size(),
                  UBIDI_DEFAULT_LTR, nullptr, &status);
    if (U_FAILURE(status))
        return word;
    // DO_MIRRORING swaps paired characters, such as brackets, inside right-to-left runs.
    QString reordered(text.size() * 2 + 1, QChar(0));
    const int32_t length =
        ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar *>(reordered.data()),
                             reordered.size(), UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status))
        return word;
    return reordered.left(length);
}

// Exact, case-sensitive match; when names repeat, the rightmost column wins.
int TableText::column(const QString &name) const
{
    return header.lastIndexOf(name);
}

// Empty text gives a header of one empty name and no rows. Rows are not padded, so a row can have
// fewer or more cells than the header.
TableText readTableText(const QString &text)
{
    TableText table;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return table;
    table.header = lines.first().split(QLatin1Char('\t'));
    for (int i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            table.rows.append(lines[i].split(QLatin1Char('\t')));
    return table;
}

} // namespace wordcloud
} // namespace lexmera
