// The hit fill: query plans, type-id sets per position, the driving position,
// the random-set filter and the INSERT ... SELECT of every plan.
#include "tools/kwic/engine/kwic_hit_query.h"

#include "search/query_compiler_ast.h"
#include "search/query_parser_ast.h"
#include "search/query_processor_ast.h"
#include "tools/kwic/engine/kwic_results.h"
#include "tools/kwic/engine/kwic_sampling.h"
#include "tools/kwic/engine/kwic_sort.h"
#include "tools/kwic/engine/kwic_tables.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace lexmera {
namespace kwic {

namespace {

const char *const kEntriesError = "Error creating the database entries. Check that your search "
                                  "query is valid. The error is shown below:";

QVariantList toVariants(const QStringList &values)
{
    QVariantList out;
    out.reserve(values.size());
    for (const QString &v : values)
        out << v;
    return out;
}

int countPlaceholders(const QString &sql)
{
    return sql.count(QLatin1Char('?'));
}

QString compactInList(QString sql)
{
    static const QRegularExpression inList(QStringLiteral("IN \\((\\?(?:\\s*,\\s*\\?){25,})\\)"));
    auto it = inList.globalMatch(sql);
    QVector<QPair<QRegularExpressionMatch, int>> matches;
    while (it.hasNext()) {
        const auto m = it.next();
        matches.push_back({m, countPlaceholders(m.captured(1))});
    }
    for (int i = matches.size() - 1; i >= 0; --i) {
        const auto &m = matches[i].first;
        sql.replace(m.capturedStart(), m.capturedLength(),
                    QStringLiteral("IN (? ... x %1)").arg(matches[i].second));
    }
    return sql;
}

// The parts of one plan's statement.
struct PlanSql
{
    QString coreFrom;   // driving table, positions, lexicon and metadata joins
    QString extraJoins; // documents and sort slotNames (hit insert only)
    QStringList where;
    QVariantList binds;

    QString whereText() const
    {
        return where.isEmpty() ? QString()
                               : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
};

struct Totals
{
    int64_t rows = 0;
    double selectSeconds = 0;
    double sampleSeconds = 0;
};

} // namespace

void emitQueryPlan(const KwicRunContext &ctx, const QString &label, const QString &sql,
                   const QVariantList &binds)
{
    if (!ctx.debugQueryPlan)
        return;
    auto stmt = ctx.db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    QStringList details;
    bool failed = !stmt;
    if (stmt) {
        stmt->bindAll(binds);
        for (;;) {
            const auto step = stmt->step();
            if (step == Statement::Step::Row)
                details << stmt->value(QStringLiteral("detail")).toString();
            else {
                failed = step == Statement::Step::Error;
                break;
            }
        }
    }
    if (failed) {
        const QString line = QStringLiteral("EXPLAIN QUERY PLAN failed for %1: %2")
                                 .arg(label, ctx.db.errorMessage());
        ctx.status(line);
        std::printf("%s\n", line.toUtf8().constData());
        return;
    }
    const QString header = QStringLiteral("EXPLAIN QUERY PLAN [%1]").arg(label);
    ctx.status(header);
    QStringList lines{header, compactInList(sql.trimmed())};
    if (!binds.isEmpty()) {
        QStringList shown;
        for (int i = 0; i < binds.size() && i < 25; ++i)
            shown << binds.at(i).toString();
        QString text = QStringLiteral("bind_values=[%1]").arg(shown.join(QStringLiteral(", ")));
        if (binds.size() > 25)
            text += QStringLiteral(" ... (%1 total)").arg(binds.size());
        lines << text;
    }
    lines << details;
    std::printf("%s\n", lines.join(QLatin1Char('\n')).toUtf8().constData());
    std::fflush(stdout);
}

SplitConditions splitConditions(const QStringList &conditions, const QVariantList &binds,
                                int positions)
{
    static const QRegularExpression lexAlias(QStringLiteral("\\bLEX(\\d+)\\."));
    static const QRegularExpression corpusAlias(QStringLiteral("(?<![A-Za-z0-9_])[RL](\\d+)\\."));
    SplitConditions out;
    out.lexicon.resize(positions);
    out.lexiconBinds.resize(positions);
    int next = 0;
    for (const QString &condition : conditions) {
        const int n = countPlaceholders(condition);
        const QVariantList own = binds.mid(next, n);
        next += n;
        QSet<int> lexPositions;
        auto it = lexAlias.globalMatch(condition);
        while (it.hasNext())
            lexPositions.insert(it.next().captured(1).toInt());
        const bool namesCorpus = corpusAlias.match(condition).hasMatch();
        if (lexPositions.size() == 1 && !namesCorpus) {
            const int p = *lexPositions.begin();
            if (p >= 0 && p < positions) {
                out.lexicon[p] << condition;
                out.lexiconBinds[p] << own;
                continue;
            }
        }
        out.kept << condition;
        out.keptBinds << own;
        out.keptLexiconPositions.unite(lexPositions);
    }
    // Values without a placeholder of their own stay with the kept ones.
    out.keptBinds << binds.mid(next);
    return out;
}

TypeSetCache::TypeSetCache(const KwicRunContext &ctx) : m_ctx(ctx) {}

TypeSetCache::~TypeSetCache()
{
    for (const PositionTypes &t : qAsConst(m_sets))
        execSql(m_ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(t.table));
}

Result<PositionTypes> TypeSetCache::resolve(int position, const QStringList &conditions,
                                            const QVariantList &binds)
{
    const QString alias = QStringLiteral("LEX%1.").arg(position);
    QStringList keyParts;
    for (const QString &c : conditions)
        keyParts << QString(c).replace(alias, QStringLiteral("LEX."));
    for (const QVariant &b : binds)
        keyParts << b.toString();
    const QString key = keyParts.join(QChar(0x1f));
    auto found = m_sets.constFind(key);
    if (found != m_sets.constEnd())
        return *found;

    PositionTypes types;
    types.constrained = true;
    types.table = QStringLiteral("kwic_types_%1").arg(m_sets.size());
    Status s = execSql(m_ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1; ").arg(types.table));
    if (s)
        s = execSql(m_ctx.db, QStringLiteral("CREATE TEMP TABLE %1 (type_id INTEGER PRIMARY "
                                             "KEY, freq INTEGER NOT NULL)")
                                  .arg(types.table));
    if (!s)
        return s.error();
    const QString sql =
        QStringLiteral("INSERT INTO temp.%1 SELECT LEX%2.type_id, LEX%2.freq FROM lexicon "
                       "AS LEX%2 WHERE %3")
            .arg(types.table)
            .arg(position)
            .arg(conditions.join(QStringLiteral(" AND ")));
    emitQueryPlan(m_ctx, QStringLiteral("kwic_step1_sample_type_ids"), sql, binds);
    s = execSql(m_ctx.db, sql, binds);
    // Without statistics the planner takes a type set for a large table
    // and builds Bloom filters over the whole corpus for the joins that
    // follow it, which costs a scan of the corpus per position.
    if (s)
        s = execSql(m_ctx.db, QStringLiteral("ANALYZE temp.%1").arg(types.table));
    if (!s)
        return s.error();
    auto stmt = m_ctx.db.prepare(
        QStringLiteral("SELECT COUNT(*), COALESCE(SUM(freq), 0) FROM temp.%1").arg(types.table));
    if (!stmt || stmt->step() != Statement::Step::Row)
        return dbError(m_ctx.db);
    types.typeCount = stmt->int64(0);
    types.freqSum = stmt->int64(1);
    m_sets.insert(key, types);
    return types;
}

PlanShape shapeOf(const KwicQueryPlan &plan)
{
    PlanShape shape;
    const int size = plan.query_components.size();
    // No "+" is joined, a last one included: "dog +" also matches at the
    // document's last word.
    shape.positions = plan_corpus_positions(plan.query_components, LastWildcard::JoinsNothing);
    shape.split = splitConditions(plan.sql_where_elements, toVariants(plan.sql_bind_values), size);
    shape.constrained.resize(size);
    for (int p : qAsConst(shape.positions))
        shape.constrained[p] = !shape.split.lexicon.at(p).isEmpty();
    shape.lexiconJoins = shape.split.keptLexiconPositions.values();
    std::sort(shape.lexiconJoins.begin(), shape.lexiconJoins.end());
    return shape;
}

QVector<int> positionOrder(const QVector<int> &positions, const QVector<PositionTypes> &types)
{
    QVector<int> order;
    for (int p : positions) {
        if (types.at(p).constrained)
            order << p;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&types](int a, int b) { return types.at(a).freqSum < types.at(b).freqSum; });
    for (int p : positions) {
        if (!types.at(p).constrained)
            order << p;
    }
    return order;
}

bool wordsAreRowidNeighbours(SqliteDb &db)
{
    const Result<QVariant> indexed =
        db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name IN "
                                 "('corpus_type_id_index', 'corpus_type_id_id_index')"));
    if (!indexed || !indexed->isValid())
        return false;
    const Result<QVariant> holds = db.scalar(QStringLiteral(
        "SELECT NOT EXISTS (SELECT 1 FROM corpus AS B JOIN docs AS D ON D.doc_id = B.doc_id "
        "WHERE B.type_id IS NULL AND B.id <> D.corpus_id_from AND B.id <> D.corpus_id_to) "
        "AND (SELECT MAX(rowid) FROM corpus) - (SELECT MIN(rowid) FROM corpus) + 1 = "
        "(SELECT SUM(corpus_id_to - corpus_id_from + 1) FROM docs) "
        "AND (SELECT id FROM corpus ORDER BY rowid LIMIT 1) = (SELECT MIN(corpus_id_from) FROM "
        "docs) AND (SELECT id FROM corpus ORDER BY rowid DESC LIMIT 1) = "
        "(SELECT MAX(corpus_id_to) FROM docs)"));
    return holds && holds->toInt() == 1;
}

Result<QVector<KwicQueryPlan>> get_main_query_plans(const KwicRunContext &ctx,
                                                    const KwicParams &params)
{
    FallbackReporter reporter;
    reporter.status = [&ctx](const QString &s) { ctx.status(s); };
    reporter.warning = [&ctx](const QString &w) { ctx.warning(w); };
    return lexmera::get_main_query_plans(params, params.use_query_ast, reporter, false);
}

namespace {

// One plan made ready to run: its positions, their type sets and the parts of
// its statement.
struct PreparedPlan
{
    QStringList components;
    QVector<int> positions; // with a corpus row (shapeOf), ascending
    QVector<PositionTypes> types;
    PlanSql sql;
    bool empty = false; // a position that no type meets: no hits
};

// The metadata restrictions and the context condition, the same for every
// plan.
struct SharedFilters
{
    SqlFragments meta;
    std::optional<ContextCondition> context;
};

// The tables joined in the hit statement of SHAPE: the driving type set, a
// corpus row per position (R0 always), the lexicon rows of the kept
// conditions and the documents.
int joinedTableCount(const PlanShape &shape, bool needDocs)
{
    int count = shape.positions.contains(0) ? 0 : 1;
    count += shape.positions.size() + shape.lexiconJoins.size() + (needDocs ? 1 : 0);
    for (int p : qAsConst(shape.positions)) {
        if (shape.constrained.at(p))
            return count + 1;
    }
    return count;
}

// SQLite joins at most this many tables in one statement.
constexpr int kMaxJoinedTables = 64;

// The join of ALIAS, the word OFFSET words from BASE in the same document.
// A document's rows are stored in order, so that word is usually the row
// OFFSET rowids on (always when no blank row lies between): that row is
// read through the rowid and checked, and the position index is searched
// only when the check fails (a blank row between, another document). A
// rowid read costs about half of an index search followed by a row read.
QString adjacentWordJoin(const QString &alias, int offset, const QString &base)
{
    const QString position =
        QStringLiteral("X.doc_id = %1.doc_id AND X.doc_lex_token_id = %1.doc_lex_token_id %2 %3")
            .arg(base, offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
            .arg(std::abs(offset));
    return QStringLiteral("CROSS JOIN corpus AS %1 ON %1.rowid = COALESCE((SELECT X.rowid FROM "
                          "corpus AS X WHERE X.rowid = %2.rowid %3 %4 AND %5), (SELECT X.rowid "
                          "FROM corpus AS X WHERE %5))")
        .arg(alias, base, offset < 0 ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(std::abs(offset))
        .arg(position);
}

// The driving rows of a phrase whose other positions are searched first in
// the type_id index: a driving row counts only when the row at each such
// position's rowid distance has one of its types. A position joins this
// filter when its rows are at most this many times the driving ones: the
// filter reads all of them from the index, which pays while it saves a row
// read per driving row that fails.
constexpr int64_t kNeighbourFilterRatio = 8;
const char *const kDrivingRows = "kwic_driving_rows";

Result<PreparedPlan> preparePlan(const KwicRunContext &ctx, TypeSetCache &typeSets,
                                 const KwicQueryPlan &plan, const SharedFilters &filters,
                                 bool needDocs, bool rowidNeighbours)
{
    PreparedPlan out;
    out.components = plan.query_components;
    const PlanShape shape = shapeOf(plan);
    const SplitConditions &split = shape.split;
    out.positions = shape.positions;

    // Every position's lexicon conditions become one set of type ids.
    out.types.resize(out.components.size());
    for (int p : qAsConst(out.positions)) {
        if (!shape.constrained.at(p))
            continue;
        auto resolved = typeSets.resolve(p, split.lexicon.at(p), split.lexiconBinds.at(p));
        if (!resolved)
            return resolved.error();
        out.types[p] = *resolved;
        out.empty = out.empty || resolved->typeCount == 0;
    }
    if (out.empty)
        return out;

    // The statement starts from the position whose types are rarest by the
    // lexicon counts and reaches every other position from there, the rarer
    // first, in a fixed order (CROSS JOIN): its cost grows with the rows of
    // the rarest position, never with the product of the positions.
    const QVector<int> order = positionOrder(out.positions, out.types);
    const int driving =
        !order.isEmpty() && out.types.at(order.first()).constrained ? order.first() : -1;

    PlanSql &q = out.sql;
    QStringList from;
    QStringList neighbours;
    if (driving >= 0 && rowidNeighbours) {
        for (int p : qAsConst(order)) {
            const PositionTypes &t = out.types.at(p);
            if (p != driving && t.constrained &&
                t.freqSum <= kNeighbourFilterRatio * out.types.at(driving).freqSum)
                neighbours << QStringLiteral("D.rowid + %1 IN (SELECT rowid FROM corpus WHERE "
                                             "type_id IN (SELECT type_id FROM temp.%2))")
                                  .arg(p - driving)
                                  .arg(t.table);
        }
    }
    if (!neighbours.isEmpty()) {
        // The driving rows that pass, in the order the driving join gives
        // them, so that the hits are staged in the same order either way.
        const QString table = QString::fromLatin1(kDrivingRows);
        Status s = execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
        if (s)
            s = execSql(ctx.db,
                        QStringLiteral("CREATE TEMP TABLE %1 (rid INTEGER NOT NULL)").arg(table));
        const QString sql =
            QStringLiteral("INSERT INTO temp.%1 (rid) SELECT D.rowid FROM temp.%2 "
                           "AS T CROSS JOIN corpus AS D ON D.type_id = T.type_id "
                           "WHERE %3")
                .arg(table, out.types.at(driving).table, neighbours.join(QStringLiteral(" AND ")));
        emitQueryPlan(ctx, QStringLiteral("kwic_step1_driving_rows"), sql, {});
        if (s)
            s = execSql(ctx.db, sql);
        if (!s)
            return s.error();
        from << QStringLiteral("temp.%1 AS T CROSS JOIN corpus AS R%2 ON R%2.rowid = T.rid")
                    .arg(table)
                    .arg(driving);
        if (driving != 0)
            from << adjacentWordJoin(QStringLiteral("R0"), -driving,
                                     QStringLiteral("R%1").arg(driving));
    } else if (driving >= 0) {
        const QString d = QStringLiteral("R%1").arg(driving);
        from << QStringLiteral("temp.%1 AS T CROSS JOIN corpus AS %2 ON %2.type_id = T.type_id")
                    .arg(out.types.at(driving).table, d);
        if (driving != 0)
            from << adjacentWordJoin(QStringLiteral("R0"), -driving, d);
    } else {
        from << QStringLiteral("corpus AS R0");
        q.where << QStringLiteral("R0.doc_lex_token_id IS NOT NULL");
    }
    for (int p : qAsConst(order)) {
        const bool constrained = out.types.at(p).constrained;
        if (p == driving || (p == 0 && !constrained))
            continue;
        if (p == 0) {
            // R0 came with the driving row; only its types remain to test.
            q.where << QStringLiteral("R0.type_id IN (SELECT type_id FROM temp.%1)")
                           .arg(out.types.at(0).table);
            continue;
        }
        QString join = adjacentWordJoin(QStringLiteral("R%1").arg(p), p, QStringLiteral("R0"));
        if (constrained)
            join += QStringLiteral(" AND R%1.type_id IN (SELECT type_id FROM temp.%2)")
                        .arg(p)
                        .arg(out.types.at(p).table);
        from << join;
    }
    for (int p : qAsConst(shape.lexiconJoins))
        from << QStringLiteral("CROSS JOIN lexicon AS LEX%1 ON LEX%1.type_id = R%1.type_id").arg(p);
    from << filters.meta.joins;
    q.coreFrom = from.join(QLatin1Char(' '));

    q.where << split.kept;
    q.binds << split.keptBinds;
    q.where << filters.meta.conditions;
    q.binds << toVariants(filters.meta.bind_values);
    if (filters.context) {
        q.where << filters.context->sql;
        q.binds << toVariants(filters.context->bind_values);
    }
    if (needDocs)
        q.extraJoins = QStringLiteral("CROSS JOIN docs AS D ON D.doc_id = R0.doc_id");
    return out;
}

// Draws the random set of PLAN: the hits whose first token has the smallest
// hash values (ties by corpus id), at most the set size, in one pass over the
// plan's candidates that reads only what its conditions need. Their rows go to
// temp.tmp_kwic_sample, and PLAN is rewritten to read exactly those hits.
// Gives their number.
Result<int64_t> drawSampledHits(const KwicRunContext &ctx, const KwicParams &params,
                                PreparedPlan &plan)
{
    Status s = execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.tmp_kwic_sample"));
    if (s)
        s = execSql(ctx.db, QStringLiteral("CREATE TEMP TABLE tmp_kwic_sample (rid INTEGER "
                                           "PRIMARY KEY)"));
    if (!s)
        return s.error();
    const PlanSql &q = plan.sql;
    const QString sql = QStringLiteral("INSERT INTO temp.tmp_kwic_sample SELECT R0.rowid FROM ") +
                        q.coreFrom + q.whereText() + QStringLiteral(" ORDER BY ") +
                        sampledHashExpression() +
                        QStringLiteral(", R0.id LIMIT %1").arg(params.results_set);
    emitQueryPlan(ctx, QStringLiteral("kwic_step1_sample_ids"), sql, q.binds);
    s = execSql(ctx.db, sql, q.binds);
    if (!s)
        return s.error();
    const int64_t count = ctx.db.changes();

    // The sampled hits met every condition already: only the positions that
    // the sort keys may name are joined again.
    PlanSql sampled;
    QStringList from{
        QStringLiteral("temp.tmp_kwic_sample AS S CROSS JOIN corpus AS R0 ON R0.rowid = S.rid")};
    for (int p : qAsConst(plan.positions)) {
        if (p > 0)
            from << build_relative_lex_corpus_join(QStringLiteral("R%1").arg(p), p);
    }
    sampled.coreFrom = from.join(QLatin1Char(' '));
    sampled.extraJoins = q.extraJoins;
    plan.sql = sampled;
    return count;
}

} // namespace

Status check_kwic_query(const KwicParams &params, const ContextParams &context)
{
    for (const QString &text : {params.search_query, context.search_query}) {
        const QString surrogate = loneSurrogateMessage(text);
        if (!surrogate.isEmpty())
            return makeError(surrogate);
    }
    auto plans = lexmera::get_main_query_plans(params, params.use_query_ast, {}, false);
    if (!plans)
        return plans.error();
    const bool needDocs = sortKeysRequireDocs(params);
    for (const KwicQueryPlan &plan : qAsConst(*plans)) {
        const int tables = joinedTableCount(shapeOf(plan), needDocs);
        if (tables > kMaxJoinedTables)
            return makeError(
                QStringLiteral("The search term is too long for one search: it would join %1 "
                               "tables of the corpus, and the database joins at most %2 in one "
                               "query. Please search for a shorter phrase.")
                    .arg(tables)
                    .arg(kMaxJoinedTables));
    }
    return Status::success();
}

Status add_kwic_to_kwic_table(const KwicRunContext &ctx, const KwicParams &params,
                              const ContextParams &context, const SQLParams &sql,
                              const QVector<KwicQueryPlan> &plans)
{
    SharedFilters filters;
    if (params.use_sql) {
        QueryProcessorASTProcessor facade{QueryRecord(sql)};
        facade.set_fallback_reporter([&ctx](const QString &s) { ctx.status(s); },
                                     [&ctx](const QString &w) { ctx.warning(w); });
        filters.meta = facade.build_meta_filter_fragments(ctx.db, QStringLiteral("R0"));
    }
    if (params.use_context) {
        QueryProcessorASTProcessor facade{QueryRecord(context)};
        facade.set_fallback_reporter([&ctx](const QString &s) { ctx.status(s); },
                                     [&ctx](const QString &w) { ctx.warning(w); });
        auto condition = facade.build_context_filter_fragment(QStringLiteral("R0"));
        if (!condition) {
            ctx.warning(QStringLiteral("Invalid context query:\n\n") + condition.error().text());
            return Status::success();
        }
        filters.context = *condition;
    }

    const bool caseSensitive = params.search_with_case;
    const bool needDocs = sortKeysRequireDocs(params);
    const bool sampling = params.results_set != -1;
    TypeSetCache typeSets(ctx);
    Totals totals;
    if (Status begun = beginIfNeeded(ctx.db); !begun)
        return begun;
    // The time of the match counts of a random set and of its selection.
    double sampleCountSeconds = 0;

    std::optional<bool> rowidNeighbours; // checked once, for the first phrase
    for (const KwicQueryPlan &plan : plans) {
        if (ctx.stopped())
            return makeError(QString::fromLatin1(kKwicRunStopped));
        const int size = plan.query_components.size();
        if (size == 0)
            continue; // an alternative without terms would match every row
        if (!rowidNeighbours &&
            plan_corpus_positions(plan.query_components, LastWildcard::JoinsNothing).size() > 1)
            rowidNeighbours = wordsAreRowidNeighbours(ctx.db);
        QElapsedTimer countTimer;
        countTimer.start();
        auto prepared =
            preparePlan(ctx, typeSets, plan, filters, needDocs, rowidNeighbours.value_or(false));
        if (sampling)
            sampleCountSeconds += countTimer.nsecsElapsed() / 1e9;
        if (!prepared)
            return stepError(ctx, QString::fromLatin1(kEntriesError), prepared.error());
        if (prepared->empty)
            continue;

        if (sampling) {
            QElapsedTimer sampleTimer;
            sampleTimer.start();
            auto sampled = drawSampledHits(ctx, params, *prepared);
            totals.sampleSeconds += sampleTimer.nsecsElapsed() / 1e9;
            if (!sampled)
                return stepError(ctx, QString::fromLatin1(kEntriesError), sampled.error());
            if (*sampled == 0)
                continue;
        }

        const QStringList &components = prepared->components;
        QStringList selects{QStringLiteral("R0.doc_id"), QStringLiteral("R0.id"),
                            QStringLiteral("R0.doc_token_id"), QString::number(size)};
        for (const QString &column : {params.sort_1, params.sort_2, params.sort_3}) {
            // Hit positions are joined already; other slots are looked up.
            const auto offset = slotOffset(column);
            const bool joined =
                offset &&
                (*offset == 0 || (*offset > 0 && *offset < size && components.at(*offset) != "+"));
            selects << (offset && !joined ? slotKeyExpression(column, *offset, caseSensitive)
                                          : sortKeyExpression(column, caseSensitive));
        }
        const PlanSql &q = prepared->sql;
        const QString select =
            QStringLiteral("SELECT ") + selects.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM ") + q.coreFrom +
            (q.extraJoins.isEmpty() ? QString() : QLatin1Char(' ') + q.extraJoins) + q.whereText();
        emitQueryPlan(ctx, QStringLiteral("kwic_step1"), select, q.binds);
        QElapsedTimer timer;
        timer.start();
        Status s =
            execSql(ctx.db,
                    QStringLiteral("INSERT INTO %1 (%2) ")
                            .arg(QString::fromLatin1(kKwicStage), get_col_names().join(',')) +
                        select,
                    q.binds);
        if (!s)
            return stepError(ctx, QString::fromLatin1(kEntriesError), s.error());
        totals.rows += ctx.db.changes();
        totals.selectSeconds += timer.nsecsElapsed() / 1e9;
    }

    execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(kDrivingRows));
    ctx.time(QStringLiteral("Time taken (kwic select loop):"), totals.selectSeconds);
    if (sampling) {
        execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS temp.tmp_kwic_sample"));
        ctx.time(QStringLiteral("Time taken (kwic sample id query):"), sampleCountSeconds);
        ctx.time(QStringLiteral("Time taken (kwic sample id selection):"), totals.sampleSeconds);
    }
    ctx.status(QStringLiteral("Inserted %1 KWIC rows").arg(totals.rows));
    ctx.hitCount(totals.rows);
    return Status::success();
}

} // namespace kwic
} // namespace lexmera
