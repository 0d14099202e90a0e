// Shared filling of the search records.
#include "search/ui/search_records.h"

#include "base/global.h"
#include "base/settings_class.h"
#include "search/doc_filter_manager.h"
#include "search/sql_term.h"

namespace lexmera {

void fillSearchRecords(const SearchRecordSources &sources, Params &params, ContextParams &context,
                       SQLParams &sql)
{
    const SettingsClass &c = sources.controllers;
    const SettingsClass &adv = sources.advanced;

    // The plain search options come from the tab's record (C); the context, list and SQL groups
    // come from the advanced-search record (ADV).
    params.corpus_path = sources.corpusPath;
    // Trimmed, so a query of only spaces becomes empty.
    params.search_query = c.toString(QStringLiteral("comboBoxSearchTerm")).trimmed();
    params.search_with_words = c.toBool(QStringLiteral("checkBoxWords"));
    params.search_with_case = c.toBool(QStringLiteral("checkBoxCase"));
    params.search_with_regex = c.toBool(QStringLiteral("checkBoxRegex"));

    context.search_query =
        termListQuery(adv.toStringList(QStringLiteral("listWidgetContextTerms")));
    context.search_with_words = adv.toBool(QStringLiteral("checkBoxContextWords"));
    context.search_with_case = adv.toBool(QStringLiteral("checkBoxContextCase"));
    context.search_with_regex = adv.toBool(QStringLiteral("checkBoxContextRegex"));
    context.span_left = adv.toInt(QStringLiteral("spinBoxSpanFrom"));
    context.span_right = adv.toInt(QStringLiteral("spinBoxSpanTo"));
    // Swapped only when the caller asks for it and right-to-left is on; e.g. spans from 3 and to 5
    // become a left span of 5 and a right span of 3.
    if (sources.mirrorSpansRightToLeft &&
        Global::Direction().toBool(QStringLiteral("radioButtonRTL")))
        std::swap(context.span_left, context.span_right);
    context.not_in_context = adv.toBool(QStringLiteral("radioButtonNotInContext"));
    context.or_condition = adv.toBool(QStringLiteral("radioButtonOR"));

    // These switches collect the state that applySearchSwitches decides from.
    SearchSwitches switches;
    switches.advancedSearch = c.toBool(QStringLiteral("checkBoxAdvSearch"));
    switches.termListGroup = adv.toBool(QStringLiteral("groupBoxListSearch"));
    switches.contextGroup = adv.toBool(QStringLiteral("groupBoxContextSearch"));
    switches.sqlGroup = adv.toBool(QStringLiteral("groupBoxSQLSearch"));
    switches.fullRegex = c.toBool(QStringLiteral("checkBoxFullRegex"));

    const QString path = sources.corpusPath;
    // PATH is a local copy that the reader lambda captures by reference.
    const QStringList filterTerms = doc_filter_manager().read([&](const DocFilterStore &store) {
        return store.build_sql_terms(path, QString::fromLatin1(kDocFilterRoleTarget), true);
    });
    // Any SQL term from the document filter marks a filter as present.
    switches.hasDocumentFilter = !filterTerms.isEmpty();
    // A document filter turns the SQL terms on by itself; the dialog's own
    // terms must not ride along when the user has switched them off.
    const QStringList typed = switches.advancedSearch && switches.sqlGroup
                                  ? adv.toStringList(QStringLiteral("listWidgetSearchSQL"))
                                  : QStringList();
    // With "Adv Search" or the SQL group off, only the filter's terms go into the SQL query.
    sql.search_query = joinSqlSearchTerms(typed, filterTerms);

    // Runs last, with PARAMS, CONTEXT and SQL already filled and the term list from the
    // advanced-search record.
    applySearchSwitches(switches, adv.toStringList(QStringLiteral("listWidgetSearchTerms")), params,
                        &context, &sql);
}

} // namespace lexmera
