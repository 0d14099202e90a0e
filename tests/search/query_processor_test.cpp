#include "search/query_processor.h"

#include "query_compiler_test_corpus.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"

#include <gtest/gtest.h>

using namespace lexmera;
using lexmera::testing::TestCorpus;

namespace {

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
    auto plans = get_main_query_plans(wordsQuery("the + dog"), true);
    ASSERT_TRUE(plans.ok());
    ASSERT_EQ(plans->size(), 1);
    const QueryPlan &plan = plans->first();
    EXPECT_EQ(plan.query_components, QStringList({"the", "+", "dog"}));
    EXPECT_EQ("FROM corpus AS R0 " + plan_position_joins(plan, LastWildcard::NeedsToken).join(' ') +
                  " WHERE " + plan.sql_where_elements.join(" AND "),
              "FROM corpus AS R0 INNER JOIN corpus AS R2 ON R2.doc_lex_token_id = "
              "R0.doc_lex_token_id + 2 AND R2.doc_id = R0.doc_id INNER JOIN lexicon AS LEX0 ON "
              "LEX0.type_id = R0.type_id INNER JOIN lexicon AS LEX2 ON LEX2.type_id = R2.type_id "
              "WHERE LEX0.type_lc = ? AND LEX2.type_lc = ?");
    EXPECT_EQ(plan.sql_bind_values, QStringList({"the", "dog"}));

    EXPECT_EQ(build_relative_lex_corpus_join("C1", -2, "R0", true),
              "INNER JOIN corpus AS C1 ON C1.doc_lex_token_id = R0.doc_lex_token_id - 2 AND "
              "C1.doc_id = R0.doc_id AND C1.type != ''");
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
    for (const auto &c : positions) {
        EXPECT_EQ(plan_corpus_positions(c.components, LastWildcard::NeedsToken), c.needsToken);
        EXPECT_EQ(plan_corpus_positions(c.components, LastWildcard::JoinsNothing), c.joinsNothing);
    }
}

TEST(QueryProcessor, LengthsAndComponents)
{
    struct Case
    {
        const char *query;
        QVector<int> lengths;
    };
    const Case cases[] = {
        {"the * dog", {3}}, {"the *", {2}}, {"a|b c", {1, 2}}, {"[a b,c] dog||x", {2, 1}}};
    for (const Case &c : cases) {
        EXPECT_EQ(QueryProcessorASTProcessor(wordsQuery(c.query)).get_query_lengths(), c.lengths)
            << c.query;
        EXPECT_EQ(QueryProcessor(wordsQuery(c.query)).get_query_lengths(), c.lengths) << c.query;
    }
    QueryProcessorASTProcessor facade(wordsQuery("the * dog|x"));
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
        auto withTree = get_main_query_plans(wordsQuery(query), true, ast.reporter());
        auto withoutTree = get_main_query_plans(wordsQuery(query), false, legacy.reporter());
        ASSERT_TRUE(withTree.ok() && withoutTree.ok()) << query;
        const QStringList hits = corpus.hits(*withTree);
        EXPECT_FALSE(hits.isEmpty()) << query;
        EXPECT_EQ(corpus.hits(*withoutTree), hits) << query;
        EXPECT_TRUE(ast.statuses.isEmpty()) << query;
    }
    Reports legacy;
    auto plans = get_main_query_plans(wordsQuery("x\\|y"), false, legacy.reporter());
    EXPECT_EQ(corpus.hits(*plans), QStringList({"1:x|y"}));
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
        auto plans = get_main_query_plans(wordsQuery(c.query), true, kwic.reporter(), false);
        ASSERT_FALSE(plans.ok()) << c.query;
        EXPECT_EQ(plans.error().message, c.message);
        EXPECT_EQ(kwic.statuses,
                  QStringList({"AST parse/compile failed. Falling back to legacy.",
                               "AST generate_query_where_terms_and_bind_values failed. Falling "
                               "back to legacy."}));
        EXPECT_TRUE(kwic.warnings.isEmpty());

        Reports other;
        get_main_query_plans(wordsQuery(c.query), true, other.reporter(), true);
        ASSERT_EQ(other.warnings.size(), 1);
        EXPECT_TRUE(other.warnings[0].startsWith(
            "AST parse/compile fallback activated. Using legacy QueryProcessor.\n"));
    }
    Reports empty;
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
    EXPECT_EQ(reports.statuses.size(), 2);
    EXPECT_TRUE(facade.generate_query_where_terms_and_bind_values("  ")->conditions.isEmpty());

    // A throwing callback neither stops the operation nor escapes it.
    QueryProcessorASTProcessor throwing(wordsQuery("x"));
    throwing.set_fallback_reporter([](const QString &) { throw 1; }, {});
    EXPECT_EQ(throwing.generate_query_where_terms_and_bind_values("a|b")->conditions,
              QStringList({"LEX0.type_lc = ?"}));
}

TEST(QueryProcessor, ContextConditionText)
{
    QueryProcessorASTProcessor orForm(contextQuery("king|queen", 5, 5, true));
    auto where = orForm.create_sql_context_where_elements();
    ASSERT_TRUE(where.ok());
    EXPECT_EQ(where->conditions.join(" AND "),
              "((CLEX0.type_lc = ?) OR (CLEX0.type_lc = ?)) AND (CC0.doc_id = R0.doc_id) AND "
              "(CC0.id BETWEEN R0.id - 5 AND R0.id + 5) AND (CC0.id != R0.id)");
    EXPECT_EQ(where->bind_values, QStringList({"king", "queen"}));

    QueryProcessorASTProcessor andForm(contextQuery("king|queen", 2, 3, false, true));
    auto condition = andForm.create_sql_context_where_and_bind_values();
    ASSERT_TRUE(condition.ok());
    EXPECT_EQ(condition->sql,
              "NOT EXISTS (SELECT 1 FROM lexicon AS CLEX0 INNER JOIN corpus AS CC0 ON "
              "CLEX0.type_id = CC0.type_id INNER JOIN lexicon AS CLEX1 ON 1=1 INNER JOIN corpus "
              "AS CC1 ON CLEX1.type_id = CC1.type_id WHERE (CLEX0.type_lc = ?) AND (CC0.id "
              "BETWEEN R0.id - 2 AND R0.id + 3) AND (CC0.doc_id = R0.doc_id) AND (CC0.id != "
              "R0.id) AND (CLEX1.type_lc = ?) AND (CC1.id BETWEEN R0.id - 2 AND R0.id + 3) AND "
              "(CC1.doc_id = R0.doc_id) AND (CC1.id != R0.id))");
    EXPECT_EQ(QueryProcessor(contextQuery("king|queen", 2, 3, false, true))
                  .create_sql_context_where_and_bind_values()
                  ->sql,
              condition->sql);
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
        EXPECT_EQ(corpus.hits(*plans, {}, &*condition), c.expected) << c.query << " / " << c.terms;
    }
}

TEST(QueryProcessor, MalformedContextQueriesFail)
{
    for (const char *terms : {"big dog", "", " | "}) {
        Reports reports;
        QueryProcessorASTProcessor facade(contextQuery(terms, 5, 5, true));
        facade.set_fallback_reporter(reports.reporter().status, reports.reporter().warning);
        auto condition = facade.build_context_filter_fragment();
        ASSERT_FALSE(condition.ok()) << terms;
        EXPECT_EQ(condition.error().message,
                  "Context queries currently support single-token alternatives only. Use: "
                  "a|b|c (OR) or a*b*c (AND), where each item is one token.");
        EXPECT_EQ(reports.statuses,
                  QStringList({"AST create_sql_context_where_and_bind_values failed. Falling "
                               "back to legacy.",
                               "AST build_context_filter_fragment failed. Falling back to "
                               "legacy."}));
        EXPECT_TRUE(reports.warnings.isEmpty());
    }
    EXPECT_TRUE(QueryProcessorASTProcessor(contextQuery("big|dog", 5, 5, true))
                    .create_sql_context_where_and_bind_values()
                    .ok());
}
