/*
 * Checks the text form of SQL search terms and the search switch rules. Each term is formatted as
 * a JSON array of three strings, and lists of terms are joined with bars into one text. That text
 * is parsed back and turned into META join and condition fragments. A parse that meets any bad
 * piece reports a fault and a detail and keeps no terms. The last test checks how
 * applySearchSwitches sets the main query's mode flags and text, and empties the context and SQL
 * queries, across five switch combinations.
 */
#include "search/params.h"
#include "search/sql_term.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace lexmera;

TEST(SqlTerm, RoundTripKeepsBarsAndQuotes)
{
    // The second condition holds single and double quotes, a backslash, a bar inside a string
    // literal and SQL's || operator. The third holds non-ASCII text, including a character outside
    // the Basic Multilingual Plane. The round trip must keep all of them unchanged.
    const QVector<SqlSearchTerm> terms = {
        {"docs", "doc_id = 8", "doc_id"},
        {"doc_metadata", "genre = 'news|sport' OR title || 'x' = \"a\\b\"", "doc_id"},
        {"doc_metadata", "author = 'Müller 𝔸'", "doc_id"},
    };
    QStringList written;
    for (const SqlSearchTerm &t : terms)
        written << formatSqlSearchTerm(t);
    EXPECT_EQ(written[0], "[\"docs\", \"doc_id = 8\", \"doc_id\"]");
    // The pattern finds a bar after anything but a backslash, so a formatted term may hold bars
    // only in escaped form. That lets the joining bar split terms without cutting into
    // 'news|sport' or ||.
    EXPECT_FALSE(written[1].contains(QRegularExpression("[^\\\\]\\|")));

    const SqlTermList read = parseSqlSearchTerms(joinSqlSearchTerms({}, written));
    ASSERT_TRUE(read.ok()) << read.detail.toStdString();
    ASSERT_EQ(read.terms.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.terms[i].table, terms[i].table);
        EXPECT_EQ(read.terms[i].condition, terms[i].condition);
        EXPECT_EQ(read.terms[i].join_column, terms[i].join_column);
    }
}

TEST(SqlTerm, TypedTermsComeFirstAndBuildMetaJoins)
{
    // The first list has blank entries and padded text. The expected fragments show blanks
    // dropped, padding ignored and the first list's term numbered META0, ahead of the second
    // list's.
    const QString text = joinSqlSearchTerms({"  [\"docs\", \"doc_id = 8\", \"doc_id\"] ", "", "  "},
                                            {"[\"docs\", \"doc_id > 3\", \"doc_id\"]"});
    const SqlTermList read = parseSqlSearchTerms(text);
    ASSERT_TRUE(read.ok());
    // Term i becomes alias METAi, joined with ON 1=1. Its condition is prefixed with that alias,
    // and a second condition ties METAi's join column to the base alias. The base alias is R0
    // unless a base name is given, as the last check shows.
    const SqlTermFragments f = buildSqlTermFragments(read.terms);
    EXPECT_EQ(f.joins,
              QStringList({"INNER JOIN docs AS META0 ON 1=1", "INNER JOIN docs AS META1 ON 1=1"}));
    EXPECT_EQ(f.conditions, QStringList({"META0.doc_id = 8", "META0.doc_id = R0.doc_id",
                                         "META1.doc_id > 3", "META1.doc_id = R0.doc_id"}));
    EXPECT_EQ(f.fromElements, QStringList({"docs AS META0", "docs AS META1"}));
    EXPECT_EQ(buildSqlTermFragments(read.terms, "docs").conditions[1],
              "META0.doc_id = docs.doc_id");
}

TEST(SqlTerm, AnyFaultyPieceDropsEveryTerm)
{
    const QString good = "[\"docs\", \"doc_id = 8\", \"doc_id\"]";
    struct Case
    {
        QString text;
        SqlTermFault fault;
    };
    // Each faulty piece follows a good term, and the whole list must still come back empty with a
    // detail. Empty text, an empty trailing piece, an unclosed array or two loose values give
    // InvalidJson. Valid JSON that isn't three strings, or that names a table or column that isn't
    // a plain name, gives BadShape.
    const Case cases[] = {
        {"", SqlTermFault::InvalidJson},
        {good + "|", SqlTermFault::InvalidJson},
        {good + "|[\"docs\", \"doc_id = 1\"", SqlTermFault::InvalidJson},
        {good + "|1, 2", SqlTermFault::InvalidJson},
        {good + "|[\"docs\", \"doc_id = 1\"]", SqlTermFault::BadShape},
        {good + "|\"docs\"", SqlTermFault::BadShape},
        {good + "|[\"docs\", 5, \"doc_id\"]", SqlTermFault::BadShape},
        // Names are written into SQL as they are, so only plain names pass.
        {good + "|[\"docs; DROP TABLE docs\", \"doc_id = 1\", \"doc_id\"]", SqlTermFault::BadShape},
        {good + "|[\"docs\", \"doc_id = 1\", \"doc_id OR 1\"]", SqlTermFault::BadShape},
    };
    for (const Case &c : cases) {
        const SqlTermList read = parseSqlSearchTerms(c.text);
        EXPECT_EQ(read.fault, c.fault) << c.text.toStdString();
        EXPECT_TRUE(read.terms.isEmpty()) << c.text.toStdString();
        EXPECT_FALSE(read.detail.isEmpty());
    }
}

TEST(SearchSwitches, RulesInOrder)
{
    struct Case
    {
        const char *name;
        SearchSwitches s;
        bool useContext, useSql, words, regex;
        const char *query;
    };
    // Fields: advancedSearch, termListGroup, contextGroup, sqlGroup, fullRegex, hasDocumentFilter
    const Case cases[] = {
        {"all off", {false, false, false, false, false, false}, false, false, true, false, "typed"},
        {"groups without Adv Search",
         {false, true, true, true, false, false},
         false,
         false,
         true,
         false,
         "typed"},
        {"Adv Search with groups",
         {true, true, true, true, false, false},
         true,
         true,
         true,
         false,
         "a|b c"},
        {"document filter alone",
         {false, false, false, false, false, true},
         false,
         true,
         true,
         false,
         "typed"},
        {"Full Regex beats filter and groups",
         {true, true, true, true, true, true},
         false,
         false,
         false,
         true,
         "typed"},
    };
    for (const Case &c : cases) {
        Params p;
        p.search_query = "typed";
        p.search_with_words = true;
        ContextParams context;
        context.search_query = "king";
        SQLParams sql;
        sql.search_query = "[\"docs\", \"doc_id = 1\", \"doc_id\"]";
        // With advancedSearch and the groups on, the entries are trimmed and bar-joined into "a|b
        // c". A document filter alone turns the SQL search on. fullRegex keeps the typed query,
        // turns words off and regex on, and drops both extra searches.
        applySearchSwitches(c.s, {" a ", "b c "}, p, &context, &sql);
        EXPECT_EQ(p.use_context, c.useContext) << c.name;
        EXPECT_EQ(p.use_sql, c.useSql) << c.name;
        EXPECT_EQ(p.search_with_words, c.words) << c.name;
        EXPECT_EQ(p.search_with_regex, c.regex) << c.name;
        EXPECT_EQ(p.search_query.toStdString(), c.query) << c.name;
        EXPECT_EQ(context.search_query.isEmpty(), c.s.fullRegex) << c.name;
        EXPECT_EQ(sql.search_query.isEmpty(), c.s.fullRegex) << c.name;
    }
}
