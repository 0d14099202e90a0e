// Context-search SQL shared by the query facade and the older processor; see
// query_processor_context.h. The window is counted in corpus.id, so blank
// rows count in the span; only the hit's first token is excluded.
#include "search/query_processor_context.h"

namespace lexmera {

const char *const kContextValidationError =
    "Context queries currently support single-token alternatives only. Use: a|b|c (OR) or "
    "a*b*c (AND), where each item is one token.";

namespace querycontext {

namespace {

// Builds the three conditions that tie CCi to the hit: the same document, an id from R0.id -
// span_left to R0.id + span_right, and not R0 itself. With spans 5 and 5 and R0.id 100, CCi.id may
// be 95 to 105 but not 100. Callers pick the conditions by index (0 document, 1 range, 2
// inequality), so the order must stay.
QStringList windowConditions(int i, const ContextWindow &window)
{
    const QString cc = QStringLiteral("CC%1").arg(i);
    return {QStringLiteral("(%1.doc_id = R0.doc_id)").arg(cc),
            QStringLiteral("(%1.id BETWEEN R0.id - %2 AND R0.id + %3)")
                .arg(cc)
                .arg(window.span_left)
                .arg(window.span_right),
            QStringLiteral("(%1.id != R0.id)").arg(cc)};
}

QString group(const QStringList &conditions)
{
    return QLatin1Char('(') + conditions.join(QLatin1String(" AND ")) + QLatin1Char(')');
}

} // namespace

// Validates in two passes: first every OR piece of the raw text, then every alternative after
// expansion; each must be exactly one component. The first bad piece ends the parse, and terms
// keep the order of the expanded alternatives.
Result<QVector<QueryTerm>> parse_context_terms(const QueryParserAST &parser, const QString &text)
{
    const QStringList pieces = parser.get_query_or_strings(text);
    if (pieces.isEmpty())
        return makeError(QString::fromUtf8(kContextValidationError));
    for (const QString &piece : pieces) {
        if (parser.split_components(piece).size() != 1)
            return makeError(QString::fromUtf8(kContextValidationError));
    }
    QVector<QueryTerm> terms;
    for (const QString &alternative : parser.get_expanded_query_strings(text)) {
        const QStringList components = parser.split_components(alternative);
        if (components.size() != 1)
            return makeError(QString::fromUtf8(kContextValidationError));
        Result<QueryTerm> term = parser._parse_component(components.first());
        if (!term)
            return term.error();
        terms << std::move(term).value();
    }
    return terms;
}

// The loop starts at 1, so a count of 0 or 1 still gives the CLEX0/CC0 pair. Later pairs join with
// ON 1=1, so only the WHERE conditions relate them.
QStringList from_elements(int count)
{
    QStringList out{
        QStringLiteral("lexicon AS CLEX0 INNER JOIN corpus AS CC0 ON CLEX0.type_id = CC0.type_id")};
    for (int i = 1; i < count; ++i)
        out << QStringLiteral("INNER JOIN lexicon AS CLEX%1 ON 1=1 INNER JOIN corpus AS CC%1 ON "
                              "CLEX%1.type_id = CC%1.type_id")
                   .arg(i);
    return out;
}

// Every term is compiled against index 0, so all share CLEX0 and CC0 and one window row satisfying
// any group is enough. A term without conditions is skipped and its bind values dropped; with no
// groups left, (1=0) makes EXISTS fail on every hit and NOT EXISTS hold on every hit.
CompiledTerm or_where_elements(const QueryCompilerAST &compiler, const QVector<QueryTerm> &terms,
                               const ContextWindow &window)
{
    CompiledTerm out;
    QStringList groups;
    for (const QueryTerm &term : terms) {
        const CompiledTerm compiled =
            compiler.compile_term(term, 0, QStringLiteral("CLEX"), QStringLiteral("CC"));
        if (compiled.conditions.isEmpty())
            continue;
        groups << group(compiled.conditions);
        out.bind_values << compiled.bind_values;
    }
    out.conditions << (groups.isEmpty() ? QStringLiteral("(1=0)")
                                        : QLatin1Char('(') + groups.join(QLatin1String(" OR ")) +
                                              QLatin1Char(')'));
    out.conditions << windowConditions(0, window);
    return out;
}

// Term i is compiled against index i with its own window conditions on CCi, so each term needs its
// own row in the window. No condition keeps CCi and CCj apart, so two terms may be met by the same
// row.
CompiledTerm and_where_elements(const QueryCompilerAST &compiler, const QVector<QueryTerm> &terms,
                                const ContextWindow &window)
{
    CompiledTerm out;
    for (int i = 0; i < terms.size(); ++i) {
        const CompiledTerm compiled =
            compiler.compile_term(terms.at(i), i, QStringLiteral("CLEX"), QStringLiteral("CC"));
        QStringList pieces;
        // A "+" term puts no condition on its token: any token in the window.
        if (!compiled.conditions.isEmpty())
            pieces << group(compiled.conditions);
        const QStringList limits = windowConditions(i, window);
        // Order is range, document, inequality: indices 1, 0, 2 of windowConditions.
        pieces << limits.at(1) << limits.at(0) << limits.at(2);
        out.conditions << pieces.join(QLatin1String(" AND "));
        out.bind_values << compiled.bind_values;
    }
    return out;
}

// The OR form only uses alias 0, so it needs one lexicon/corpus pair; the AND form needs one per
// term. With two AND terms the SQL reads EXISTS (SELECT 1 FROM ...CLEX0...CC0 INNER JOIN
// ...CLEX1...CC1 WHERE <term 0 pieces> AND <term 1 pieces>).
ContextCondition where_and_bind_values(const QueryCompilerAST &compiler,
                                       const QVector<QueryTerm> &terms, const ContextWindow &window)
{
    const CompiledTerm where = window.or_condition ? or_where_elements(compiler, terms, window)
                                                   : and_where_elements(compiler, terms, window);
    const QStringList from = from_elements(window.or_condition ? 1 : terms.size());
    ContextCondition out;
    out.sql =
        QStringLiteral("%1 (SELECT 1 FROM %2 WHERE %3)")
            .arg(window.not_in_context ? QStringLiteral("NOT EXISTS") : QStringLiteral("EXISTS"),
                 from.join(QLatin1Char(' ')), where.conditions.join(QLatin1String(" AND ")));
    out.bind_values = where.bind_values;
    return out;
}

// A plain text replacement applied only to sql, never to bind values; a MAINALIAS of "R0" returns
// the condition unchanged.
ContextCondition with_main_alias(ContextCondition condition, const QString &mainAlias)
{
    if (mainAlias != QLatin1String("R0"))
        condition.sql.replace(QLatin1String("R0."), mainAlias + QLatin1Char('.'));
    return condition;
}

} // namespace querycontext

} // namespace lexmera
