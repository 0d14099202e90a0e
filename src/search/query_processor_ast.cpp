// The query facade over the parser and compiler with its per-operation
// fallback to the older processor; see query_processor_ast.h.
#include "search/query_processor_ast.h"

#include "search/sql_term_guard.h"

namespace lexmera {

// This error never reaches a caller directly: it only feeds _report_fallback before the older
// processor takes over.
const char *const kSingleAlternativeExpected =
    "generate_query_where_terms_and_bind_values expects a single query alternative.";

// m_legacy takes its QueryRecord by value, so it gets its own copy of m_record. That copy needs
// m_record to be declared, and thus initialised, before m_legacy.
QueryProcessorASTProcessor::QueryProcessorASTProcessor(QueryRecord record)
    : m_record(std::move(record)), m_legacy(m_record), m_compiler(m_record.options)
{
}

// Both callbacks are replaced, but m_reported is kept, so an operation whose fallback was already
// reported stays silent after the swap.
QueryProcessorASTProcessor &QueryProcessorASTProcessor::set_fallback_reporter(Callback status,
                                                                              Callback warning)
{
    m_status = std::move(status);
    m_warning = std::move(warning);
    return *this;
}

void QueryProcessorASTProcessor::_report_fallback(const QString &operation, const Error &error,
                                                  bool invalidValue)
{
    // The key is the operation name alone, so a later failure of the same operation, even with a
    // different error, reports nothing. Every call in this file leaves INVALIDVALUE at its
    // default, true, so these calls send only the status.
    if (m_reported.contains(operation))
        return;
    // The name is recorded before the callbacks run, so an operation whose callback throws still
    // counts as reported.
    m_reported.insert(operation);
    try {
        if (m_status)
            m_status(QStringLiteral("AST %1 failed. Falling back to legacy.").arg(operation));
        if (!invalidValue && m_warning)
            m_warning(
                QStringLiteral("AST fallback activated in %1. Using legacy QueryProcessor.\n%2")
                    .arg(operation, error.text()));
    } catch (...) {
    }
}

// Keyed by the full warning text and kept apart from m_reported. When the guard runs again on the
// same facade, the same refused term is warned only once.
void QueryProcessorASTProcessor::warnOnce(const QString &warning)
{
    if (m_warned.contains(warning))
        return;
    m_warned.insert(warning);
    try {
        if (m_warning)
            m_warning(warning);
    } catch (...) {
    }
}

// Each call runs the guard on DB afresh. Calling both meta methods runs it twice, and warnOnce
// keeps the second run's warnings from repeating.
QStringList QueryProcessorASTProcessor::create_kwic_sql_meta_from_elements(SqliteDb &db)
{
    const GuardedSqlTerms guarded = guardSqlSearchTerms(db, m_record.search_query);
    for (const QString &warning : guarded.warnings)
        warnOnce(warning);
    return guarded.fragments.fromElements;
}

QStringList QueryProcessorASTProcessor::create_kwic_sql_meta_where_elements(SqliteDb &db)
{
    const GuardedSqlTerms guarded = guardSqlSearchTerms(db, m_record.search_query);
    for (const QString &warning : guarded.warnings)
        warnOnce(warning);
    return guarded.fragments.conditions;
}

SqlFragments QueryProcessorASTProcessor::build_meta_filter_fragments(SqliteDb &db,
                                                                     const QString &mainAlias,
                                                                     const QString &mainTable)
{
    const GuardedSqlTerms guarded =
        guardSqlSearchTerms(db, m_record.search_query, mainAlias, mainTable);
    for (const QString &warning : guarded.warnings)
        warnOnce(warning);
    // The restrictions go in the conditions slot; joins and bind values stay empty.
    return {{}, guarded.fragments.restrictions, {}};
}

Result<CompiledTerm> QueryProcessorASTProcessor::generate_query_where_terms_and_bind_values(
    const QString &text, const QString &lexMarker, const QString &corpusMarker)
{
    static const QString operation = QStringLiteral("generate_query_where_terms_and_bind_values");
    // A text with no expanded strings returns an empty CompiledTerm at once, without parsing or
    // reporting a fallback.
    if (m_parser.get_expanded_query_strings(text).isEmpty())
        return CompiledTerm{};
    Result<QueryAST> ast = m_parser.parse(text);
    // A parse error and a multi-alternative query are both recorded here, so both end in the same
    // report and fallback below.
    Error error;
    if (!ast)
        error = ast.error();
    else if (ast->alternatives.size() > 1)
        error = makeError(QString::fromUtf8(kSingleAlternativeExpected));
    else {
        const CompiledAlternative compiled =
            m_compiler.compile_alternative(ast->alternatives.first(), lexMarker, corpusMarker);
        return CompiledTerm{compiled.sql_where_terms, compiled.sql_bind_values};
    }
    _report_fallback(operation, error);
    // The older processor's result is returned as it is. If it fails too, the caller sees its
    // error, not the parser's.
    return m_legacy.generate_query_where_terms_and_bind_values(text, lexMarker, corpusMarker);
}

Result<CompiledTerm> QueryProcessorASTProcessor::generate_query_component_sql_values(
    int position, const QString &component, const QString &lexMarker, const QString &corpusMarker)
{
    // The parser is called directly here, with no '_' check. That check happens only in the older
    // processor, after this parse has failed.
    Result<QueryTerm> term = m_parser._parse_component(component);
    if (term)
        return m_compiler.compile_term(*term, position, lexMarker, corpusMarker);
    _report_fallback(QStringLiteral("generate_query_component_sql_values"), term.error());
    return m_legacy.generate_query_component_sql_values(position, component, lexMarker,
                                                        corpusMarker);
}

QStringList QueryProcessorASTProcessor::create_sql_context_from_elements(int count) const
{
    return querycontext::from_elements(count);
}

Result<QVector<QueryTerm>> QueryProcessorASTProcessor::contextTerms() const
{
    // The terms are parsed on each call; nothing is cached between the context operations.
    return querycontext::parse_context_terms(m_parser, m_record.search_query);
}

Result<CompiledTerm> QueryProcessorASTProcessor::create_sql_context_where_elements()
{
    auto terms = contextTerms();
    if (terms)
        return querycontext::or_where_elements(m_compiler, *terms, m_record.window);
    _report_fallback(QStringLiteral("create_sql_context_where_elements"), terms.error());
    return m_legacy.create_sql_context_where_elements();
}

Result<CompiledTerm> QueryProcessorASTProcessor::create_sql_context_AND_where_elements()
{
    auto terms = contextTerms();
    if (terms)
        return querycontext::and_where_elements(m_compiler, *terms, m_record.window);
    _report_fallback(QStringLiteral("create_sql_context_AND_where_elements"), terms.error());
    return m_legacy.create_sql_context_AND_where_elements();
}

Result<ContextCondition> QueryProcessorASTProcessor::create_sql_context_where_and_bind_values()
{
    auto terms = contextTerms();
    if (terms)
        return querycontext::where_and_bind_values(m_compiler, *terms, m_record.window);
    _report_fallback(QStringLiteral("create_sql_context_where_and_bind_values"), terms.error());
    return m_legacy.create_sql_context_where_and_bind_values();
}

Result<ContextCondition>
QueryProcessorASTProcessor::build_context_filter_fragment(const QString &mainAlias)
{
    // The call can already have fallen back under its own operation name. An error that reaches
    // this point is the older processor's, and it is reported once more under this method's name.
    Result<ContextCondition> condition = create_sql_context_where_and_bind_values();
    if (!condition) {
        _report_fallback(QStringLiteral("build_context_filter_fragment"), condition.error());
        return condition.error();
    }
    // The finished condition is rewritten against MAINALIAS.
    return querycontext::with_main_alias(*condition, mainAlias);
}

} // namespace lexmera
