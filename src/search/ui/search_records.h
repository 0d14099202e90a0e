// The parameter records of a search as every search tab fills them from its
// search bar's Controllers, the advanced-search record and the document
// filter store: the shared rules (term list in place of the search box,
// context terms and spans, SQL terms followed by the target's document
// filter, and the switches of params.h). Each tab adds its own fields
// afterwards. Interface thread (the filter store is read under its lock).
#pragma once

#include "search/params.h"

#include <QString>

namespace lexmera {

class SettingsClass;

struct SearchRecordSources
{
    const SettingsClass &controllers; // the tab's Controllers
    const SettingsClass &advanced;    // the advanced-search record
    QString corpusPath;               // the target corpus; "" = none
    // Exchange span_left and span_right in right-to-left mode (every tab but
    // Plot and File View).
    bool mirrorSpansRightToLeft = true;
};

// Fills PARAMS, CONTEXT and SQL. The SQL terms typed in the dialog count
// only while "Adv Search" and the SQL group are on; the target's document
// filter counts whenever it is set.
void fillSearchRecords(const SearchRecordSources &sources, Params &params, ContextParams &context,
                       SQLParams &sql);

} // namespace lexmera
