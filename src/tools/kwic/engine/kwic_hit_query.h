// The hit fill of a KWIC search: the query plans of the search query (parser
// and compiler, or the query facade's fallback), and per plan one set-based
// INSERT ... SELECT into the stage (kwic_results.h) that keeps each hit with
// its three sort keys. The lexicon conditions of every position are resolved
// once into a set of type ids (a temporary table), and the statement is
// driven from the position whose types are rarest by the lexicon counts,
// reaching the others in a fixed order; positions get their rows by the
// planner's one rule (plan_corpus_positions). The random-set hash filter
// (kwic_sampling.h) is applied per plan. Runs on the connection's thread.
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include "search/query_planner.h"
#include <QSet>
#include <QString>
#include <QStringList>

#include <QVariantList>
#include <QVector>

namespace lexmera {
namespace kwic {

using KwicQueryPlan = QueryPlan;

// One plan per alternative of PARAMS.search_query: through the parser and
// compiler while PARAMS.use_query_ast is on, falling back (with the status
// "AST parse/compile failed. Falling back to legacy.") to the query facade's
// older path. Fails with the query engine's own text when neither path can
// compile the query.
Result<QVector<KwicQueryPlan>> get_main_query_plans(const KwicRunContext &ctx,
                                                    const KwicParams &params);

// What refuses a search before anything is dropped: a query or context text
// with a lone surrogate, a query that neither query path compiles (too many
// " * " among them), and a phrase whose statement would join more tables than
// the database allows. Fails with the message to show. Any thread.
Status check_kwic_query(const KwicParams &params, const ContextParams &context);

// Stages the hits of the plans of PARAMS (with the SQL search terms of SQL
// and the context condition of CONTEXT when switched on) in kKwicStage, and
// reports the times and "Inserted {count} KWIC rows"; storeStagedHits then
// stores them. Step errors warn and end the fill (the run goes on with the
// hits staged so far); a query error, a damaged database, the regular
// expressions' spent budget or a stop fail.
Status add_kwic_to_kwic_table(const KwicRunContext &ctx, const KwicParams &params,
                              const ContextParams &context, const SQLParams &sql);

// EXPLAIN QUERY PLAN of SQL when the run prints plans (status and stdout).
void emitQueryPlan(const KwicRunContext &ctx, const QString &label, const QString &sql,
                   const QVariantList &binds);

// Splits CONDITIONS (with their bind values, one per "?") into those that
// test only lexicon alias LEX<position> and the rest.
struct SplitConditions
{
    QVector<QStringList> lexicon;       // per position
    QVector<QVariantList> lexiconBinds; // per position
    QStringList kept;                   // all others, in order
    QVariantList keptBinds;
    QSet<int> keptLexiconPositions; // LEX aliases the kept ones name
};
SplitConditions splitConditions(const QStringList &conditions, const QVariantList &binds,
                                int positions);

} // namespace kwic
} // namespace lexmera
