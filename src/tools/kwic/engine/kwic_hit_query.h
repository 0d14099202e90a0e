// The hit fill of a KWIC search: the query plans of the search query (parser
// and compiler, or the query facade's fallback), and per plan one set-based
// INSERT ... SELECT into the stage (kwic_results.h) that keeps each hit with
// its three sort keys. The lexicon conditions of every position are resolved
// once into a set of type ids (a temporary table), and the statement is
// driven from the position whose types are rarest by the lexicon counts,
// reaching the others in a fixed order. Besides the hit's first token, only
// positions other than "+" get a corpus row: a later "+" is filled by any
// token, or by none past the document's end (its slot then reads as the
// empty text). The random-set hash filter (kwic_sampling.h) is applied per
// plan. Runs on the connection's thread.
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include "search/query_planner.h"

#include <QHash>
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

// Stages the hits of PLANS (the query plans of PARAMS, get_main_query_plans),
// with the SQL search terms of SQL and the context condition of CONTEXT when
// switched on, in kKwicStage, and reports the times, "Inserted {count} KWIC
// rows" and the hit count; storeStagedHits then stores them. Step errors warn
// and end the fill (the run goes on with the hits staged so far); a query
// error, a damaged database, the regular expressions' spent budget or a stop
// fail.
Status add_kwic_to_kwic_table(const KwicRunContext &ctx, const KwicParams &params,
                              const ContextParams &context, const SQLParams &sql,
                              const QVector<KwicQueryPlan> &plans);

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

// What a plan's statement is made of before any type is looked up: the
// positions with a corpus row (those other than "+", ascending), those with
// lexicon conditions, and the split conditions.
struct PlanShape
{
    QVector<int> positions;
    QVector<bool> constrained; // per position: has lexicon conditions
    SplitConditions split;
    QList<int> lexiconJoins; // LEX aliases the kept conditions name
};
PlanShape shapeOf(const KwicQueryPlan &plan);

// What a position of a plan requires from the lexicon.
struct PositionTypes
{
    bool constrained = false; // has lexicon conditions, resolved into TABLE
    QString table;            // temp table of type ids (with their freq)
    int64_t typeCount = 0;
    int64_t freqSum = 0;
};

// Resolves lexicon conditions into temp tables of type ids (`type_id`
// INTEGER PRIMARY KEY, `freq`), once per distinct set of conditions and
// values in one search; drops them when destroyed. On CTX's connection.
class TypeSetCache
{
public:
    explicit TypeSetCache(const KwicRunContext &ctx);
    ~TypeSetCache();
    TypeSetCache(const TypeSetCache &) = delete;
    TypeSetCache &operator=(const TypeSetCache &) = delete;

    Result<PositionTypes> resolve(int position, const QStringList &conditions,
                                  const QVariantList &binds);

private:
    const KwicRunContext &m_ctx;
    QHash<QString, PositionTypes> m_sets;
};

// True when, in every document, the words follow each other in consecutive
// rowids: no blank row stands between two words (blank rows only open or
// close a document) and the rowids run without gaps in the order of `id`, as
// the corpus creator writes them. Then a phrase's words are rowid neighbours
// and candidates can be found from the type_id index alone. Checked on the
// index of type_id (absent: false) and the docs table, without a scan of the
// corpus.
bool wordsAreRowidNeighbours(SqliteDb &db);

// POSITIONS in the order a hit statement reaches them: those with lexicon
// conditions by the lexicon counts of their types, rarest first (ties keep
// their order), then the others. A first position with conditions is the
// driving one: the statement starts from its rows, taken type by type in
// type_id order and within a type in rowid order, which is the order in which
// hits are found.
QVector<int> positionOrder(const QVector<int> &positions, const QVector<PositionTypes> &types);

} // namespace kwic
} // namespace lexmera
