// The SQL of a context search (the advanced search's context terms): an EXISTS
// (or NOT EXISTS) subquery that looks for the terms in a window of corpus rows
// around a hit's first token R0, in an OR form (any one term) or an AND form
// (every term). The query facade and the older query processor both build it
// here, so the two write the same SQL.
#pragma once

#include "base/result.h"
#include "search/query_compiler_ast.h"
#include "search/query_parser_ast.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

extern const char *const kContextValidationError; // "Context queries currently support ..."

// The window and form of a context search (ContextParams).
struct ContextWindow
{
    int span_left = 5;
    int span_right = 5;
    bool not_in_context = false;
    bool or_condition = true;
};

// The condition of a context search with its bind values.
struct ContextCondition
{
    QString sql; // EXISTS (SELECT 1 FROM ... WHERE ...) or NOT EXISTS (...)
    QStringList bind_values;
};

namespace querycontext {

// The context text's terms, one per alternative after star expansion. Every
// OR piece must be one component; a text without any piece fails too. Fails
// with kContextValidationError, or with a component's parse error.
Result<QVector<QueryTerm>> parse_context_terms(const QueryParserAST &parser, const QString &text);

// "lexicon AS CLEX0 INNER JOIN corpus AS CC0 ON CLEX0.type_id = CC0.type_id",
// then per further term i "INNER JOIN lexicon AS CLEXi ON 1=1 INNER JOIN
// corpus AS CCi ON CLEXi.type_id = CCi.type_id".
QStringList from_elements(int count);

// WHERE pieces of the OR form: one group joining the terms that have
// conditions with OR ((1=0) when none has), then the window conditions.
CompiledTerm or_where_elements(const QueryCompilerAST &compiler, const QVector<QueryTerm> &terms,
                               const ContextWindow &window);

// WHERE pieces of the AND form: per term i its conditions over CLEXi and CCi,
// followed by its own window conditions.
CompiledTerm and_where_elements(const QueryCompilerAST &compiler, const QVector<QueryTerm> &terms,
                                const ContextWindow &window);

// The whole condition in the form WINDOW asks for.
ContextCondition where_and_bind_values(const QueryCompilerAST &compiler,
                                       const QVector<QueryTerm> &terms,
                                       const ContextWindow &window);

// CONDITION with every "R0." replaced by MAINALIAS and a dot.
ContextCondition with_main_alias(ContextCondition condition, const QString &mainAlias);

} // namespace querycontext

} // namespace lexmera
