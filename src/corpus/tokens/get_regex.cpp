// Token-pattern pieces from the token-definition choices.
#include "corpus/tokens/get_regex.h"

#include "corpus/tokens/icu_regex.h"

#include <QSet>

#include <initializer_list>
#include <utility>

namespace lexmera {

namespace {

using Choice = std::pair<bool, const char *>;

// The piece of one Unicode general-category group.
QString categoryPiece(bool groupOn, const char *wholeClass, std::initializer_list<Choice> cats)
{
    // With the group off, or with none of its subcategories checked, the result is empty.
    // Otherwise each checked subcategory adds "\p{Xx}", and when all are checked the single
    // whole-class escape replaces them. For example, letters with Lu and Ll checked give
    // "\p{Lu}\p{Ll}", and all four give "\p{L}".
    if (!groupOn)
        return QString();
    QString piece;
    bool all = true;
    for (const Choice &c : cats) {
        if (c.first)
            piece += QStringLiteral("\\p{%1}").arg(QLatin1String(c.second));
        else
            all = false;
    }
    if (piece.isEmpty())
        return QString();
    return all ? QStringLiteral("\\p{%1}").arg(QLatin1String(wholeClass)) : piece;
}

QString escapes(std::initializer_list<ushort> codes)
{
    QString out;
    for (ushort c : codes)
        out +=
            QLatin1String("\\u") + QStringLiteral("%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
    return out;
}

} // namespace

namespace GetRegex {

QString get_letter_regex(const Tokens &t)
{
    return categoryPiece(t.groupBoxLetters, "L",
                         {{t.checkBoxLUpper, "Lu"},
                          {t.checkBoxLLower, "Ll"},
                          {t.checkBoxLMod, "Lm"},
                          {t.checkBoxLOther, "Lo"}});
}

QString get_number_regex(const Tokens &t)
{
    return categoryPiece(
        t.groupBoxNumbers, "N",
        {{t.checkBoxNDec, "Nd"}, {t.checkBoxNLet, "Nl"}, {t.checkBoxNOther, "No"}});
}

QString get_unicode_punc_regex(const Tokens &t)
{
    return categoryPiece(t.groupBoxUnicodePunc, "P",
                         {{t.checkBoxUPCon, "Pc"},
                          {t.checkBoxUPDash, "Pd"},
                          {t.checkBoxUPOpen, "Ps"},
                          {t.checkBoxUPClose, "Pe"},
                          {t.checkBoxUPInit, "Pi"},
                          {t.checkBoxUPFinal, "Pf"},
                          {t.checkBoxUPOther, "Po"}});
}

QString get_mark_regex(const Tokens &t)
{
    return categoryPiece(
        t.groupBoxMarks, "M",
        {{t.checkBoxMNonSpace, "Mn"}, {t.checkBoxMSpace, "Mc"}, {t.checkBoxMEnc, "Me"}});
}

QString get_symbol_regex(const Tokens &t)
{
    return categoryPiece(t.groupBoxSymbols, "S",
                         {{t.checkBoxSMath, "Sm"},
                          {t.checkBoxSCur, "Sc"},
                          {t.checkBoxSMod, "Sk"},
                          {t.checkBoxSOther, "So"}});
}

QString get_custom_punc_regex(const Tokens &t)
{
    if (!t.groupBoxCustomPunc)
        return QString();
    QString out;
    // The apostrophe needs no escape inside a bracket expression, so it is added literally.
    if (t.checkBoxCPApos)
        out += QLatin1Char('\'');
    if (t.checkBoxCPHypen)
        out +=
            escapes({0x002D, 0x007E, 0x00AD, 0x058A, 0x05BE, 0x1400, 0x1806, 0x2010, 0x2011, 0x2012,
                     0x2013, 0x2014, 0x2015, 0x2053, 0x207B, 0x208B, 0x2212, 0x2E17, 0x2E3A, 0x2E3B,
                     0x301C, 0x3030, 0x30A0, 0xFE31, 0xFE32, 0xFE58, 0xFE63, 0xFF0D});
    if (t.checkBoxCPSingle)
        out += escapes({0x2018, 0x2019});
    if (t.checkBoxCPDouble)
        out += escapes({0x201C, 0x201D, 0x0022});
    return out;
}

QString get_appended_regex(const Tokens &t)
{
    // Works on code points through toUcs4, so a character outside the BMP is added whole rather
    // than as two halves. Repeats are dropped in first-seen order: "aba" gives "ab". The
    // characters are inserted unescaped into the bracket expression.
    if (!t.groupBoxUserAppendChar || t.plainTextEditUserAppendChars.isEmpty())
        return QString();
    QString out;
    QSet<uint> seen;
    for (uint cp : t.plainTextEditUserAppendChars.toUcs4()) {
        if (seen.contains(cp))
            continue;
        seen.insert(cp);
        out += QString::fromUcs4(&cp, 1);
    }
    return out;
}

} // namespace GetRegex

QString buildTokenDefinition(const Tokens &t)
{
    // Precedence: a raw regex wins, then the user-defined character set, then the category
    // choices.
    if (t.radioButtonTypeRegex)
        return t.plainTextEditRegex;
    if (t.radioButtonTypeUserDefined)
        return QLatin1Char('[') + t.plainTextEditUserDefChars + QLatin1String("]+");
    using namespace GetRegex;
    // All pieces join into one bracket expression with "+", so a token is any run of one or more
    // characters from the union of the chosen sets.
    return QLatin1Char('[') + get_letter_regex(t) + get_number_regex(t) +
           get_unicode_punc_regex(t) + get_custom_punc_regex(t) + get_mark_regex(t) +
           get_symbol_regex(t) + get_appended_regex(t) + QLatin1String("]+");
}

Status validateTokenPattern(const QString &pattern)
{
    // The pattern is compiled only as a test and the compiled object is discarded. On failure the
    // message quotes the pattern, and the compiler's own message becomes the detail.
    const Result<IcuRegex> compiled = IcuRegex::compile(pattern);
    if (!compiled)
        return makeError(
            QStringLiteral("The token definition is not a valid regular expression: %1")
                .arg(pattern),
            compiled.error().message);
    return Status::success();
}

} // namespace lexmera
