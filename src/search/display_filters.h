// The display filters of the result viewers (Global.Filters): hide entries
// made only of punctuation and symbols, keep only the allow list, hide the
// stop list. One function for every list viewer of the tabs. The settings are
// read when a filter is made; the test itself is pure. Any thread for the
// test; the settings on the interface thread.
#pragma once

#include <QSet>
#include <QString>

namespace lexmera {

// True when TEXT, trimmed, is empty or every code point of it belongs to the
// Unicode categories punctuation (P*) or symbol (S*).
bool isPunctuationOrSymbolOnly(const QString &text);

struct DisplayFilters
{
    bool hidePunctuation = true;
    bool applyAllowList = false;
    QSet<QString> allowList;
    bool applyStopList = false;
    QSet<QString> stopList;

    // The current values of Global.Filters.
    static DisplayFilters fromSettings();
    // Whether an entry with TEXT stays shown (the three filters in order;
    // list membership compares whole texts exactly).
    bool passes(const QString &text) const;
};

} // namespace lexmera
