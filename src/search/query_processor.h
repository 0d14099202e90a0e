// The older query processor: works on the query text directly instead of
// through a whole syntax tree. The query facade (query_processor_ast.h) hands
// an operation to it when its own way fails; nothing else uses it. It reads
// the components with the parser's splits and compiles them with the query
// compiler, so both paths write the same conditions; it differs where the
// older way does: one alternative taken as it is (no OR split, no star
// expansion, "+" skipped) and its own message for a component that begins
// with "_".
#pragma once

#include "base/result.h"
#include "search/params.h"
#include "search/query_compiler_ast.h"
#include "search/query_parser_ast.h"
#include "search/query_processor_context.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

class SqliteDb;

// "Query cannot start with '_'" and two lines of advice.
extern const char *const kQueryStartsWithUnderscore;

// The fields of a search record that the query engine reads; made from
// Params, ContextParams or SQLParams.
struct QueryRecord
{
    QString search_query;
    MatchOptions options;
    ContextWindow window; // context searches only

    QueryRecord() = default;
    QueryRecord(const Params &params)
        : search_query(params.search_query), options(MatchOptions::of(params))
    {
    }
    QueryRecord(const ContextParams &params)
        : search_query(params.search_query),
          options(MatchOptions::of(params)), window{params.span_left, params.span_right,
                                                    params.not_in_context, params.or_condition}
    {
    }
    QueryRecord(const SQLParams &params) : search_query(params.search_query) {}
};

// Joins, conditions and bind values that a search adds to its statement.
struct SqlFragments
{
    QStringList joins;
    QStringList conditions;
    QStringList bind_values;
};

// One record, read-only; any thread, but the operations that take a
// connection run on the thread that owns it.
class QueryProcessor
{
public:
    explicit QueryProcessor(QueryRecord record);

    QStringList get_query_or_strings() const;
    QStringList get_query_strings() const;
    // For each OR piece its number of components, star separators and a
    // final " *" counted.
    QVector<int> get_query_lengths() const;
    int get_query_length(const QString &text) const;
    QStringList get_query_components(const QString &text) const;

    // The SQL search terms of the record that pass the guard
    // (sql_term_guard.h) on DB: "table" AS METAi, and per term its two
    // conditions. Refused terms are left out.
    QStringList create_kwic_sql_meta_from_elements(SqliteDb &db) const;
    QStringList create_kwic_sql_meta_where_elements(SqliteDb &db) const;

    // TEXT as one alternative: its components at their positions, "+"
    // skipped. Fails on a malformed component (the parser's texts, or
    // kQueryStartsWithUnderscore).
    Result<CompiledTerm> generate_query_where_terms_and_bind_values(
        const QString &text, const QString &lexMarker = QStringLiteral("LEX"),
        const QString &corpusMarker = QStringLiteral("R")) const;
    Result<CompiledTerm>
    generate_query_component_sql_values(int position, const QString &component,
                                        const QString &lexMarker = QStringLiteral("LEX"),
                                        const QString &corpusMarker = QStringLiteral("R")) const;

    // Context search of the record; each fails with the validation error or
    // a component's parse error.
    QStringList create_sql_context_from_elements(int count = 1) const;
    Result<CompiledTerm> create_sql_context_where_elements() const;
    Result<CompiledTerm> create_sql_context_AND_where_elements() const;
    Result<ContextCondition> create_sql_context_where_and_bind_values() const;

private:
    Result<QueryTerm> parseComponent(const QString &component) const;

    QueryRecord m_record;
    QueryParserAST m_parser;
    QueryCompilerAST m_compiler;
};

} // namespace lexmera
