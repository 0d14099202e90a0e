#include "search/query_compiler_ast.h"

#include "query_compiler_test_corpus.h"
#include "search/query_parser_ast.h"
#include "search/query_planner.h"

#include <gtest/gtest.h>

using namespace lexmera;
using lexmera::testing::TestCorpus;

namespace {

CompiledTerm compileOne(const QString &component, MatchOptions options, int position = 0)
{
    auto term = QueryParserAST()._parse_component(component);
    EXPECT_TRUE(term.ok()) << component.toStdString();
    return QueryCompilerAST(options).compile_term(*term, position);
}

QStringList run(TestCorpus &corpus, const QString &query, MatchOptions options)
{
    Params params;
    params.search_query = query;
    params.search_with_words = options.search_with_words;
    params.search_with_case = options.search_with_case;
    params.search_with_regex = options.search_with_regex;
    corpus.setCase(options.search_with_case);
    auto plans = get_main_query_plans(params, true);
    EXPECT_TRUE(plans.ok()) << query.toStdString() << ": " << plans.error().text().toStdString();
    return plans ? corpus.hits(*plans) : QStringList{};
}

const MatchOptions kWords{true, false, false};
const MatchOptions kWordsCase{true, true, false};
const MatchOptions kNoWords{false, false, false};
const MatchOptions kRegex{false, false, true};
const MatchOptions kRegexCase{false, true, true};

} // namespace

// The written SQL shape of each value kind: the choice of =, LIKE and REGEXP,
// the wildcard translation and the escapes, one "?" per condition.
TEST(QueryCompiler, ValueConditionsAndBindValues)
{
    struct Case
    {
        const char *value;
        MatchOptions options;
        QStringList conditions;
        QStringList binds;
    };
    const QString like = "(LEX0.type_lc LIKE ? ESCAPE '\\' AND length(LEX0.type_lc) >= %1)";
    const Case cases[] = {
        {"walk*", kWords, {like.arg(4)}, {"walk%"}},
        {"walk+", kWords, {like.arg(5)}, {"walk%"}},
        {"?alk", kWords, {like.arg(4)}, {"_alk"}},
        {"50%*", kWords, {like.arg(3)}, {"50\\%%"}},
        {"a\\*b*", kWords, {like.arg(3)}, {"a*b%"}},
        {"*", kWords, {like.arg(0)}, {"%"}},
        {"x_y*",
         kWords,
         {"LEX0.type_lc = ?", "(LEX0.pos LIKE ? ESCAPE '\\' AND length(LEX0.pos) >= 1)"},
         {"x", "y%"}},
        {"wa[l,r]k", kWords, {"LEX0.type_lc REGEXP ?"}, {"^wa((l)|(r))k$"}},
        {"a\\?b", kWords, {"LEX0.type_lc REGEXP ?"}, {"^a\\?b$"}},
        {"#1", kWords, {"LEX0.type_lc REGEXP ?"}, {"^\\#1$"}},
        {"e.g.", kWords, {"LEX0.type_lc = ?"}, {"e.g."}},
        {"The", kWords, {"LEX0.type_lc = ?"}, {"the"}},
        // Case off lower-cases with the corpus's own mapping, LIKE included.
        {"ÜBER*", kWords, {like.arg(4)}, {"über%"}},
        {"The", kWordsCase, {"LEX0.type = ?"}, {"The"}},
        {"walk*", kNoWords, {"LEX0.type_lc REGEXP ?"}, {"walk.*"}},
        {"e.g.", kNoWords, {"LEX0.type_lc REGEXP ?"}, {"e\\.g\\."}},
        {"a b(", kNoWords, {"LEX0.type_lc REGEXP ?"}, {"a\\ b\\("}},
        {"colou?r", kRegex, {"LEX0.type_lc REGEXP ?"}, {"colou?r"}},
        {"the_NN", kWords, {"LEX0.type_lc = ?", "LEX0.pos REGEXP ?"}, {"the", "^NN$"}},
        {"the_NN", kWordsCase, {"LEX0.type = ?", "LEX0.pos = ?"}, {"the", "NN"}},
        {"went_VVD_go",
         kWordsCase,
         {"LEX0.type = ?", "LEX0.pos = ?", "LEX0.headword = ?"},
         {"went", "VVD", "go"}},
        {"{be}", kWords, {"LEX0.headword REGEXP ?"}, {"^be$"}},
        {"the_[ 1\\_0%]",
         kWords,
         {"LEX0.type_lc = ?", "R0.type_ws LIKE ? ESCAPE '\\'"},
         {"the", " 1\\_0\\%%"}},
        {"+", kWords, {}, {}},
    };
    for (const Case &c : cases) {
        const CompiledTerm term = compileOne(QString::fromUtf8(c.value), c.options);
        EXPECT_EQ(term.conditions, c.conditions) << c.value;
        EXPECT_EQ(term.bind_values, c.binds) << c.value;
        for (const QString &condition : term.conditions)
            EXPECT_EQ(condition.count('?'), 1) << c.value;
    }
}

TEST(QueryCompiler, AlternativesUsePositionAliases)
{
    auto ast = QueryParserAST().parse("the + dog_NN|x");
    ASSERT_TRUE(ast.ok());
    const auto compiled = QueryCompilerAST(kWords).compile(*ast, "CLEX", "CC");
    ASSERT_EQ(compiled.size(), 2);
    EXPECT_EQ(compiled[0].raw, "the + dog_NN");
    EXPECT_EQ(compiled[0].query_length, 3);
    EXPECT_EQ(compiled[0].sql_where_terms,
              QStringList({"CLEX0.type_lc = ?", "CLEX2.type_lc = ?", "CLEX2.pos REGEXP ?"}));
    EXPECT_EQ(compiled[0].sql_bind_values, QStringList({"the", "dog", "^NN$"}));
    EXPECT_EQ(compiled[1].query_length, 1);
}

// Real queries against a small corpus: each row would fail if a wildcard,
// an escape or the Case handling were written wrongly.
TEST(QueryCompiler, QueriesFindTheRightTokens)
{
    TestCorpus corpus(lexmera::testing::sampleDocuments());
    struct Case
    {
        const char *query;
        MatchOptions options;
        QStringList expected;
    };
    const Case cases[] = {
        {"dog", kWords, {"0:dog", "0:dog"}},
        {"the dog", kWords, {"0:The dog"}},
        {"dog*", kWords, {"0:dog", "0:dog", "1:dogs"}},
        {"dog+", kWords, {"1:dogs"}},
        {"wa?k*", kWords, {"0:walked", "0:walks", "1:walk", "1:wark"}},
        {"wa[l,r]k", kWords, {"1:wark", "1:walk"}},
        {"50%*", kWords, {"1:50%"}}, // an unescaped % would find 500 too
        {"a\\*b*", kWords, {"1:a*b"}},
        {"#1", kWords, {"1:#1"}},
        {"e.g.", kWords, {"1:e.g."}},
        {"the", kWordsCase, {"0:the", "1:the", "2:the"}},
        {"The", kWordsCase, {"0:The"}},
        {"alk", kNoWords, {"0:walked", "0:walks", "1:walk"}},
        {"^wa.k$", kRegex, {"1:walk", "1:wark"}},
        {"^\\p{Lu}", kRegexCase, {"0:The", "1:Über"}},
        {"^[0-9]+$", kRegex, {"1:500"}},
        {"*_NNS", kWords, {"1:dogs"}},
        {"{walk}", kWords, {"0:walked", "0:walks", "1:walk"}},
        {"+_VVD_walk", kWords, {"0:walked"}}, // "+" inside a component: one or more characters
        {"the_[ 10]", kWords, {"1:the"}},
        {"the_[ 10] dogs", kWords, {"1:the dogs"}},
        {"the + dog", kWords, {"0:the big dog"}},
        // The blank row between "the" and "black" is no token of its own.
        {"the + cat", kWords, {"2:the black cat"}},
        {"the * cat", kWords, {"2:the black cat"}},
        // A final "+" needs a token after the last word of the document.
        {"cat +", kWords, {"2:cat sat"}},
        {"sat +", kWords, {}},
        {"+ + sat", kWords, {"2:black cat sat"}},
        {"big dog|cat", kWords, {"0:big dog", "2:cat"}},
        {"Über*", kWordsCase, {"1:Über"}},
        {"[a,b]x[c,d]", kWords, {}},
    };
    for (const Case &c : cases) {
        QStringList expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(run(corpus, QString::fromUtf8(c.query), c.options), expected) << c.query;
    }
    // Only the last row's pattern is one that the engine rejects, and it is
    // warned once, as the search pattern the user typed with Regex off.
    ASSERT_EQ(corpus.warnings.size(), 1);
    EXPECT_TRUE(corpus.warnings[0].startsWith("Invalid search pattern. Please check your query."));
}

// SQLite's LIKE folds only ASCII letters; with Case off the pattern against
// type_lc is lower-cased by the corpus's own mapping, so capitals outside
// ASCII still find their lower-case forms.
TEST(QueryCompiler, CaseOffFindsNonAsciiCapitals)
{
    TestCorpus corpus(lexmera::testing::sampleDocuments());
    EXPECT_EQ(run(corpus, "Über*", kWords), QStringList({"1:Über", "1:über"}));
    EXPECT_EQ(run(corpus, "ÜBER", kWords), QStringList({"1:Über", "1:über"}));
    EXPECT_EQ(run(corpus, "üb?r", kWords), QStringList({"1:Über", "1:über"}));
    // Headwords have no lower-cased column: REGEXP folds their case.
    EXPECT_EQ(run(corpus, "{ÜB*}", kWords), QStringList({"1:Über", "1:über"}));
    EXPECT_EQ(run(corpus, "{ÜB*}", kWordsCase), QStringList());
}
