// Switch rules for the search parameter records; see params.h.
#include "search/params.h"

namespace lexmera {

// Trims each entry but keeps empty ones, so {" a ", "", "b"} gives "a||b".
QString termListQuery(const QStringList &terms)
{
    QStringList trimmed;
    trimmed.reserve(terms.size());
    for (const QString &term : terms)
        trimmed << term.trimmed();
    return trimmed.join(QLatin1Char('|'));
}

void applySearchSwitches(const SearchSwitches &switches, const QStringList &termList,
                         Params &params, ContextParams *context, SQLParams *sql)
{
    // use_context and use_sql start from the groups; the steps below may override them.
    params.search_with_full_regex = switches.fullRegex;
    params.use_context = switches.contextGroup;
    params.use_sql = switches.sqlGroup;

    if (switches.fullRegex) {
        params.search_with_words = false;
        params.search_with_regex = true;
        params.use_context = false;
        params.use_sql = false;
        if (context)
            context->search_query.clear();
        if (sql)
            sql->search_query.clear();
    }

    // Context needs both "Adv Search" and its group.
    if (!(switches.advancedSearch && switches.contextGroup) || switches.fullRegex)
        params.use_context = false;

    // A document filter forces SQL on even when "Adv Search" is off.
    if (switches.fullRegex)
        params.use_sql = false;
    else if (switches.hasDocumentFilter)
        params.use_sql = true;
    else
        params.use_sql = switches.advancedSearch && switches.sqlGroup;

    // Otherwise search_query is left as the caller set it.
    if (switches.advancedSearch && switches.termListGroup && !switches.fullRegex)
        params.search_query = termListQuery(termList);
}

} // namespace lexmera
