/*
 * Runs SQL search terms against real corpus databases through the query processors and checks
 * which hits survive. The fixture adds a doc_metadata table to the sample corpus and builds the
 * plans for "the" once. hitsWith then feeds a term text to a QueryProcessorASTProcessor, gathers
 * its warnings and applies the fragments it builds. Further tests cover refused terms, ORs kept
 * inside parentheses, agreement between the older QueryProcessor and the facade, and the
 * confinement check itself. The last test uses a corpus built from raw files with a stored
 * document filter.
 */
#include "search/sql_term_guard.h"

#include "../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/connection.h"
#include "query_compiler_test_corpus.h"
#include "search/doc_filter_manager.h"
#include "search/query_processor.h"
#include "search/query_processor_ast.h"
#include "search/sql_term.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;
using lexmera::testing::TestCorpus;

namespace {

// The sample corpus with a metadata table whose genre values hold a "|".
class SqlTermsTest : public ::testing::Test
{
protected:
    SqlTermsTest() : corpus(lexmera::testing::sampleDocuments())
    {
        // Docs 0 and 2 get genre 'news|sport' and doc 1 gets 'fiction', so a genre filter keeps
        // the hits of docs 0 and 2. The bar in the value checks that term splitting leaves string
        // contents alone.
        EXPECT_TRUE(corpus.db
                        .exec("CREATE TABLE doc_metadata (doc_id INTEGER NOT NULL, filename TEXT "
                              "NOT NULL, genre TEXT);"
                              "INSERT INTO doc_metadata VALUES (0, 'doc0.txt', 'news|sport'),"
                              " (1, 'doc1.txt', 'fiction'), (2, 'doc2.txt', 'news|sport');")
                        .ok());
        auto query = get_main_query_plans(wordsQuery("the"), true);
        EXPECT_TRUE(query.ok());
        plans = *query;
    }

    static Params wordsQuery(const QString &text)
    {
        Params params;
        params.search_query = text;
        params.search_with_words = true;
        return params;
    }

    // The hits of "the" with the SQL search terms TEXT, through the facade.
    QStringList hitsWith(const QString &text)
    {
        QueryProcessorASTProcessor facade{SQLParams{text}};
        // Warnings go into the fixture's list, which the refusal test clears before each case.
        facade.set_fallback_reporter({}, [this](const QString &w) { warnings << w; });
        // The fragments are built against the corpus connection, whose schema decides which tables
        // and columns a term may name.
        return corpus.hits(plans, facade.build_meta_filter_fragments(corpus.db));
    }

    static QString term(const QString &table, const QString &condition, const QString &column)
    {
        return formatSqlSearchTerm({table, condition, column});
    }

    TestCorpus corpus;
    QVector<QueryPlan> plans;
    QStringList warnings;
};

// Hits are written as document number and token. These four are every match of "the" in the sample
// corpus, case ignored, and so the result when no term is in force.
const QStringList kAllThe = {"0:The", "0:the", "1:the", "2:the"};

} // namespace

TEST_F(SqlTermsTest, TermsAndDocumentFilterRestrictTheSearch)
{
    const QString filter = term("doc_metadata", "genre = 'news|sport'", "doc_id");
    EXPECT_EQ(hitsWith(filter), QStringList({"0:The", "0:the", "2:the"}));
    // Terms are combined with AND: doc_id >= 1 keeps docs 1 and 2, the filter keeps docs 0 and 2,
    // leaving doc 2.
    EXPECT_EQ(hitsWith(joinSqlSearchTerms({term("docs", "doc_id >= 1", "doc_id")}, {filter})),
              QStringList({"2:the"}));
    // Names are matched as SQLite matches them and written as the schema has them.
    EXPECT_EQ(hitsWith(term("DOCS", "doc_file_name = 'doc1.txt'", "DOC_ID")),
              QStringList({"1:the"}));
    // Empty text means no terms and, unlike parseSqlSearchTerms on empty text, raises no warning.
    EXPECT_EQ(hitsWith(""), kAllThe);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();

    // The guard writes the table and join column quoted and spelled as the schema has them, so
    // "Docs" becomes "docs". The condition comes out wrapped in parentheses, with its own names
    // prefixed but unquoted.
    const GuardedSqlTerms guarded =
        guardSqlSearchTerms(corpus.db, term("Docs", "doc_id = 8", "doc_id"), "docs", "docs");
    EXPECT_EQ(guarded.fragments.joins, QStringList({"INNER JOIN \"docs\" AS META0 ON 1=1"}));
    EXPECT_EQ(guarded.fragments.conditions,
              QStringList({"(META0.doc_id = 8)", "META0.\"doc_id\" = docs.\"doc_id\""}));
}

// A refused term is left out with a warning naming it; the search's other
// terms, the document filter's among them, stay in force, and the corpus is
// left as it was.
TEST_F(SqlTermsTest, RefusedTermsAreWarnedAndTheOthersStay)
{
    const QString filter = term("doc_metadata", "genre = 'news|sport'", "doc_id");
    // Counted first so the end of the test can show that no refused term wrote to the corpus.
    const int rows = corpus.db.scalar("SELECT count(*) FROM corpus")->toInt();
    const QStringList refused = {
        "[\"docs\", \"doc_id = 1\"",
        "[\"docs\", \"doc_id = 1\"]",
        "\"docs\"",
        term("nosuch", "doc_id = 1", "doc_id"),
        term("docs AS x ON 1=1 --", "doc_id = 1", "doc_id"),
        term("docs", "doc_id = 1", "no_such_column"),
        term("docs", "doc_id = 1", "doc_file_name"), // not a column of corpus
        term("sqlite_master", "name = 'docs'", "name"),
        term("docs", "doc_id = = 1", "doc_id"),
        term("docs", "no_such_column = 1", "doc_id"),
        term("docs", "doc_id = 1; DELETE FROM corpus", "doc_id"),
        term("docs", "doc_id = 1 --", "doc_id"),
        term("docs", "doc_id = 1 /* x", "doc_id"),
        term("docs", "doc_id = 1) OR (1=1", "doc_id"),
        term("docs", "1=1); DELETE FROM corpus; --", "doc_id"),
        term("docs", "doc_id = 1); ATTACH DATABASE 'other.db' AS other; --", "doc_id"),
        term("docs", "doc_id = 1); PRAGMA writable_schema = 1; --", "doc_id"),
        term("docs", "doc_id IN (SELECT 1 FROM pragma_table_info('docs'))", "doc_id"),
        term("docs",
             "doc_id IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
             "SELECT x FROM c)",
             "doc_id"),
    };
    // Each bad term comes before the filter term, so the filter's hits show that later terms
    // survive a refusal.
    for (const QString &bad : refused) {
        warnings.clear();
        EXPECT_EQ(hitsWith(joinSqlSearchTerms({bad}, {filter})),
                  QStringList({"0:The", "0:the", "2:the"}))
            << bad.toStdString();
        ASSERT_EQ(warnings.size(), 1) << bad.toStdString();
        EXPECT_TRUE(warnings[0].startsWith("The SQL search term " + bad.trimmed()))
            << warnings[0].toStdString();
    }
    EXPECT_EQ(corpus.db.scalar("SELECT count(*) FROM corpus")->toInt(), rows);
    // A single row means no other database was attached.
    EXPECT_EQ(corpus.db.scalar("SELECT count(*) FROM pragma_database_list")->toInt(), 1);
    // The authorizer is gone once the terms are checked.
    EXPECT_TRUE(corpus.db.exec("CREATE TABLE written_after (x)").ok());
}

// A condition with its own OR stays inside its parentheses: it cannot widen
// the other terms or the query's own conditions.
TEST_F(SqlTermsTest, HostileOrStaysConfined)
{
    // Alone, the OR matches every document. Paired with doc_id = 2 in either order, only doc 2 is
    // left, so a term's place in the list gives it no way out.
    EXPECT_EQ(hitsWith(term("docs", "doc_id = 8 OR 1=1", "doc_id")), kAllThe);
    EXPECT_EQ(hitsWith(joinSqlSearchTerms({term("docs", "doc_id = 2", "doc_id")},
                                          {term("docs", "doc_id = 8 OR 1=1", "doc_id")})),
              QStringList({"2:the"}));
    EXPECT_EQ(hitsWith(joinSqlSearchTerms({term("docs", "doc_id = 8 OR 1=1", "doc_id")},
                                          {term("docs", "doc_id = 2", "doc_id")})),
              QStringList({"2:the"}));
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(SqlTermsTest, OlderProcessorAndFacadeShareTheGuard)
{
    // The "not json" piece is refused, while the two valid terms become META0 and META1, as the
    // from-elements show.
    const SQLParams sql{joinSqlSearchTerms({"not json", term("docs", "doc_id = 0", "doc_id")},
                                           {term("docs", "doc_id < 2", "doc_id")})};
    QueryProcessorASTProcessor facade(sql);
    facade.set_fallback_reporter({}, [this](const QString &w) { warnings << w; });
    const QueryProcessor older(sql);
    // The older processor, given no reporter, must produce the same from and where elements as the
    // facade for the same text.
    EXPECT_EQ(facade.create_kwic_sql_meta_from_elements(corpus.db),
              older.create_kwic_sql_meta_from_elements(corpus.db));
    EXPECT_EQ(facade.create_kwic_sql_meta_where_elements(corpus.db),
              older.create_kwic_sql_meta_where_elements(corpus.db));
    EXPECT_EQ(older.create_kwic_sql_meta_from_elements(corpus.db),
              QStringList({"\"docs\" AS META0", "\"docs\" AS META1"}));
    facade.build_meta_filter_fragments(corpus.db);
    // Each refused term is warned once per facade.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("not json"));
}

TEST(SqlConditionConfinement, QuotesCommentsAndParentheses)
{
    struct Case
    {
        const char *condition;
        bool confined;
    };
    // Parentheses inside single-quoted strings, double-quoted or bracketed names and closed
    // comments don't count, and doubled quotes stay inside their string. A line comment must end
    // in a newline, or it would swallow whatever follows the condition. A semicolon is refused.
    const Case cases[] = {
        {"genre = 'a) OR (1=1'", true}, {"\"odd)name\" = 1", true},  {"[odd)name] = 1", true},
        {"genre = 'it''s'", true},      {"x IN (1, (2))", true},     {"x = 1 -- note\n", true},
        {"x = 1 /* note */", true},     {"x = 1) OR (1 = 1", false}, {"x = (1", false},
        {"genre = 'open", false},       {"x = 1 -- note", false},    {"x = 1; SELECT 2", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sqlConditionIsConfined(c.condition), c.confined) << c.condition;
}

// A corpus built by the raw-files creator, searched as a worker does, with a
// document filter from the filter store travelling as SQL search terms next
// to the typed ones.
TEST(SqlTermsOnCreatedCorpus, DocumentFilterAndTypedTerms)
{
    QTemporaryDir dir;
    auto write = [&dir](const QString &name, const QByteArray &content) {
        return writeTestFile(dir.filePath(name), content);
    };
    CorpusCreatorParams params;
    params.db_name = "c.db";
    params.save_to_path = dir.path();
    params.info = CorpusInfoRecord{{"full_name", "c"},          {"short_name", "c"},
                                   {"encoding", "utf_8_sig"},   {"token_definition", "[\\p{L}]+"},
                                   {"ignore_header", "False"},  {"ignore_items", "False"},
                                   {"number_replace", "False"}, {"format", "raw_files"},
                                   {"indexer_type", "type"},    {"indexer", "simple_word_indexer"},
                                   {"supports_full_regex", 0},  {"available_in_repo", false}};
    params.corpus_files =
        QStringList{write("a.txt", "The dog walked, the big dog walks."),
                    write("b.txt", QString("Über über uber; the 10 dogs.").toUtf8()),
                    write("c.txt", "The black cat sat.")};
    // Documents are numbered in file order, so the genre filter keeps docs 0 (a.txt) and 2
    // (c.txt).
    params.metadata_files = QStringList{
        write("meta.csv", "filename,genre\na.txt,news|sport\nb.txt,fiction\nc.txt,news|sport\n")};
    params.tokenizerThreads = 1;
    auto built = buildRawFilesCorpus(params, {});
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();

    auto db = connect_with_busy_timeout(built->database_path);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(setupSearchConnection(*db, {}).ok());
    auto plansOf = [](const QString &query) {
        Params main;
        main.search_query = query;
        main.search_with_words = true;
        return *get_main_query_plans(main, true);
    };
    // Case is ignored but the diacritic is not: "uber" in b.txt is not a hit.
    EXPECT_EQ(lexmera::testing::queryHits(*db, plansOf("Über*")),
              QStringList({"1:Über", "1:über"}));
    EXPECT_EQ(lexmera::testing::queryHits(*db, plansOf("the + dog|the_[ 10]")),
              QStringList({"0:the big dog", "1:the"}));

    DocFilterStore store;
    // The stored target-role filter becomes exactly one SQL term, passed as the second list beside
    // each case's typed terms.
    store.set_filter(built->database_path, {{"genre", {"news|sport"}}}, kDocFilterRoleTarget);
    const QStringList filterTerms =
        store.build_sql_terms(built->database_path, kDocFilterRoleTarget);
    ASSERT_EQ(filterTerms.size(), 1);
    struct Case
    {
        QStringList typed;
        QStringList expected;
        int warnings;
    };
    // With no typed terms the filter leaves docs 0 and 2, and a typed doc_id = 2 narrows that to
    // doc 2. An unclosed array or a condition escaping its parentheses is refused with one
    // warning, and the filter still holds.
    const Case cases[] = {
        {{}, {"0:The", "0:the", "2:The"}, 0},
        {{formatSqlSearchTerm({"docs", "doc_id = 2", "doc_id"})}, {"2:The"}, 0},
        {{"[\"docs\", \"doc_id = 2\""}, {"0:The", "0:the", "2:The"}, 1},
        {{formatSqlSearchTerm({"docs", "doc_id = 1) OR (1=1", "doc_id"})},
         {"0:The", "0:the", "2:The"},
         1},
    };
    for (const Case &c : cases) {
        QStringList warnings;
        // A fresh facade and warning list per case keep one case's warnings out of the next.
        QueryProcessorASTProcessor facade{SQLParams{joinSqlSearchTerms(c.typed, filterTerms)}};
        facade.set_fallback_reporter({}, [&warnings](const QString &w) { warnings << w; });
        EXPECT_EQ(lexmera::testing::queryHits(*db, plansOf("the"),
                                              facade.build_meta_filter_fragments(*db)),
                  c.expected)
            << c.typed.join(' ').toStdString();
        EXPECT_EQ(warnings.size(), c.warnings) << warnings.join('\n').toStdString();
    }
}
