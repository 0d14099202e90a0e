// The query planner: the FROM joins that give each position of a multi-token
// query its corpus row (R0 the hit's first token, Rn the row n non-blank
// tokens later in the same document) and its lexicon row (LEXn), and the query
// plans a search worker builds from its main query, through the parser and
// compiler or, when that fails or is switched off, through the query facade's
// older path. Workers add their own SELECT lists, joins and result tables.
#pragma once

#include "base/result.h"
#include "search/params.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace lexmera {

struct SequentialQueryLayout
{
    QStringList query_components;
    QVector<int> non_wildcard_positions; // positions whose component is not "+", ascending
};

// One alternative of the main query, ready for a statement.
struct QueryPlan
{
    QStringList query_components;   // the raw text of each term
    QStringList sql_where_elements; // its conditions
    QStringList sql_bind_values;    // one per condition
};

SequentialQueryLayout plan_sequential_query(const QStringList &components);

// Which corpus row stands OFFSET positions from another row of a hit.
enum class PositionRows {
    // The non-blank token OFFSET tokens on in the same document (by
    // doc_lex_token_id), so blank rows never count. KWIC, Cluster, Collocate
    // and N-Gram.
    Tokens,
    // The row OFFSET rows on (by corpus.id, blank rows counted) in the same
    // document. Plot and File View.
    CorpusRows,
};

// The condition that ties ALIAS to the row OFFSET positions from BASEALIAS
// (OFFSET may be negative), under ROWS:
//   ALIAS.doc_lex_token_id = BASE.doc_lex_token_id + k AND ALIAS.doc_id =
//   BASE.doc_id AND BASE.doc_lex_token_id = ALIAS.doc_lex_token_id - k
// (with id in place of doc_lex_token_id for CorpusRows; the signs swap for
// a negative offset). The position is written both ways round: SQLite
// looks a row up by an index only where a term gives its column on its own,
// so the first form finds ALIAS from BASE and the second BASE from ALIAS.
// Whichever row a statement reads first, the other is then one index search
// away, never a walk through its document. Every position join of the
// searches is written by this function.
QString position_join_condition(const QString &alias, int offset,
                                const QString &baseAlias = QStringLiteral("R0"),
                                PositionRows rows = PositionRows::Tokens);

// Per distinct position p > 0, ascending: INNER JOIN corpus AS Rp ON the
// position_join_condition of Rp, p positions from R0, under ROWS.
QStringList build_corpus_lex_position_joins(const QVector<int> &positions,
                                            const QString &baseAlias = QStringLiteral("R0"),
                                            const QString &aliasPrefix = QStringLiteral("R"),
                                            PositionRows rows = PositionRows::Tokens);

// Per distinct position p, 0 included, ascending: INNER JOIN lexicon AS LEXp
// ON LEXp.type_id = Rp.type_id.
QStringList build_lexicon_joins(const QVector<int> &positions,
                                const QString &corpusPrefix = QStringLiteral("R"),
                                const QString &lexiconPrefix = QStringLiteral("LEX"));

// INNER JOIN corpus AS ALIAS ON the position_join_condition of ALIAS, OFFSET
// tokens from BASE, with AND ALIAS.type != '' when NONBLANK.
QString build_relative_lex_corpus_join(const QString &alias, int offset,
                                       const QString &baseAlias = QStringLiteral("R0"),
                                       bool nonBlank = false);

// What a "+" that ends an alternative asks of the corpus. A "+" between two
// other positions gets no row of its own either way: the rows around it
// imply one.
enum class LastWildcard {
    // Nothing, like every "+": any token, or none past the end of the
    // document, fills it, so "dog +" also matches at a document's last word
    // and the hit keeps its size. KWIC, Plot and Collocate.
    JoinsNothing,
    // A corpus row of its own, since no later position implies one: "dog +"
    // needs a token after "dog" in its document, so a hit never reaches past
    // the end of its document. Cluster, whose clusters are runs of tokens
    // (N-Gram, too, matches its alternatives against whole runs of tokens,
    // the n-grams, without these joins).
    NeedsToken,
};

// The positions of an alternative that get a corpus row (Rp): every
// position whose component is not "+", and a final "+" when LASTWILDCARD
// says it needs a token. Ascending.
QVector<int> plan_corpus_positions(const QStringList &components, LastWildcard lastWildcard);

// CONDITIONS joined with AND, each in parentheses; blank ones left out.
QString and_joined_conditions(const QStringList &conditions);

// The position joins (above 0) of plan_corpus_positions under LASTWILDCARD,
// by ROWS, and the lexicon joins of PLAN's non-"+" positions, in that order:
// what follows "FROM corpus AS R0" for a plan.
QStringList plan_position_joins(const QueryPlan &plan, LastWildcard lastWildcard,
                                PositionRows rows = PositionRows::Tokens);

// Where the fallback of a search is reported (a worker's signalStatus and
// signalWarning); either may be empty.
struct FallbackReporter
{
    std::function<void(const QString &)> status;
    std::function<void(const QString &)> warning;
};

// The plans of PARAMS.search_query, one per alternative. With USEQUERYAST
// (a copy of the setting taken when the run started) the query is parsed and
// compiled; if that fails the status "AST parse/compile failed. Falling back
// to legacy." is reported (and, with WARNONFALLBACK, a warning with the
// parser's message) and the facade's older path builds the plans, as it does
// with USEQUERYAST off. Fails with the older path's message. Any thread.
Result<QVector<QueryPlan>> get_main_query_plans(const Params &params, bool useQueryAST,
                                                const FallbackReporter &reporter = {},
                                                bool warnOnFallback = true);

} // namespace lexmera
