// Whole keyword runs with the Word source on small target and reference
// corpora made by the corpus creator: keyness and effect against the
// formulas, the whole reference behind a search term, ranks by sort key,
// source signatures, a reference imported from word lists (summed keys) and
// a failing reference run that leaves the previous keyword list in place.
#include <gtest/gtest.h>

#include "../../../search/worker_signals.h"
#include "../../word/word_test_corpora.h"
#include "corpus/store/sqlite_db.h"
#include "keyword_formulas.h"
#include "tools/keyword/engine/searcher_keyword_list.h"

#include <QTemporaryDir>

namespace lexmera {
namespace {

using namespace keyword_test;

struct KeywordRun : testing::WorkerSignals
{
    std::optional<KeywordSearchResult> result;
};

QStringList tableRows(const QString &path, const QString &sql)
{
    QStringList out;
    Result<SqliteDb> db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    Result<Statement> st = db->prepare(sql);
    EXPECT_TRUE(st.ok()) << sql.toStdString();
    while (st && st->step() == Statement::Step::Row) {
        QStringList cells;
        for (int i = 0; i < st->columnCount(); ++i)
            cells << st->text(i);
        out << cells.join('|');
    }
    return out;
}

// "type freq_tar freq_ref range_tar range_ref rank".
QStringList rowsOf(const KeywordSearchResult &result)
{
    QStringList out;
    for (const KeywordRow &r : result.rows)
        out << QString("%1 %2 %3 %4 %5 %6")
                   .arg(r.type)
                   .arg(r.freq_tar)
                   .arg(r.freq_ref)
                   .arg(r.range_tar)
                   .arg(r.range_ref)
                   .arg(r.rank);
    return out;
}

// "type freq_tar freq_ref" of every row, sorted.
QStringList itemRows(const KeywordSearchResult &result)
{
    QStringList got;
    for (const KeywordRow &r : result.rows)
        got << QString("%1 %2 %3").arg(r.type).arg(r.freq_tar).arg(r.freq_ref);
    got.sort();
    return got;
}

class KeywordRunTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        // Target: 7 tokens in 2 documents; reference: 8 tokens in 2.
        word_test::TextCorpus tar;
        tar.texts = {{"t1.txt", "apple apple banana cherry"}, {"t2.txt", "apple banana date"}};
        s_tar = word_test::buildTextCorpus(s_dir->path(), "tar", tar);
        word_test::TextCorpus ref;
        ref.texts = {{"r1.txt", "banana banana banana cherry"}, {"r2.txt", "cherry egg egg fig"}};
        s_ref = word_test::buildTextCorpus(s_dir->path(), "ref", ref);
        s_stored = word_test::buildWordListCorpus(
            s_dir->path(), "stored", "type,pos,freq\napple,NN,1\napple,VB,2\nfig,NN,20\n");
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static KeywordListParams keyword(const QString &ref = s_ref)
    {
        KeywordListParams k;
        k.tar_corpus_path = s_tar;
        k.ref_corpus_path = ref;
        k.source = "Word";
        return k;
    }

    static KeywordRun run(const KeywordListParams &k, const KeywordSearchParams &p = {},
                          const ContextParams &context = {}, const SQLParams &sql = {},
                          const SQLParams &refSql = {})
    {
        KeywordRun r;
        SearcherKeywordList worker(k, p, context, sql, refSql);
        r.follow(worker);
        r.result = worker.start();
        return r;
    }

    static QTemporaryDir *s_dir;
    static QString s_tar, s_ref, s_stored;
};

QTemporaryDir *KeywordRunTest::s_dir = nullptr;
QString KeywordRunTest::s_tar, KeywordRunTest::s_ref, KeywordRunTest::s_stored;

// The whole target against the whole reference: apple (3 of 7 against 0 of
// 8) and date (1 against 0) are positive keywords; banana and cherry lie
// below their expected target frequency and egg and fig occur only in the
// reference. Keyness and effect follow the formulas, and both corpora have
// their word lists rebuilt.
TEST_F(KeywordRunTest, WordSourceWholeCorpora)
{
    const KeywordRun r = run(keyword());
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    EXPECT_EQ(rowsOf(*r.result), QStringList({"apple 3 0 2 0 1", "date 1 0 1 0 2"}));
    const Counts apple{3, 0, 7, 8}, date{1, 0, 7, 8};
    EXPECT_DOUBLE_EQ(r.result->rows[0].likelihood, round3(logLikelihood(apple, true)));
    EXPECT_DOUBLE_EQ(r.result->rows[0].effect, round3(effectFormulas()["Dice"](apple)));
    EXPECT_DOUBLE_EQ(r.result->rows[1].likelihood, round3(logLikelihood(date, true)));
    EXPECT_DOUBLE_EQ(r.result->rows[1].effect, round3(effectFormulas()["Dice"](date)));
    EXPECT_EQ(r.result->hit_type_count, 2);
    EXPECT_EQ(r.result->hit_token_count, 4);
    EXPECT_EQ(std::vector<int64_t>({r.result->tar_type_count, r.result->tar_token_count,
                                    r.result->tar_file_count, r.result->ref_type_count,
                                    r.result->ref_token_count, r.result->ref_file_count}),
              std::vector<int64_t>({4, 7, 2, 4, 8, 2}));
    EXPECT_TRUE(r.warnings.isEmpty());
    EXPECT_EQ(r.times.last(), "Time taken (creating keyword list)");
    EXPECT_EQ(r.progress.first(), -1);
    EXPECT_EQ(r.progress.last(), 100);
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(tableRows(s_ref, "SELECT count(*) FROM wordlist"), QStringList({"4"}));

    // Negative keywords: banana (2 against 3) and cherry (1 against 2).
    KeywordListParams k = keyword();
    k.show_negative_keywords = true;
    const KeywordRun negative = run(k);
    ASSERT_TRUE(negative.result);
    EXPECT_EQ(rowsOf(*negative.result), QStringList({"cherry 1 2 1 2 1", "banana 2 3 2 1 2"}));
}

// A search term lists only its item in the target, while both margins stay
// the corpus totals and the reference is listed whole for the look-up.
TEST_F(KeywordRunTest, SearchTermKeepsWholeReference)
{
    KeywordListParams k = keyword();
    k.show_negative_keywords = true;
    k.keyword_measure = "Chi-Squared";
    KeywordSearchParams p;
    p.search_query = "banana";
    p.search_with_words = true;
    const KeywordRun r = run(k, p);
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    EXPECT_EQ(rowsOf(*r.result), QStringList({"banana 2 3 2 1 1"}));
    EXPECT_DOUBLE_EQ(r.result->rows[0].likelihood, round3(pearson({2, 3, 7, 8}, 0)));
    EXPECT_EQ(r.result->tar_token_count, 7);
    EXPECT_EQ(r.result->ref_token_count, 8);
    EXPECT_EQ(tableRows(s_ref, "SELECT count(*) FROM wordlist"), QStringList({"4"}));
}

// Overlapping alternatives list an item once per alternative in the Word,
// Cluster and N-Gram sources; the join keeps one entry whose counts are
// those of the later row, never their sum. (The Collocate source lists each
// collocate once, with the window counts of all alternatives.) Banana (2 of 7 against 3 of 8) lies
// below its expected target frequency, so it is a negative keyword and, doubled to 4, would have
// turned positive. Apple (3 against 0) keeps 3.
TEST_F(KeywordRunTest, OverlappingAlternativesCountAnItemOnce)
{
    struct Case
    {
        const char *source;
        const char *term;
        bool negative;
        QStringList rows; // "type freq_tar freq_ref", sorted
    };
    const Case cases[] = {
        {"Word", "banana|ban*", false, {}},
        {"Word", "banana|ban*", true, {"banana 2 3"}},
        {"Word", "apple|app*|apple", false, {"apple 3 0"}},
        {"Cluster", "banana|ban*", false, {"banana cherry 1 1", "banana date 1 0"}},
        {"N-Gram", "banana|ban*", false, {"banana cherry 1 1", "banana date 1 0"}},
    };
    for (const Case &c : cases) {
        KeywordListParams k = keyword();
        k.source = c.source;
        k.show_negative_keywords = c.negative;
        KeywordSearchParams p;
        p.search_query = c.term;
        p.search_with_words = true;
        const KeywordRun r = run(k, p);
        ASSERT_TRUE(r.result) << c.source << ": " << r.warnings.join('\n').toStdString();
        EXPECT_EQ(itemRows(*r.result), c.rows) << c.source << " " << c.term;
    }
}

// Ranks are SQL ranks of the sort key (ties share a rank); "Invert Order"
// reverses the direction; type_end compares reversed texts.
TEST_F(KeywordRunTest, SortKeysAndRanks)
{
    struct Case
    {
        const char *sortBy;
        bool invert;
        QStringList typesAndRanks;
    };
    for (const Case &c : std::vector<Case>{{"likelihood", false, {"apple 1", "date 2"}},
                                           {"likelihood", true, {"date 1", "apple 2"}},
                                           {"freq_ref", false, {"apple 1", "date 1"}},
                                           {"type", true, {"date 1", "apple 2"}},
                                           {"type_end", false, {"apple 1", "date 2"}}}) {
        KeywordSearchParams p;
        p.sort_by = c.sortBy;
        p.invert_order = c.invert;
        const KeywordRun r = run(keyword(), p);
        ASSERT_TRUE(r.result) << c.sortBy;
        QStringList got;
        for (const KeywordRow &row : r.result->rows)
            got << QString("%1 %2").arg(row.type).arg(row.rank);
        EXPECT_EQ(got, c.typesAndRanks) << c.sortBy << " " << c.invert;
    }
    KeywordSearchParams bad;
    bad.sort_by = "rank; DROP TABLE keywordlist";
    const KeywordRun refused = run(keyword(), bad);
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.warnings.size(), 1);
    EXPECT_EQ(refused.finished, 1);
}

// The two signatures of one run differ in the role and, for the Word source,
// the reference's query and SQL fields; an imported reference is marked and
// runs without context.
TEST_F(KeywordRunTest, SourceSignatures)
{
    KeywordSearchParams p;
    p.search_query = "apple";
    p.search_with_words = true;
    p.use_sql = true;
    ContextParams context;
    context.search_query = "banana";
    SQLParams sql{"category=x"};
    SQLParams refSql{"category=y"};
    SearcherKeywordList worker(keyword(), p, context, sql, refSql);
    p.use_context = true;
    SearcherKeywordList withContext(keyword(), p, context, sql, refSql);
    EXPECT_EQ(worker.build_source_signature("target"),
              "{\"context_search_query\": \"banana\", \"list_type\": \"type\", \"min_freq\": 1, "
              "\"min_range\": 1, \"role\": \"target\", \"search_query\": \"apple\", "
              "\"search_with_case\": false, \"search_with_regex\": false, \"search_with_words\": "
              "true, \"source\": \"Word\", \"source_result_version\": 4, \"sql_search_query\": "
              "\"category=x\", \"use_context\": false, \"use_sql\": true}");
    EXPECT_EQ(worker.build_source_signature("reference"),
              "{\"context_search_query\": \"\", \"list_type\": \"type\", \"min_freq\": 1, "
              "\"min_range\": 1, \"role\": \"reference\", \"search_query\": \"\", "
              "\"search_with_case\": false, \"search_with_regex\": false, \"search_with_words\": "
              "true, \"source\": \"Word\", \"source_result_version\": 4, \"sql_search_query\": "
              "\"category=y\", \"use_context\": false, \"use_sql\": true}");
    EXPECT_TRUE(withContext.build_source_signature("reference")
                    .contains("\"context_search_query\": \"banana\""));

    KeywordListParams imported = keyword(s_stored);
    imported.ref_corpus_format = "word_list";
    SearcherKeywordList fromList(imported, p, context, sql);
    const QString ref = fromList.build_source_signature("reference");
    EXPECT_TRUE(ref.contains("\"search_query\": \"__imported_word_list__\"")) << ref.toStdString();
    EXPECT_TRUE(ref.contains("\"use_context\": false"));
    EXPECT_TRUE(ref.contains("\"use_sql\": false"));
}

// A reference imported from word lists, read at a list type coarser than it
// stores: its two apple rows are one item of frequency 3. Its stored list is
// only read.
TEST_F(KeywordRunTest, ImportedReferenceSumsRowsOnOneKey)
{
    KeywordListParams k = keyword(s_stored);
    k.ref_corpus_format = "word_list";
    const QStringList before = tableRows(s_stored, "SELECT * FROM wordlist");
    const KeywordRun r = run(k);
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    EXPECT_EQ(r.result->ref_token_count, 23);
    // R1 7, R2 23: apple, 3 against 1 + 2, lies above 7 x 6 / 30.
    const auto apple = std::find_if(r.result->rows.begin(), r.result->rows.end(),
                                    [](const KeywordRow &row) { return row.type == "apple"; });
    ASSERT_NE(apple, r.result->rows.end());
    EXPECT_EQ(apple->freq_tar, 3);
    EXPECT_EQ(apple->freq_ref, 3);
    EXPECT_DOUBLE_EQ(apple->likelihood, round3(logLikelihood({3, 3, 7, 23}, true)));
    EXPECT_EQ(tableRows(s_stored, "SELECT * FROM wordlist"), before);
}

// The Cluster source searches both corpora with the same term; items are
// labelled by their words and the margins are the listed clusters' totals.
// Target: "banana cherry", "banana date"; reference: "banana banana" twice,
// "banana cherry" once.
TEST_F(KeywordRunTest, ClusterSourceOnBothCorpora)
{
    KeywordListParams k = keyword();
    k.source = "Cluster";
    KeywordSearchParams p;
    p.search_query = "banana";
    p.search_with_words = true;
    p.cluster_size = 2;
    const KeywordRun r = run(k, p);
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    EXPECT_EQ(r.result->tar_token_count, 2);
    EXPECT_EQ(r.result->ref_token_count, 3);
    QStringList got = rowsOf(*r.result);
    got.sort();
    EXPECT_EQ(got, QStringList({"banana cherry 1 1 1 1 2", "banana date 1 0 1 0 1"}));
    EXPECT_DOUBLE_EQ(r.result->rows[0].likelihood, round3(logLikelihood({1, 0, 2, 3}, true)));
    EXPECT_EQ(tableRows(s_ref, "SELECT count(*) FROM clusters"), QStringList({"2"}));
}

// The N-Gram source: n-grams of both corpora under the same term, the corpus
// totals as margins; an open slot reads "+" in label and key.
TEST_F(KeywordRunTest, NgramSourceOnBothCorpora)
{
    KeywordListParams k = keyword();
    k.source = "N-Gram";
    KeywordSearchParams p;
    p.search_query = "banana";
    p.search_with_words = true;
    p.ngram_size = 2;
    const KeywordRun r = run(k, p);
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    // Bigrams: 3 + 2 in the target, 3 + 3 in the reference.
    EXPECT_EQ(r.result->tar_token_count, 5);
    EXPECT_EQ(r.result->ref_token_count, 6);
    QStringList got = rowsOf(*r.result);
    got.sort();
    // Only n-grams led by the term: "banana cherry" (1 against 1) and
    // "banana date" (1 against 0).
    EXPECT_EQ(got, QStringList({"banana cherry 1 1 1 1 2", "banana date 1 0 1 0 1"}));
    EXPECT_DOUBLE_EQ(r.result->rows[0].likelihood, round3(logLikelihood({1, 0, 5, 6}, true)));

    // Trigrams led by "apple" with the middle slot open; no reference trigram
    // has apple.
    p.search_query = "apple";
    p.ngram_size = 3;
    p.open_slots = 1;
    const KeywordRun open = run(k, p);
    ASSERT_TRUE(open.result) << open.warnings.join('\n').toStdString();
    got = rowsOf(*open.result);
    got.sort();
    EXPECT_EQ(got, QStringList({"apple + banana 1 0 1 0 1", "apple + cherry 1 0 1 0 1",
                                "apple + date 1 0 1 0 1"}));
    EXPECT_EQ(open.result->ref_token_count, 4);
}

// The Collocate source searches both corpora with the same term and spans;
// each row of the target's collocates carries a jump to their own tokens.
// Spans 1 and 1 around "banana": target apple 2, cherry 1, date 1;
// reference (banana banana banana cherry) banana 4, cherry 1.
TEST_F(KeywordRunTest, CollocateSourceOnBothCorpora)
{
    KeywordListParams k = keyword();
    k.source = "Collocate";
    KeywordSearchParams p;
    p.search_query = "banana";
    p.search_with_words = true;
    p.collocate_span_left = 1;
    p.collocate_span_right = 1;
    p.collocate_likelihood_measure_threshold = "All values";
    const KeywordRun r = run(k, p);
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    EXPECT_EQ(itemRows(*r.result), QStringList({"apple 2 0", "cherry 1 1", "date 1 0"}));
    EXPECT_EQ(r.result->tar_token_count, 4);
    EXPECT_EQ(r.result->ref_token_count, 5);
    // The documents of each corpus_info.
    EXPECT_EQ(r.result->tar_file_count, 2);
    EXPECT_EQ(r.result->ref_file_count, 2);
    for (const KeywordRow &row : r.result->rows) {
        EXPECT_EQ(row.jump_payload.value("mode").toString(), "collocate") << row.type.toStdString();
        EXPECT_EQ(row.jump_payload.value("term").toString(), row.type);
        const QStringList ids = row.jump_payload.value("ids").toString().split(',');
        EXPECT_EQ(ids.size(), row.freq_tar) << row.type.toStdString();
    }
    EXPECT_EQ(tableRows(s_ref, "SELECT count(*) FROM collocates"), QStringList({"2"}));

    // Word rows carry no payload.
    const KeywordRun word = run(keyword());
    ASSERT_TRUE(word.result);
    for (const KeywordRow &row : word.result->rows)
        EXPECT_TRUE(row.jump_payload.isEmpty());
}

// Right-to-left mode exchanges the spans of the runs while the signature
// keeps them as set: From 0 and To 1 then look one token to the left.
TEST_F(KeywordRunTest, CollocateSpansRightToLeft)
{
    KeywordListParams k = keyword();
    k.source = "Collocate";
    KeywordSearchParams p;
    p.search_query = "banana";
    p.search_with_words = true;
    p.collocate_span_left = 0;
    p.collocate_span_right = 1;
    p.collocate_likelihood_measure_threshold = "All values";
    p.right_to_left = true;
    const KeywordRun r = run(k, p);
    ASSERT_TRUE(r.result) << r.warnings.join('\n').toStdString();
    EXPECT_EQ(itemRows(*r.result), QStringList({"apple 2 0"}));
    SearcherKeywordList worker(k, p, {}, {});
    const QString signature = worker.build_source_signature("reference");
    EXPECT_TRUE(signature.contains("\"span_left\": 0, \"span_right\": 1"))
        << signature.toStdString();
    EXPECT_TRUE(signature.contains("\"make_lowercase\": true"));
    EXPECT_TRUE(signature.contains("\"likelihood_measure_threshold\": \"All values\""));
}

// A collocate list builder that refuses its record leaves the previous
// collocates in place, which its worker would still return: the keyword run
// counts the source as failed, computes nothing and keeps its last list. An
// invalid regular expression alone does not fail a source, and is reported
// once though both corpora meet it.
TEST_F(KeywordRunTest, BuilderFailureFailsTheSource)
{
    KeywordListParams k = keyword();
    k.source = "Collocate";
    KeywordSearchParams p;
    p.search_query = "banana";
    p.search_with_words = true;
    p.collocate_likelihood_measure_threshold = "All values";
    ASSERT_TRUE(run(k, p).result);
    const QStringList before = tableRows(s_tar, "SELECT * FROM keywordlist");
    const QStringList info = tableRows(s_tar, "SELECT * FROM keywordlist_info");

    KeywordSearchParams bad = p;
    bad.collocate_likelihood_measure = "Bogus";
    bad.collocate_span_left = 2; // a different run, so a new list would differ
    const KeywordRun r = run(k, bad);
    EXPECT_FALSE(r.result);
    ASSERT_FALSE(r.warnings.isEmpty());
    EXPECT_TRUE(r.warnings.first().contains("Bogus")) << r.warnings.first().toStdString();
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(tableRows(s_tar, "SELECT * FROM keywordlist"), before);
    EXPECT_EQ(tableRows(s_tar, "SELECT * FROM keywordlist_info"), info);

    KeywordSearchParams regex;
    regex.search_query = "(";
    regex.search_with_regex = true;
    const KeywordRun invalid = run(keyword(), regex);
    EXPECT_TRUE(invalid.result);
    ASSERT_EQ(invalid.warnings.size(), 1);
    EXPECT_TRUE(invalid.warnings.first().startsWith("Invalid regex pattern."));

    // Both corpora's runs meet the same invalid pattern: one warning.
    KeywordListParams cluster = keyword();
    cluster.source = "Cluster";
    const KeywordRun twice = run(cluster, regex);
    EXPECT_TRUE(twice.result);
    ASSERT_EQ(twice.warnings.size(), 1) << twice.warnings.join('\n').toStdString();
    EXPECT_TRUE(twice.warnings.first().startsWith("Invalid regex pattern."));
}

TEST(KeywordJumpPayloads, ByCollocateText)
{
    QVector<KeywordRow> rows(3);
    rows[0].type = "apple";
    rows[1].type = "pear";
    rows[2].type = "fig";
    const QVector<KeywordRow> out =
        SearcherKeywordList::add_keyword_jump_payloads(rows, {{"apple", "3,7"}, {"fig", ""}});
    EXPECT_EQ(out[0].jump_payload,
              QVariantMap({{"mode", "collocate"}, {"term", "apple"}, {"ids", "3,7"}}));
    EXPECT_TRUE(out[1].jump_payload.isEmpty());
    EXPECT_TRUE(out[2].jump_payload.isEmpty());
}

// The cluster side is mirrored in right-to-left mode.
TEST_F(KeywordRunTest, ClusterPosition)
{
    struct Case
    {
        bool left, right, rtl;
        const char *position;
    };
    for (const Case &c : std::vector<Case>{{true, false, false, "left"},
                                           {true, false, true, "right"},
                                           {false, true, false, "right"},
                                           {false, true, true, "left"},
                                           {false, false, true, "leftright"}}) {
        KeywordSearchParams p;
        p.cluster_on_left = c.left;
        p.cluster_on_right = c.right;
        p.right_to_left = c.rtl;
        KeywordListParams k = keyword();
        k.source = "Cluster";
        SearcherKeywordList worker(k, p, {}, {});
        EXPECT_EQ(worker.get_cluster_position(), c.position);
        EXPECT_TRUE(worker.build_source_signature("target").contains(
            QString("\"position\": \"%1\"").arg(c.position)));
    }
}

// A reference run that fails after the target's: its warning is passed on,
// no record, and the previous keyword list stays; so too for a conflated
// list type with the Cluster source and for an unknown source.
TEST_F(KeywordRunTest, FailingReferenceKeepsPreviousList)
{
    ASSERT_TRUE(run(keyword()).result);
    const QStringList before = tableRows(s_tar, "SELECT * FROM keywordlist");
    const QString broken = s_dir->filePath("broken.db");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const KeywordRun r = run(keyword(broken));
    EXPECT_FALSE(r.result);
    EXPECT_FALSE(r.warnings.isEmpty());
    EXPECT_EQ(r.finished, 1);
    EXPECT_EQ(r.progress.last(), 100);
    EXPECT_EQ(tableRows(s_tar, "SELECT * FROM keywordlist"), before);

    KeywordListParams conflated = keyword();
    conflated.source = "Cluster";
    conflated.list_type = "type+[pos]";
    const KeywordRun refused = run(conflated);
    EXPECT_FALSE(refused.result);
    ASSERT_EQ(refused.warnings.size(), 1);
    EXPECT_TRUE(refused.warnings.first().contains("\"type+[pos]\""))
        << refused.warnings.first().toStdString();
    EXPECT_EQ(refused.finished, 1);
    EXPECT_EQ(tableRows(s_tar, "SELECT * FROM keywordlist"), before);

    KeywordListParams other = keyword();
    other.source = "Sentence";
    const KeywordRun unsupported = run(other);
    EXPECT_FALSE(unsupported.result);
    EXPECT_EQ(unsupported.warnings, QStringList({"Unsupported keyword source: Sentence"}));
}

} // namespace
} // namespace lexmera
