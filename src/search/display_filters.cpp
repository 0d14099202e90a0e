// The display filters of the result viewers.
#include "search/display_filters.h"

#include "base/global.h"

#include <QVector>

namespace lexmera {

bool isPunctuationOrSymbolOnly(const QString &text)
{
    // toUcs4 joins surrogate pairs, so a character outside the BMP is tested as one code point. A
    // text that is empty once trimmed skips the loop and counts as punctuation only.
    const QVector<uint> points = text.trimmed().toUcs4();
    for (uint c : points) {
        // Every P and S category continues. Letters, digits, marks, inner spaces and any other
        // category end the test with false.
        switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            continue;
        default:
            return false;
        }
    }
    return true;
}

DisplayFilters DisplayFilters::fromSettings()
{
    SettingsClass &f = Global::Filters();
    DisplayFilters filters;
    filters.hidePunctuation = f.toBool(QStringLiteral("checkBoxHidePunctuation"));
    filters.applyAllowList = f.toBool(QStringLiteral("groupBoxApplyAllowListWords"));
    filters.applyStopList = f.toBool(QStringLiteral("groupBoxApplyStopListWords"));
    filters.allowList = f.toStringSet(QStringLiteral("allowListWords"));
    filters.stopList = f.toStringSet(QStringLiteral("stopListWords"));
    return filters;
}

bool DisplayFilters::passes(const QString &text) const
{
    // The filters run in order: punctuation, then the allow list, then the stop list, and the
    // first one that fails decides. An entry in both lists, with both lists applied, is hidden.
    if (hidePunctuation && isPunctuationOrSymbolOnly(text))
        return false;
    // With the allow list applied and empty, every entry is hidden.
    if (applyAllowList && !allowList.contains(text))
        return false;
    if (applyStopList && stopList.contains(text))
        return false;
    return true;
}

} // namespace lexmera
