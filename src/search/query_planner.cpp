// Position joins and main-query plans; see query_planner.h. Positions count
// non-blank tokens (doc_lex_token_id) unless a tool asks for corpus rows, so
// a "+" that a token fills is exactly one non-blank token; either way no
// joined row lies in another document.
#include "search/query_planner.h"

#include "search/query_compiler_ast.h"
#include "search/query_parser_ast.h"
#include "search/query_processor_ast.h"

#include <algorithm>
#include <cstdlib>

namespace lexmera {

namespace {

QVector<int> distinctAscending(QVector<int> positions)
{
    // POSITIONS is taken by value, so the caller's list is left unsorted.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void report(const std::function<void(const QString &)> &callback, const QString &text)
{
    // A missing callback is skipped, and any exception it throws is swallowed so that reporting
    // cannot abort planning.
    try {
        if (callback)
            callback(text);
    } catch (...) {
    }
}

} // namespace

SequentialQueryLayout plan_sequential_query(const QStringList &components)
{
    SequentialQueryLayout layout;
    layout.query_components = components;
    for (int i = 0; i < components.size(); ++i) {
        // Only a component that is exactly "+" is a wildcard. ["the", "+", "cat"] gives positions
        // 0 and 2.
        if (components.at(i) != QLatin1String("+"))
            layout.non_wildcard_positions << i;
    }
    return layout;
}

QString position_join_condition(const QString &alias, int offset, const QString &baseAlias,
                                PositionRows rows)
{
    const QString column =
        rows == PositionRows::Tokens ? QStringLiteral("doc_lex_token_id") : QStringLiteral("id");
    const QString on = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const QString back = offset < 0 ? QStringLiteral("+") : QStringLiteral("-");
    // For alias R2, offset 2, base R0 and token rows: "R2.doc_lex_token_id = R0.doc_lex_token_id +
    // 2 AND R2.doc_id = R0.doc_id AND R0.doc_lex_token_id = R2.doc_lex_token_id - 2". A negative
    // offset swaps the signs and uses its absolute value.
    return QStringLiteral("%1.%3 = %2.%3 %4 %6 AND %1.doc_id = %2.doc_id AND %2.%3 = %1.%3 %5 %6")
        .arg(alias, baseAlias, column, on, back)
        .arg(std::abs(offset));
}

QStringList build_corpus_lex_position_joins(const QVector<int> &positions, const QString &baseAlias,
                                            const QString &aliasPrefix, PositionRows rows)
{
    QStringList joins;
    for (const int p : distinctAscending(positions)) {
        // Position 0 is the base alias itself and gets no join. Duplicates are removed first, so
        // each alias is joined once.
        if (p <= 0)
            continue;
        const QString alias = aliasPrefix + QString::number(p);
        joins << QStringLiteral("INNER JOIN corpus AS %1 ON ").arg(alias) +
                     position_join_condition(alias, p, baseAlias, rows);
    }
    return joins;
}

QStringList build_lexicon_joins(const QVector<int> &positions, const QString &corpusPrefix,
                                const QString &lexiconPrefix)
{
    QStringList joins;
    // Unlike the corpus joins, position 0 is included, tying lexicon alias prefix+0 to the base
    // row. The aliases are prefix plus position, matching the compiler's LEXMARKER+n and
    // CORPUSMARKER+n.
    for (const int p : distinctAscending(positions))
        joins << QStringLiteral("INNER JOIN lexicon AS %1%3 ON %1%3.type_id = %2%3.type_id")
                     .arg(lexiconPrefix, corpusPrefix)
                     .arg(p);
    return joins;
}

QString build_relative_lex_corpus_join(const QString &alias, int offset, const QString &baseAlias,
                                       bool nonBlank)
{
    QString join = QStringLiteral("INNER JOIN corpus AS %1 ON ").arg(alias) +
                   position_join_condition(alias, offset, baseAlias);
    // With NONBLANK, rows with an empty type cannot fill the position.
    if (nonBlank)
        join += QStringLiteral(" AND %1.type != ''").arg(alias);
    return join;
}

QString and_joined_conditions(const QStringList &conditions)
{
    QStringList parts;
    for (const QString &c : conditions) {
        // Blank conditions are dropped, and each remaining one is parenthesised so that an OR
        // inside it cannot bind across the AND. An empty list gives an empty text.
        if (!c.trimmed().isEmpty())
            parts << QLatin1Char('(') + c + QLatin1Char(')');
    }
    return parts.join(QStringLiteral(" AND "));
}

QVector<int> plan_corpus_positions(const QStringList &components, LastWildcard lastWildcard)
{
    QVector<int> positions = plan_sequential_query(components).non_wildcard_positions;
    const int last = components.size() - 1;
    // A "+" before a later term needs no row, because that term's offset already leaves room for
    // it. A final "+" constrains nothing unless it is joined, so NeedsToken adds it to require a
    // real token there. A lone "+" is position 0, which is the base row.
    if (lastWildcard == LastWildcard::NeedsToken && last > 0 &&
        components.at(last) == QLatin1String("+"))
        positions << last;
    return positions;
}

QStringList plan_position_joins(const QueryPlan &plan, LastWildcard lastWildcard, PositionRows rows)
{
    const SequentialQueryLayout layout = plan_sequential_query(plan.query_components);
    // Corpus rows are joined for the chosen positions off the base R0, and lexicon rows only for
    // non-wildcard positions, since "+" carries no lexicon condition.
    return build_corpus_lex_position_joins(
               plan_corpus_positions(plan.query_components, lastWildcard), QStringLiteral("R0"),
               QStringLiteral("R"), rows) +
           build_lexicon_joins(layout.non_wildcard_positions);
}

Result<QVector<QueryPlan>> get_main_query_plans(const Params &params, bool useQueryAST,
                                                const FallbackReporter &reporter,
                                                bool warnOnFallback)
{
    if (useQueryAST) {
        Result<QueryAST> ast = QueryParserAST().parse(params.search_query);
        if (ast) {
            QVector<QueryPlan> plans;
            const QueryCompilerAST compiler(params);
            // One plan per alternative, in parse order, with the components taken from each term's
            // raw text.
            for (const QueryAlternativeNode &alternative : ast->alternatives) {
                const CompiledAlternative compiled = compiler.compile_alternative(alternative);
                QueryPlan plan;
                for (const QueryTerm &term : alternative.terms)
                    plan.query_components << termRaw(term);
                plan.sql_where_elements = compiled.sql_where_terms;
                plan.sql_bind_values = compiled.sql_bind_values;
                plans << plan;
            }
            return plans;
        }
        // A query without any term, one that expands too far and one with a
        // lone surrogate are refused the same way on both paths.
        const QString &message = ast.error().message;
        // The surrogate message carries the position, so it is rebuilt from the same query to
        // compare. Any other parse error falls back to the older processor.
        if (message == QString::fromUtf8(queryparser::kNoSearchTerm) ||
            message == QString::fromUtf8(queryparser::kTooManyAlternatives) ||
            message == loneSurrogateMessage(params.search_query))
            return ast.error();
        report(reporter.status,
               QStringLiteral("AST parse/compile failed. Falling back to legacy."));
        if (warnOnFallback)
            report(reporter.warning, QStringLiteral("AST parse/compile fallback activated. Using "
                                                    "legacy QueryProcessor.\n") +
                                         ast.error().text());
    }

    // These checks are repeated because the older path is also reached when useQueryAST is false.
    if (QueryParserAST().count_expanded_query_strings(params.search_query) > kMaxQueryAlternatives)
        return makeError(QString::fromUtf8(queryparser::kTooManyAlternatives));
    const QString surrogate = loneSurrogateMessage(params.search_query);
    if (!surrogate.isEmpty())
        return makeError(surrogate);
    QueryProcessorASTProcessor facade(params);
    facade.set_fallback_reporter(reporter.status, reporter.warning);
    const QStringList alternatives = facade.get_query_strings();
    if (alternatives.isEmpty())
        return makeError(QString::fromUtf8(queryparser::kNoSearchTerm));
    QVector<QueryPlan> plans;
    for (const QString &alternative : alternatives) {
        Result<CompiledTerm> where = facade.generate_query_where_terms_and_bind_values(alternative);
        // One failing alternative fails the whole set of plans.
        if (!where)
            return where.error();
        plans << QueryPlan{facade.get_query_components(alternative), where->conditions,
                           where->bind_values};
    }
    return plans;
}

} // namespace lexmera
