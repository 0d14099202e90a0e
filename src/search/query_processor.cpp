// The older query processor; see query_processor.h. The splits, the component
// parse and the value conditions are the parser's and the compiler's own.
#include "search/query_processor.h"

#include "search/sql_term_guard.h"

namespace lexmera {

// Returned by parseComponent for any component whose first character is '_', before the parser
// sees it. The embedded newlines make it read as three lines.
const char *const kQueryStartsWithUnderscore =
    "Query cannot start with '_'\n"
    "If you intended a POS search, use the explicit POS syntax\n"
    "Non-token syntax requires brackets, e.g. 'the_[ 10]'";

// m_compiler is built from m_record.options, which only works because m_record is declared before
// m_compiler in the class and so is initialised first.
QueryProcessor::QueryProcessor(QueryRecord record)
    : m_record(std::move(record)), m_compiler(m_record.options)
{
}

QStringList QueryProcessor::get_query_or_strings() const
{
    return m_parser.get_query_or_strings(m_record.search_query);
}

QStringList QueryProcessor::get_query_strings() const
{
    return m_parser.get_expanded_query_strings(m_record.search_query);
}

// Returns one entry per OR piece, in the order get_query_or_strings gives them. Each entry is the
// size of that piece's split_components.
QVector<int> QueryProcessor::get_query_lengths() const
{
    QVector<int> lengths;
    for (const QString &piece : get_query_or_strings())
        lengths << get_query_length(piece);
    return lengths;
}

int QueryProcessor::get_query_length(const QString &text) const
{
    return m_parser.split_components(text).size();
}

QStringList QueryProcessor::get_query_components(const QString &text) const
{
    return m_parser.split_components(text);
}

QStringList QueryProcessor::create_kwic_sql_meta_from_elements(SqliteDb &db) const
{
    return guardSqlSearchTerms(db, m_record.search_query).fragments.fromElements;
}

QStringList QueryProcessor::create_kwic_sql_meta_where_elements(SqliteDb &db) const
{
    return guardSqlSearchTerms(db, m_record.search_query).fragments.conditions;
}

// Only the first character is tested, so a component like "the_[ 10]" passes on to the parser.
Result<QueryTerm> QueryProcessor::parseComponent(const QString &component) const
{
    if (component.startsWith(QLatin1Char('_')))
        return makeError(QString::fromUtf8(kQueryStartsWithUnderscore));
    return m_parser._parse_component(component);
}

Result<CompiledTerm> QueryProcessor::generate_query_where_terms_and_bind_values(
    const QString &text, const QString &lexMarker, const QString &corpusMarker) const
{
    CompiledTerm out;
    // Positions are indexes into the full split with "+" included. If the split of a text gives
    // dog, +, cat, the terms compile at positions 0 and 2, which line up with the per-position
    // aliases that the joins build.
    const QStringList components = m_parser.split_components(text);
    for (int position = 0; position < components.size(); ++position) {
        if (components.at(position) == QLatin1String("+"))
            continue;
        Result<CompiledTerm> term = generate_query_component_sql_values(
            position, components.at(position), lexMarker, corpusMarker);
        // The first failing component ends the call, and the conditions gathered from the
        // components before it are dropped.
        if (!term)
            return term.error();
        // Conditions and bind values are appended in component order, so each bind value stays
        // with the condition the compiler emitted it for.
        out.conditions << term->conditions;
        out.bind_values << term->bind_values;
    }
    return out;
}

Result<CompiledTerm>
QueryProcessor::generate_query_component_sql_values(int position, const QString &component,
                                                    const QString &lexMarker,
                                                    const QString &corpusMarker) const
{
    Result<QueryTerm> term = parseComponent(component);
    if (!term)
        return term.error();
    return m_compiler.compile_term(*term, position, lexMarker, corpusMarker);
}

QStringList QueryProcessor::create_sql_context_from_elements(int count) const
{
    return querycontext::from_elements(count);
}

Result<CompiledTerm> QueryProcessor::create_sql_context_where_elements() const
{
    // Each context operation parses the query again. A validation or component error from
    // parse_context_terms is returned unchanged.
    auto terms = querycontext::parse_context_terms(m_parser, m_record.search_query);
    if (!terms)
        return terms.error();
    return querycontext::or_where_elements(m_compiler, *terms, m_record.window);
}

Result<CompiledTerm> QueryProcessor::create_sql_context_AND_where_elements() const
{
    auto terms = querycontext::parse_context_terms(m_parser, m_record.search_query);
    if (!terms)
        return terms.error();
    return querycontext::and_where_elements(m_compiler, *terms, m_record.window);
}

Result<ContextCondition> QueryProcessor::create_sql_context_where_and_bind_values() const
{
    auto terms = querycontext::parse_context_terms(m_parser, m_record.search_query);
    if (!terms)
        return terms.error();
    return querycontext::where_and_bind_values(m_compiler, *terms, m_record.window);
}

} // namespace lexmera
