/*
 * Checks the query planner and processor in four ways. It compares the SQL join and WHERE text
 * built for multi-token queries. It asks SQLite's EXPLAIN QUERY PLAN, on an indexed test corpus,
 * that no position join walks a whole document. It checks that the tree-based path and the older
 * path return the same hits, and how falling back between them is reported through status and
 * warning callbacks. It also checks the text and the effect of context-window conditions. Reports
 * gathers those callbacks, and wordsQuery and contextQuery build the parameter sets that every
 * test passes in.
 */
#include "search/query_processor.h"

#include "corpus/tables/corpus_index_state.h"
#include "query_compiler_test_corpus.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lexmera;
using lexmera::testing::TestCorpus;

namespace {

// Gathers what the processor reports. reporter() hands out two callbacks that append to statuses
// and warnings, and because they capture this, a Reports must outlive any call made through them.
struct Reports
{
    QStringList statuses;
    QStringList warnings;

    FallbackReporter reporter()
    {
        return {[this](const QString &s) { statuses << s; },
                [this](const QString &w) { warnings << w; }};
    }
};

Params wordsQuery(const QString &query)
{
    Params params;
    params.search_query = query;
    params.search_with_words = true;
    return params;
}

// left and right give the window on either side of a hit. orForm chooses the OR form, where any
// term is enough, over the AND form, where each term must occur. notInContext inverts the filter.
ContextParams contextQuery(const QString &terms, int left, int right, bool orForm,
                           bool notInContext = false)
{
    ContextParams params;
    params.search_query = terms;
    params.search_with_words = true;
    params.span_left = left;
    params.span_right = right;
    params.or_condition = orForm;
    params.not_in_context = notInContext;
    return params;
}

} // namespace

TEST(QueryPlanner, JoinsOfAMultiTokenQuery)
{
    // The second argument selects the tree-based path; passing false takes the older path.
    auto plans = get_main_query_plans(wordsQuery("the + dog"), true);
    ASSERT_TRUE(plans.ok());
    ASSERT_EQ(plans->size(), 1);
    const QueryPlan &plan = plans->first();
    EXPECT_EQ(plan.query_components, QStringList({"the", "+", "dog"}));
    // The "+" at position 1 gets no corpus row: only R0 and R2 are joined, at offset 2, and only
    // those two words get a lexicon join and a bind value. The join names each row from the other
    // side: R2 = R0 + 2, and R0 = R2 - 2.
    EXPECT_EQ("FROM corpus AS R0 " + plan_position_joins(plan, LastWildcard::NeedsToken).join(' ') +
                  " WHERE " + plan.sql_where_elements.join(" AND "),
              "FROM corpus AS R0 INNER JOIN corpus AS R2 ON R2.doc_lex_token_id = "
              "R0.doc_lex_token_id + 2 AND R2.doc_id = R0.doc_id AND R0.doc_lex_token_id = "
              "R2.doc_lex_token_id - 2 INNER JOIN lexicon AS LEX0 ON LEX0.type_id = R0.type_id "
              "INNER JOIN lexicon AS LEX2 ON LEX2.type_id = R2.type_id WHERE LEX0.type_lc = ? "
              "AND LEX2.type_lc = ?");
    EXPECT_EQ(plan.sql_bind_values, QStringList({"the", "dog"}));

    // Offset -2 puts C1 two tokens before R0, and the last argument adds the check that C1's type
    // is not empty.
    EXPECT_EQ(build_relative_lex_corpus_join("C1", -2, "R0", true),
              "INNER JOIN corpus AS C1 ON C1.doc_lex_token_id = R0.doc_lex_token_id - 2 AND "
              "C1.doc_id = R0.doc_id AND R0.doc_lex_token_id = C1.doc_lex_token_id + 2 AND "
              "C1.type != ''");
    // CorpusRows positions by the id column rather than doc_lex_token_id, with the same two-sided
    // condition, here at offset 3.
    EXPECT_EQ(position_join_condition("R3", 3, "R0", PositionRows::CorpusRows),
              "R3.id = R0.id + 3 AND R3.doc_id = R0.doc_id AND R0.id = R3.id - 3");
    // The repeated position 2 yields one join, and the joins come out in ascending position order.
    EXPECT_EQ(build_lexicon_joins({2, 0, 2}),
              QStringList({"INNER JOIN lexicon AS LEX0 ON LEX0.type_id = R0.type_id",
                           "INNER JOIN lexicon AS LEX2 ON LEX2.type_id = R2.type_id"}));
    EXPECT_EQ(plan_sequential_query({"+", "a", "+"}).non_wildcard_positions, QVector<int>({1}));

    // A last "+" gets a row of its own only where it needs a token; one
    // between two positions never does.
    const struct
    {
        QStringList components;
        QVector<int> needsToken, joinsNothing;
    } positions[] = {
        {{"a", "+"}, {0, 1}, {0}},
        {{"a", "+", "+"}, {0, 2}, {0}},
        {{"+", "a", "+", "b"}, {1, 3}, {1, 3}},
        {{"+"}, {}, {}},
    };
    // NeedsToken gives a last "+" its own row, as position 1 of {"a","+"} and position 2 of
    // {"a","+","+"} show, while the "+" before it gets none. JoinsNothing keeps only the real
    // words. A query of a lone "+" yields no positions in either mode.
    for (const auto &c : positions) {
        EXPECT_EQ(plan_corpus_positions(c.components, LastWildcard::NeedsToken), c.needsToken);
        EXPECT_EQ(plan_corpus_positions(c.components, LastWildcard::JoinsNothing), c.joinsNothing);
    }
}

namespace {

// What EXPLAIN QUERY PLAN says of each step of SQL.
QStringList planSteps(SqliteDb &db, const QString &sql, const QVariantList &binds = {})
{
    // If prepare fails, the test is already marked failed and an empty list comes back. Otherwise
    // every row's column 3, the detail text of one plan step, is collected in order.
    QStringList steps;
    auto stmt = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    EXPECT_TRUE(stmt.ok()) << sql.toStdString();
    if (!stmt)
        return steps;
    stmt->bindAll(binds);
    while (stmt->step() == Statement::Step::Row)
        steps << stmt->text(3);
    return steps;
}

// The steps of STEPS that reach a corpus row (an alias R0, R1, ...) other
// than by one index search for that very row: a scan of the table, or a
// search of a whole document by its doc_id alone.
QStringList documentWalks(const QStringList &steps)
{
    // corpusStep picks out steps on the aliases R0, R1 and so on. oneRow accepts the ways a single
    // row is reached: doc_id together with a position, id, type_id (how the driving row is read)
    // or rowid. A step such as "SEARCH R0 ... (doc_id=?)" matches only the first pattern, so it
    // counts as a walk.
    static const QRegularExpression corpusStep(QStringLiteral("^(SCAN|SEARCH) R\\d+\\b"));
    static const QRegularExpression oneRow(
        QStringLiteral("\\((doc_id=\\? AND (doc_lex_token_id|id)=\\?|id=\\?.*|type_id=\\?.*|"
                       "rowid=\\?)\\)$"));
    QStringList walks;
    for (const QString &step : steps) {
        if (corpusStep.match(step).hasMatch() && !oneRow.match(step).hasMatch())
            walks << step;
    }
    return walks;
}

// A corpus with its indexes and the statistics the indexer writes, so that
// SQLite plans its statements as it does on a corpus a user built.
void indexLikeABuiltCorpus(SqliteDb &db)
{
    // Creates every index that raw_required_indexes lists, then writes the statistics. An ASSERT
    // in a void function returns at the first failure.
    for (const RequiredIndex &index : raw_required_indexes())
        ASSERT_TRUE(db.exec(index.sql).ok()) << index.name.toStdString();
    ASSERT_TRUE(write_corpus_statistics(db).ok());
}

} // namespace

// Each position join names its row on either side, so that SQLite finds the
// other row by one index search whichever it reads first: a term whose first
// word is "+" or a wildcard is read from a later word and reaches its first
// row from there. Written one way round only, the first row would be found
// by walking its whole document, once per hit.
TEST(QueryPlanner, PositionJoinsAreLookedUpFromEitherSide)
{
    TestCorpus corpus(lexmera::testing::sampleDocuments());
    indexLikeABuiltCorpus(corpus.db);

    // Covers both row kinds, with offsets forward and back, since the join text differs for each.
    for (const PositionRows rows : {PositionRows::Tokens, PositionRows::CorpusRows}) {
        const char *kind = rows == PositionRows::Tokens ? "tokens" : "corpus rows";
        for (const int offset : {1, 3, -2}) {
            SCOPED_TRACE(::testing::Message() << kind << ", offset " << offset);
            const QString on = position_join_condition("R1", offset, "R0", rows);
            // CROSS JOIN fixes the order: the left row is read first, by its type.
            for (const auto &[first, second] : {std::pair{"R0", "R1"}, std::pair{"R1", "R0"}}) {
                // %1 is the row read first. Its type_id filter, bound to 0, makes it the driving
                // side of the CROSS JOIN.
                const QString sql =
                    QStringLiteral("SELECT R0.id, R1.id FROM corpus AS %1 CROSS JOIN corpus AS "
                                   "%2 ON %3 WHERE %1.type_id = ?")
                        .arg(first, second, on);
                const QStringList steps = planSteps(corpus.db, sql, {0});
                EXPECT_TRUE(documentWalks(steps).isEmpty()) << steps.join('\n').toStdString();
            }
        }
    }

    // The statements of the tools that read hits from these joins, for terms
    // whose first word is any token or a wildcard before a frequent word.
    const char *terms[] = {"+ the",     "*ow the", "h*w the",  "?ow the",
                           "* the dog", "+ + dog", "the + dog"};
    // Every plan of every term is checked under all four pairs of row kind and last-wildcard mode.
    for (const char *term : terms) {
        auto plans = get_main_query_plans(wordsQuery(term), true);
        ASSERT_TRUE(plans.ok()) << term;
        for (const QueryPlan &plan : *plans) {
            for (const PositionRows rows : {PositionRows::Tokens, PositionRows::CorpusRows}) {
                for (const LastWildcard last :
                     {LastWildcard::JoinsNothing, LastWildcard::NeedsToken}) {
                    SCOPED_TRACE(::testing::Message()
                                 << term << " as " << plan.query_components.join(' ').toStdString()
                                 << (rows == PositionRows::Tokens ? ", tokens" : ", corpus rows"));
                    QVariantList binds;
                    for (const QString &v : plan.sql_bind_values)
                        binds << v;
                    // The extra "R0.type != ''" condition is added to the plan's own WHERE
                    // elements.
                    const QString sql =
                        QStringLiteral("SELECT R0.id FROM corpus AS R0 %1 WHERE %2")
                            .arg(plan_position_joins(plan, last, rows).join(' '),
                                 and_joined_conditions(plan.sql_where_elements +
                                                       QStringList{"R0.type != ''"}));
                    const QStringList steps = planSteps(corpus.db, sql, binds);
                    EXPECT_TRUE(documentWalks(steps).isEmpty()) << steps.join('\n').toStdString();
                }
            }
        }
    }
}

TEST(QueryProcessor, LengthsAndComponents)
{
    struct Case
    {
        const char *query;
        QVector<int> lengths;
    };
    // A length is counted per typed alternative, with a free star counted as a word: "the * dog"
    // gives 3, the length of its "+" form. "[a b,c]" is one component, and the empty alternative
    // of "||" is dropped, so the last case gives {2, 1}.
    const Case cases[] = {
        {"the * dog", {3}}, {"the *", {2}}, {"a|b c", {1, 2}}, {"[a b,c] dog||x", {2, 1}}};
    for (const Case &c : cases) {
        // The tree-based facade and the older QueryProcessor must agree on every case.
        EXPECT_EQ(QueryProcessorASTProcessor(wordsQuery(c.query)).get_query_lengths(), c.lengths)
            << c.query;
        EXPECT_EQ(QueryProcessor(wordsQuery(c.query)).get_query_lengths(), c.lengths) << c.query;
    }
    QueryProcessorASTProcessor facade(wordsQuery("the * dog|x"));
    // The expansions of each alternative come in order, the star-dropped form before the "+" form,
    // then the next alternative.
    EXPECT_EQ(facade.get_query_strings(), QStringList({"the dog", "the + dog", "x"}));
    EXPECT_EQ(facade.get_query_components("a\\ b  {c}"), QStringList({"a\\ b", "{c}"}));
}

// Both paths give the same plans' hits; the older path is taken with the
// switch off, and for an alternative that holds an escaped bar.
TEST(QueryProcessor, OlderPathFindsTheSameHits)
{
    TestCorpus corpus(lexmera::testing::sampleDocuments());
    const char *queries[] = {"dog",          "the dog", "wa?k*|#1", "the * cat", "{walk}",
                             "the_[ 10]_DT", "x\\|y",   "Über*",    "+ dog",     "the_DT dogs"};
    for (const char *query : queries) {
        Reports ast, legacy;
        // Each path reports into its own Reports, so the statuses of the two paths can be checked
        // apart.
        auto withTree = get_main_query_plans(wordsQuery(query), true, ast.reporter());
        auto withoutTree = get_main_query_plans(wordsQuery(query), false, legacy.reporter());
        ASSERT_TRUE(withTree.ok() && withoutTree.ok()) << query;
        const QStringList hits = corpus.hits(*withTree);
        // A non-empty hit list keeps the equality check below from passing on two empty results.
        EXPECT_FALSE(hits.isEmpty()) << query;
        EXPECT_EQ(corpus.hits(*withoutTree), hits) << query;
        // The tree-based path reports no fallback for any of these queries.
        EXPECT_TRUE(ast.statuses.isEmpty()) << query;
    }
    Reports legacy;
    auto plans = get_main_query_plans(wordsQuery("x\\|y"), false, legacy.reporter());
    EXPECT_EQ(corpus.hits(*plans), QStringList({"1:x|y"}));
    // On the older path the escaped-bar query still finds its single hit, and it reports exactly
    // this one status and no warning.
    EXPECT_EQ(legacy.statuses, QStringList({"AST generate_query_where_terms_and_bind_values "
                                            "failed. Falling back to legacy."}));
    EXPECT_TRUE(legacy.warnings.isEmpty());
}

TEST(QueryProcessor, MalformedQueriesEndWithTheOlderMessages)
{
    struct Case
    {
        const char *query;
        const char *message;
    };
    const Case cases[] = {
        {"_NN", "Query cannot start with '_'\nIf you intended a POS search, use the explicit POS "
                "syntax\nNon-token syntax requires brackets, e.g. 'the_[ 10]'"},
        {"a_b_c_d", "Too many unescaped '_' separators in query component: 'a_b_c_d'"},
        {"dog x_[a_b]", "Malformed type_ws marker in query component: 'x_[a_b]'"},
    };
    for (const Case &c : cases) {
        // As KWIC asks: statuses only.
        Reports kwic;
        // The last argument false asks for statuses only. The error shown is the older path's
        // text, which for "_NN" differs from the parser's own message.
        auto plans = get_main_query_plans(wordsQuery(c.query), true, kwic.reporter(), false);
        ASSERT_FALSE(plans.ok()) << c.query;
        EXPECT_EQ(plans.error().message, c.message);
        // Two statuses in this order: the parse or compile failure first, then the failure of
        // building WHERE terms.
        EXPECT_EQ(kwic.statuses,
                  QStringList({"AST parse/compile failed. Falling back to legacy.",
                               "AST generate_query_where_terms_and_bind_values failed. Falling "
                               "back to legacy."}));
        EXPECT_TRUE(kwic.warnings.isEmpty());

        Reports other;
        // With the last argument true, the same failure gives exactly one warning instead, which
        // opens with the fallback notice.
        get_main_query_plans(wordsQuery(c.query), true, other.reporter(), true);
        ASSERT_EQ(other.warnings.size(), 1);
        EXPECT_TRUE(other.warnings[0].startsWith(
            "AST parse/compile fallback activated. Using legacy QueryProcessor.\n"));
    }
    Reports empty;
    // A query with nothing to search fails with the parser's message and reports no fallback
    // status.
    auto none = get_main_query_plans(wordsQuery(" | "), true, empty.reporter());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().message, "No search term has been entered.");
    EXPECT_TRUE(empty.statuses.isEmpty());
    EXPECT_FALSE(get_main_query_plans(wordsQuery(""), false).ok());
}

TEST(QueryProcessor, FallbackIsReportedOncePerOperation)
{
    Reports reports;
    QueryProcessorASTProcessor facade(wordsQuery("x"));
    facade.set_fallback_reporter(reports.reporter().status, reports.reporter().warning);
    EXPECT_FALSE(facade.generate_query_where_terms_and_bind_values("_a").ok());
    EXPECT_FALSE(facade.generate_query_where_terms_and_bind_values("_b").ok());
    EXPECT_FALSE(facade.generate_query_component_sql_values(0, "_c").ok());
    // Two failures of building WHERE terms plus one failure of building component SQL give two
    // statuses: one per operation, not one per failure.
    EXPECT_EQ(reports.statuses.size(), 2);
    // A blank query is no failure here; it gives an empty list of conditions.
    EXPECT_TRUE(facade.generate_query_where_terms_and_bind_values("  ")->conditions.isEmpty());

    // A throwing callback neither stops the operation nor escapes it.
    QueryProcessorASTProcessor throwing(wordsQuery("x"));
    // The status callback throws. The call must still return its conditions, so any exception from
    // the callback is caught inside the facade.
    throwing.set_fallback_reporter([](const QString &) { throw 1; }, {});
    EXPECT_EQ(throwing.generate_query_where_terms_and_bind_values("a|b")->conditions,
              QStringList({"LEX0.type_lc = ?"}));
}

TEST(QueryProcessor, ContextConditionText)
{
    QueryProcessorASTProcessor orForm(contextQuery("king|queen", 5, 5, true));
    auto where = orForm.create_sql_context_where_elements();
    ASSERT_TRUE(where.ok());
    // In the OR form all terms share the one alias CLEX0 in a single OR. The window is BETWEEN
    // R0.id - left AND R0.id + right, and the hit's own row is excluded.
    EXPECT_EQ(where->conditions.join(" AND "),
              "((CLEX0.type_lc = ?) OR (CLEX0.type_lc = ?)) AND (CC0.doc_id = R0.doc_id) AND "
              "(CC0.id BETWEEN R0.id - 5 AND R0.id + 5) AND (CC0.id != R0.id)");
    EXPECT_EQ(where->bind_values, QStringList({"king", "queen"}));

    QueryProcessorASTProcessor andForm(contextQuery("king|queen", 2, 3, false, true));
    auto condition = andForm.create_sql_context_where_and_bind_values();
    ASSERT_TRUE(condition.ok());
    // The AND form with notInContext becomes a NOT EXISTS subquery with one CLEX/CC pair per term.
    // Each pair carries its own window, document and not-the-hit conditions.
    EXPECT_EQ(condition->sql,
              "NOT EXISTS (SELECT 1 FROM lexicon AS CLEX0 INNER JOIN corpus AS CC0 ON "
              "CLEX0.type_id = CC0.type_id INNER JOIN lexicon AS CLEX1 ON 1=1 INNER JOIN corpus "
              "AS CC1 ON CLEX1.type_id = CC1.type_id WHERE (CLEX0.type_lc = ?) AND (CC0.id "
              "BETWEEN R0.id - 2 AND R0.id + 3) AND (CC0.doc_id = R0.doc_id) AND (CC0.id != "
              "R0.id) AND (CLEX1.type_lc = ?) AND (CC1.id BETWEEN R0.id - 2 AND R0.id + 3) AND "
              "(CC1.doc_id = R0.doc_id) AND (CC1.id != R0.id))");
    // The older QueryProcessor must produce exactly the same SQL text for the same parameters.
    EXPECT_EQ(QueryProcessor(contextQuery("king|queen", 2, 3, false, true))
                  .create_sql_context_where_and_bind_values()
                  ->sql,
              condition->sql);
    // Passing "H" writes the hit alias as H wherever R0 stood.
    auto moved = andForm.build_context_filter_fragment("H");
    ASSERT_TRUE(moved.ok());
    EXPECT_FALSE(moved->sql.contains("R0."));
    EXPECT_TRUE(moved->sql.contains("CC1.doc_id = H.doc_id"));
}

TEST(QueryProcessor, ContextSearchesFilterHits)
{
    TestCorpus corpus(lexmera::testing::sampleDocuments());
    struct Case
    {
        const char *query, *terms;
        int left, right;
        bool orForm, notInContext;
        QStringList expected;
    };
    // A 0/0 window finds nothing, because the hit's own row is excluded. A 1/0 window looks only
    // left. A "+" context term finds no hits in the plain form and every hit with notInContext.
    const Case cases[] = {
        {"dog +", "walked|walks", 1, 1, true, false, {"0:dog walked", "0:dog walks"}},
        {"dog +", "walked|walks", 0, 0, true, false, {}},
        {"dog +", "big|walks", 1, 1, false, false, {"0:dog walks"}},
        {"dog +", "big", 1, 1, true, true, {"0:dog walked"}},
        {"dog +", "the", 1, 0, true, false, {"0:dog walked"}},
        {"dog +", "the", 2, 0, true, false, {"0:dog walked", "0:dog walks"}},
        {"dog +", "wa*", 1, 1, true, false, {"0:dog walked", "0:dog walks"}},
        {"dog +", "+", 5, 5, true, false, {}},
        {"dog +", "+", 5, 5, true, true, {"0:dog walked", "0:dog walks"}},
        // The window counts corpus rows, the blank row between "the" and
        // "black" included.
        {"cat", "the", 2, 0, true, false, {}},
        {"cat", "the", 3, 0, true, false, {"2:cat"}},
    };
    for (const Case &c : cases) {
        auto plans = get_main_query_plans(wordsQuery(c.query), true);
        ASSERT_TRUE(plans.ok());
        QueryProcessorASTProcessor facade(
            contextQuery(c.terms, c.left, c.right, c.orForm, c.notInContext));
        auto condition = facade.build_context_filter_fragment();
        ASSERT_TRUE(condition.ok()) << c.terms;
        // The condition is passed by pointer into the test corpus's hit query, which filters the
        // plan's hits with it.
        EXPECT_EQ(corpus.hits(*plans, {}, &*condition), c.expected) << c.query << " / " << c.terms;
    }
}

TEST(QueryProcessor, MalformedContextQueriesFail)
{
    // A two-word term, an empty text and bars alone all fail with the same single-token message.
    for (const char *terms : {"big dog", "", " | "}) {
        Reports reports;
        QueryProcessorASTProcessor facade(contextQuery(terms, 5, 5, true));
        facade.set_fallback_reporter(reports.reporter().status, reports.reporter().warning);
        auto condition = facade.build_context_filter_fragment();
        ASSERT_FALSE(condition.ok()) << terms;
        EXPECT_EQ(condition.error().message,
                  "Context queries currently support single-token alternatives only. Use: "
                  "a|b|c (OR) or a*b*c (AND), where each item is one token.");
        // Each failure reports one status per operation, named in this order, and no warning.
        EXPECT_EQ(reports.statuses,
                  QStringList({"AST create_sql_context_where_and_bind_values failed. Falling "
                               "back to legacy.",
                               "AST build_context_filter_fragment failed. Falling back to "
                               "legacy."}));
        EXPECT_TRUE(reports.warnings.isEmpty());
    }
    // Bars between single tokens, as in "big|dog", are accepted.
    EXPECT_TRUE(QueryProcessorASTProcessor(contextQuery("big|dog", 5, 5, true))
                    .create_sql_context_where_and_bind_values()
                    .ok());
}
