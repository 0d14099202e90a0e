// The frequency-list engine and the word-list reader on small corpora made by
// the program's creators: list types with Case on and off, summaries, the
// counting pass against the grouped statement, minimums, alternatives, sort
// keys with their ranks, document filters, SQL and context terms, the
// record of the run, failures and refusals.
#include "../word_test_corpora.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "search/worker_kit.h"
#include "tools/word/engine/searcher_wordlist.h"
#include "tools/word/engine/searcher_wordlist_ref.h"
#include "tools/word/engine/wordlist_functions.h"
#include "tools/word/engine/wordlist_list_types.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using word_test::buildTextCorpus;
using word_test::TextCorpus;

// Everything a run sends.
struct RunLog
{
    // This stays empty when the run fails; the busy-database and refusal tests rely on that.
    std::optional<WordListResult> result;
    QStringList warnings, statuses;
    // Every progress value, in the order it arrived. The busy test expects -1 first and 100 last.
    QList<int> progress;
    QStringList timeLabels;
    // The number of signalFinished emissions; the tests expect exactly one per run.
    int finished = 0;

    // "type|pos|headword|freq|range" per row (absent columns empty), in
    // rank order.
    QStringList rows() const
    {
        // Each line has six fields in the order type, pos, headword, rank, freq and range, for
        // example "|NN||1|7|1". A run without a result gives an empty list.
        QStringList out;
        if (!result)
            return out;
        for (int i = 0; i < result->rows.size(); ++i) {
            QStringList cells;
            for (const char *c : {"type", "pos", "headword", "rank", "freq", "range"})
                cells << result->value(i, QString::fromLatin1(c)).toString();
            out << cells.join('|');
        }
        return out;
    }
    // This gives five fields without the rank, sorted lexically, so comparisons ignore row order
    // and the order of ties.
    QStringList sortedRows() const
    {
        QStringList out;
        if (!result)
            return out;
        for (int i = 0; i < result->rows.size(); ++i) {
            QStringList cells;
            for (const char *c : {"type", "pos", "headword", "freq", "range"})
                cells << result->value(i, QString::fromLatin1(c)).toString();
            out << cells.join('|');
        }
        out.sort();
        return out;
    }
};

// All handlers are connected before start() is called, so every signal the run emits is recorded.
// The value start() returns becomes the result.
template <class Worker> RunLog record(Worker &worker)
{
    RunLog run;
    QObject::connect(&worker, &Worker::signalWarning, [&](const QString &w) { run.warnings << w; });
    QObject::connect(&worker, &Worker::signalStatus, [&](const QString &s) { run.statuses << s; });
    QObject::connect(&worker, &Worker::signalProgress, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &Worker::signalTime,
                     [&](const QString &label, double) { run.timeLabels << label; });
    QObject::connect(&worker, &Worker::signalFinished, [&] { ++run.finished; });
    run.result = worker.start();
    return run;
}

// Every run made here searches with words. An empty query means the run has no search term.
WordListParams paramsFor(const QString &path, const QString &listType, bool caseOn = false,
                         const QString &query = QString())
{
    WordListParams p;
    p.corpus_path = path;
    p.list_type = listType;
    p.search_with_case = caseOn;
    p.search_with_words = true;
    p.search_query = query;
    return p;
}

// A new worker is built for each call. The context and SQL parameters are empty by default.
RunLog runList(const WordListParams &params, const ContextParams &context = {},
               const SQLParams &sql = {})
{
    SearcherWordList worker(params, context, sql);
    return record(worker);
}

// Each row is returned as cells joined by '|', with NULL written as "NULL". If the statement fails
// to prepare, a test failure is recorded and the list comes back empty.
QStringList tableRows(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    QStringList out;
    auto s = db->prepare(sql);
    EXPECT_TRUE(s.ok()) << sql.toStdString();
    if (!s)
        return out;
    while (s->step() == Statement::Step::Row) {
        QStringList cells;
        for (int i = 0; i < s->columnCount(); ++i)
            cells << (s->isNull(i) ? QStringLiteral("NULL") : s->text(i));
        out << cells.join('|');
    }
    return out;
}

// Both corpora are built once for the whole suite, in a temporary directory that is deleted at
// teardown. Every test reads these shared files.
class WordListEngineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        TextCorpus tagged;
        tagged.tagged = true;
        // Each token is written word_POS_headword. a.txt has 7 tokens, b.txt has 5 and c.txt has
        // 2, which gives the totals of 14 tokens and 3 files expected below.
        tagged.texts = {
            {"a.txt", "The_DT_the run_VB_run run_VB_run the_DT_the run_NN_run ,_PUN_, "
                      "walked_VBD_walk\n"},
            {"b.txt", "run_VB_run the_DT_the wanted_VBD_want walks_VBZ_walk run_NN_run\n"},
            {"c.txt", "dog_NN_dog \xf0\x9d\x90\x80x_NN_\xf0\x9d\x90\x80x\n"}};
        // a.txt is in category alpha, and b.txt and c.txt are in category beta; the
        // document-filter test keeps only the beta files.
        tagged.metadataCsv = "filename,category\na.txt,alpha\nb.txt,beta\nc.txt,beta\n";
        s_tagged = buildTextCorpus(s_dir->path(), "tagged", tagged);
        TextCorpus plain;
        // Across both files, a occurs 5 times, b 5 times and c 4 times, and each occurs in both
        // files; the sort-key cases depend on these counts.
        plain.texts = {{"a.txt", "a a a b b c\n"}, {"b.txt", "a a b b b c c c\n"}};
        s_plain = buildTextCorpus(s_dir->path(), "plain", plain);
    }
    static void TearDownTestSuite() { delete s_dir; }

    static QTemporaryDir *s_dir;
    static QString s_tagged, s_plain;
};
QTemporaryDir *WordListEngineTest::s_dir = nullptr;
QString WordListEngineTest::s_tagged, WordListEngineTest::s_plain;

// A four-byte UTF-8 sequence followed by "x": the same text as c.txt's second token and its
// headword.
const QString kAstral = QString::fromUtf8("\xf0\x9d\x90\x80x");

// Each case checks one list type in both counting modes. For example, "run" has freq 5 and range
// 2: a.txt holds three of them and b.txt two. With Case on, "The" and "the" split, which makes 9
// types.
TEST_F(WordListEngineTest, EveryListTypeWithCaseOffAndOn)
{
    struct Case
    {
        const char *listType;
        bool caseOn;
        QStringList rows; // sorted "type|pos|headword|freq|range"
        int64_t totalTypes;
    };
    // Bracketed features list their counts in order of first appearance, not by count; this is why
    // "The(1); the(2)" keeps The first.
    const Case cases[] = {
        {"type",
         false,
         {",|||1|1", "dog|||1|1", "run|||5|2", "the|||3|2", "walked|||1|1", "walks|||1|1",
          "wanted|||1|1", kAstral + "|||1|1"},
         8},
        {"type",
         true,
         {",|||1|1", "The|||1|1", "dog|||1|1", "run|||5|2", "the|||2|2", "walked|||1|1",
          "walks|||1|1", "wanted|||1|1", kAstral + "|||1|1"},
         9},
        {"pos",
         false,
         {"|DT||3|2", "|NN||4|3", "|PUN||1|1", "|VB||3|2", "|VBD||2|2", "|VBZ||1|1"},
         6},
        {"headword",
         false,
         {"||,|1|1", "||dog|1|1", "||run|5|2", "||the|3|2", "||walk|2|2", "||want|1|1",
          "||" + kAstral + "|1|1"},
         7},
        {"type+pos",
         false,
         {",|PUN||1|1", "dog|NN||1|1", "run|NN||2|2", "run|VB||3|2", "the|DT||3|2",
          "walked|VBD||1|1", "walks|VBZ||1|1", "wanted|VBD||1|1", kAstral + "|NN||1|1"},
         9},
        {"type+pos+headword",
         false,
         {",|PUN|,|1|1", "The|DT|the|1|1", "dog|NN|dog|1|1", "run|NN|run|2|2", "run|VB|run|3|2",
          "the|DT|the|2|2", "walked|VBD|walk|1|1", "walks|VBZ|walk|1|1", "wanted|VBD|want|1|1",
          kAstral + "|NN|" + kAstral + "|1|1"},
         10},
        {"type+[pos]",
         false,
         {",|PUN(1)||1|1", "dog|NN(1)||1|1", "run|VB(3); NN(2)||5|2", "the|DT(3)||3|2",
          "walked|VBD(1)||1|1", "walks|VBZ(1)||1|1", "wanted|VBD(1)||1|1", kAstral + "|NN(1)||1|1"},
         8},
        {"headword+[type]",
         true,
         {",(1)||,|1|1", "The(1); the(2)||the|3|2", "dog(1)||dog|1|1", "run(5)||run|5|2",
          "walked(1); walks(1)||walk|2|2", "wanted(1)||want|1|1",
          kAstral + "(1)||" + kAstral + "|1|1"},
         7},
        {"headword+[type]+[pos]",
         false,
         {",(1)|PUN(1)|,|1|1", "dog(1)|NN(1)|dog|1|1", "run(5)|VB(3); NN(2)|run|5|2",
          "the(3)|DT(3)|the|3|2", "walked(1); walks(1)|VBD(1); VBZ(1)|walk|2|2",
          "wanted(1)|VBD(1)|want|1|1", kAstral + "(1)|NN(1)|" + kAstral + "|1|1"},
         7},
    };
    for (const Case &c : cases) {
        const QString what = QStringLiteral("%1 case %2").arg(c.listType).arg(c.caseOn);
        for (auto counting :
             {WordListParams::Counting::Auto, WordListParams::Counting::GroupedStatement}) {
            WordListParams p = paramsFor(s_tagged, c.listType, c.caseOn);
            p.counting = counting;
            const RunLog run = runList(p);
            ASSERT_TRUE(run.result) << what.toStdString() << run.warnings.join('\n').toStdString();
            QStringList expected = c.rows;
            expected.sort();
            EXPECT_EQ(run.sortedRows().join('\n').toStdString(), expected.join('\n').toStdString())
                << what.toStdString();
            EXPECT_EQ(run.result->total_type_count, c.totalTypes) << what.toStdString();
            EXPECT_EQ(run.result->total_token_count, 14);
            EXPECT_EQ(run.result->corpus_token_count, 14);
            EXPECT_EQ(run.result->total_file_count, 3);
            EXPECT_EQ(run.result->file_count, 3);
            // type_count equals the number of rows listed, while total_type_count counts the types
            // before any limits.
            EXPECT_EQ(run.result->type_count, c.rows.size());
        }
    }
}

// The counting pass and the grouped statement write the same table for
// every list type, Case, term, minimum and document restriction.
TEST_F(WordListEngineTest, CountingPassEqualsTheGroupedStatement)
{
    SQLParams sql;
    // This SQL term keeps documents 0 and 2, but it only applies to runs with use_sql on.
    sql.search_query = QStringLiteral("[\"docs\", \"doc_id IN (0, 2)\", \"doc_id\"]");
    for (const QString &listType : wordlist::allListTypes()) {
        for (bool caseOn : {false, true}) {
            for (const QString &query : {QString(), QStringLiteral("r*|the"),
                                         QStringLiteral("*_NN"), QStringLiteral("+")}) {
                for (bool useSql : {false, true}) {
                    QStringList tables[2];
                    int i = 0;
                    for (auto counting : {WordListParams::Counting::Auto,
                                          WordListParams::Counting::GroupedStatement}) {
                        WordListParams p = paramsFor(s_tagged, listType, caseOn, query);
                        // Without a query, min_range 2 filters the rows; with a query, every range
                        // passes.
                        p.min_range = query.isEmpty() ? 2 : 1;
                        p.use_sql = useSql;
                        p.counting = counting;
                        const RunLog run = runList(p, {}, sql);
                        ASSERT_TRUE(run.result) << run.warnings.join('\n').toStdString();
                        // The wordlist table lives in the corpus file and is rewritten by every
                        // run, so it is read right after each one.
                        tables[i++] = tableRows(s_tagged, "SELECT type, pos, headword, freq, "
                                                          "range FROM wordlist ORDER BY 1, 2, 3");
                    }
                    EXPECT_EQ(tables[0], tables[1]) << listType.toStdString() << " " << caseOn
                                                    << " " << query.toStdString() << " " << useSql;
                }
            }
        }
    }
}

// A term reads only its lexicon rows and takes their counts from the lexicon
// or their tokens through the type_id index; EveryToken counts everything in
// one pass over all tokens. Both give the same table, row order included, and
// the same record, on an indexed corpus whose type_lc groups a term may take
// in part ("run" under "*_NN") or whole ("the").
TEST_F(WordListEngineTest, MatchingTypesAndEveryTokenGiveTheSameList)
{
    QByteArray filler[3];
    // This appends 30 FW tokens to each document, numbered doc × 30 + i; document 1 gets f30 to
    // f59, so no filler type repeats across documents.
    for (int doc = 0; doc < 3; ++doc) {
        for (int i = 0; i < 30; ++i)
            filler[doc] +=
                QByteArray(" f%1_FW_f%1").replace("%1", QByteArray::number(doc * 30 + i));
        filler[doc] += '\n';
    }
    TextCorpus texts;
    texts.tagged = true;
    // The spellings Run, THE and Dog make type_lc groups that hold several case forms.
    texts.texts = {
        {"a.txt", "The_DT_the run_VB_run Run_NN_run the_DT_the run_NN_run ,_PUN_, "
                  "walked_VBD_walk" +
                      filler[0]},
        {"b.txt", "run_VB_run THE_DT_the wanted_VBD_want walks_VBZ_walk" + filler[1]},
        {"c.txt", "dog_NN_dog Dog_NN_dog \xf0\x9d\x90\x80x_NN_\xf0\x9d\x90\x80x" + filler[2]}};
    const QString path = buildTextCorpus(s_dir->path(), "indexed", texts);
    const Result<bool> indexed = build_corpus_indexes(path);
    ASSERT_TRUE(indexed.ok() && *indexed);

    SQLParams sql;
    sql.search_query = QStringLiteral("[\"docs\", \"doc_id IN (0, 2)\", \"doc_id\"]");
    // Each query is paired with its use_sql flag; only the last pair applies the SQL term.
    const std::pair<QString, bool> terms[] = {
        {QString(), false}, {"the", false}, {"r*|T*", false}, {"*_NN", false}, {"r*|T*", true}};
    for (const QString &listType : wordlist::allListTypes()) {
        for (bool caseOn : {false, true}) {
            for (const auto &[query, useSql] : terms) {
                const std::string what = QStringLiteral("%1 case %2 \"%3\" sql %4")
                                             .arg(listType)
                                             .arg(caseOn)
                                             .arg(query)
                                             .arg(useSql)
                                             .toStdString();
                QStringList tables[2], records[2];
                std::vector<int64_t> totals[2];
                int i = 0;
                for (auto counting :
                     {WordListParams::Counting::Auto, WordListParams::Counting::EveryToken}) {
                    WordListParams p = paramsFor(path, listType, caseOn, query);
                    p.use_sql = useSql;
                    p.counting = counting;
                    const RunLog run = runList(p, {}, sql);
                    ASSERT_TRUE(run.result) << what << run.warnings.join('\n').toStdString();
                    // Ordering by rowid means the insertion order must match as well, not just the
                    // set of rows.
                    tables[i] = tableRows(path, "SELECT * FROM wordlist ORDER BY rowid");
                    records[i] = run.rows();
                    const WordListResult &r = *run.result;
                    totals[i] = {r.total_type_count,   r.total_token_count, r.corpus_type_count,
                                 r.corpus_token_count, r.type_count,        r.token_count,
                                 r.file_count};
                    ++i;
                }
                // This makes sure the comparisons are not trivially equal on empty output.
                EXPECT_FALSE(records[0].isEmpty()) << what;
                EXPECT_EQ(tables[0], tables[1]) << what;
                EXPECT_EQ(records[0], records[1]) << what;
                EXPECT_EQ(totals[0], totals[1]) << what;
            }
        }
    }
}

TEST_F(WordListEngineTest, MinimumsAndAlternativesListedApart)
{
    // With min_freq 2, only run (5) and the (3) remain. With min_range 3, nothing is listed,
    // because no type occurs in all three documents.
    WordListParams p = paramsFor(s_tagged, "type");
    p.min_freq = 2;
    EXPECT_EQ(runList(p).sortedRows(), (QStringList{"run|||5|2", "the|||3|2"}));
    p.min_freq = 1;
    p.min_range = 3;
    EXPECT_TRUE(runList(p).rows().isEmpty());

    // Each alternative produces its own row, so "the" is listed twice. token_count 6 is 3 + 3,
    // counted once per alternative.
    p = paramsFor(s_tagged, "type", false, "the|th*");
    const RunLog alternatives = runList(p);
    EXPECT_EQ(alternatives.sortedRows(), (QStringList{"the|||3|2", "the|||3|2"}));
    EXPECT_EQ(alternatives.result->type_count, 2);
    EXPECT_EQ(alternatives.result->token_count, 6);

    // Two words constrain one and the same token.
    EXPECT_TRUE(runList(paramsFor(s_tagged, "type", false, "run the")).rows().isEmpty());
}

TEST_F(WordListEngineTest, SortKeysRankWithGapsAndInvert)
{
    struct Case
    {
        const char *sortBy;
        bool invert;
        QStringList rows; // type|rank|freq
    };
    // The frequency ranks leave gaps: a and b tie at rank 1, so c takes rank 3. With the order
    // inverted, c is first and the tie shares rank 2. Every type has range 2, so sorting by range
    // puts all of them at rank 1.
    const Case cases[] = {
        {"freq", false, {"a|1|5", "b|1|5", "c|3|4"}},  {"freq", true, {"c|1|4", "a|2|5", "b|2|5"}},
        {"type", false, {"a|1|5", "b|2|5", "c|3|4"}},  {"type", true, {"c|1|4", "b|2|5", "a|3|5"}},
        {"range", false, {"a|1|5", "b|1|5", "c|1|4"}},
    };
    for (const Case &c : cases) {
        WordListParams p = paramsFor(s_plain, "type");
        p.sort_by = c.sortBy;
        p.invert_order = c.invert;
        const RunLog run = runList(p);
        ASSERT_TRUE(run.result) << run.warnings.join('\n').toStdString();
        QStringList got;
        for (int i = 0; i < run.result->rows.size(); ++i)
            got << QStringLiteral("%1|%2|%3")
                       .arg(run.result->rows[i].type)
                       .arg(run.result->rows[i].rank)
                       .arg(run.result->rows[i].freq);
        // The order within a tie is not fixed, so the rows are sorted before comparing them.
        if (QLatin1String(c.sortBy) == QLatin1String("freq") && !c.invert)
            got.sort(); // a and b share rank 1 in either order
        EXPECT_EQ(got, c.rows) << c.sortBy << c.invert;
    }

    // Endings: deklaw, detnaw, sklaw.
    WordListParams p = paramsFor(s_tagged, "type", false, "w*");
    // type_end compares the reversed strings, and that order lists walked, wanted, walks.
    p.sort_by = "type_end";
    QStringList endings;
    const RunLog ends = runList(p);
    ASSERT_TRUE(ends.result);
    for (const WordListRow &row : ends.result->rows)
        endings << row.type;
    EXPECT_EQ(endings, (QStringList{"walked", "wanted", "walks"}));

    // Text keys shared by several rows share their rank; the next rank
    // skips (type+pos: run/NN and run/VB, four NN rows, walk twice).
    struct TieCase
    {
        const char *listType;
        const char *sortBy;
        bool invert;
        QStringList rows; // key|rank, in rank order
    };
    // A shared key takes one rank, and the next rank skips over the tied rows. By type: ",", dog,
    // run, run, the get ranks 1, 2, 3, 3 and 5. By pos: DT is 1, three NN rows share 2, and PUN
    // gets 5.
    const TieCase ties[] = {
        {"type+pos", "type", false, {",|1", "dog|2", "run|3", "run|3", "the|5"}},
        {"type+pos", "type_end", true, {kAstral + "|1", "walks|2", "run|3", "run|3", "dog|5"}},
        {"type+pos", "pos", false, {"DT|1", "NN|2", "NN|2", "NN|2", "PUN|5"}},
        {"headword+pos", "headword", true, {kAstral + "|1", "want|2", "walk|3", "walk|3", "the|5"}},
    };
    for (const TieCase &c : ties) {
        p = paramsFor(s_tagged, c.listType);
        p.sort_by = c.sortBy;
        p.invert_order = c.invert;
        const RunLog run = runList(p);
        ASSERT_TRUE(run.result) << run.warnings.join('\n').toStdString();
        // Sorting by type_end reads the type column, so that is the key shown.
        const QString key = QLatin1String(c.sortBy) == QLatin1String("type_end")
                                ? QStringLiteral("type")
                                : QString::fromLatin1(c.sortBy);
        QStringList got;
        // Only the leading rows, up to the length of the expected prefix, are compared.
        for (int i = 0; i < run.result->rows.size() && got.size() < c.rows.size(); ++i)
            got << run.result->value(i, key).toString() + '|' +
                       QString::number(run.result->rows[i].rank);
        EXPECT_EQ(got, c.rows) << c.listType << " " << c.sortBy << " " << c.invert;
    }

    // A stale TypeEnd on "pos" falls back to the list type's first key.
    p = paramsFor(s_tagged, "pos");
    p.sort_by = "type_end";
    const RunLog pos = runList(p);
    ASSERT_TRUE(pos.result) << pos.warnings.join('\n').toStdString();
    // The fallback sort puts DT, the alphabetically first pos, at rank 1.
    EXPECT_EQ(pos.result->rows.first().pos, "DT");
    EXPECT_EQ(pos.result->rows.first().rank, 1);
}

TEST(WordListFunctions, StrRevCountFeaturesAndSummaries)
{
    // The functions are registered on a throwaway in-memory database, so no corpus is involved.
    auto db = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(registerStrRev(*db).ok());
    ASSERT_TRUE(wordlist::registerWordListFunctions(*db).ok());
    const QString astral = QString::fromUtf8("a\xf0\x9d\x84\x9e"
                                             "b");
    // STR_REV reverses by character, keeping the four-byte UTF-8 sequence whole. NULL and integer
    // arguments make the statement fail.
    EXPECT_EQ(db->scalar("SELECT STR_REV(?)", {astral})->toString(),
              QString::fromUtf8("b\xf0\x9d\x84\x9e"
                                "a"));
    EXPECT_EQ(db->scalar("SELECT STR_REV('walked')")->toString(), "deklaw");
    EXPECT_FALSE(db->scalar("SELECT STR_REV(NULL)").ok());
    EXPECT_FALSE(db->scalar("SELECT STR_REV(12)").ok());

    // countFeatures splits on "<DELIM>", counts each feature, and lists them in order of first
    // appearance; an empty input counts one empty feature, "(1)".
    EXPECT_EQ(wordlist::countFeatures("NN<DELIM>VB<DELIM>NN"), "NN(2); VB(1)");
    EXPECT_EQ(wordlist::countFeatures(""), "(1)");
    // The empty feature between the two delimiters is counted and comes after a, which appears
    // first.
    EXPECT_EQ(db->scalar("SELECT COUNT_FEATURES('a<DELIM><DELIM>a')")->toString(), "a(2); (1)");
    EXPECT_FALSE(db->scalar("SELECT COUNT_FEATURES(NULL)").ok());

    // The aggregate orders by first corpus id, not by arrival.
    EXPECT_EQ(db->scalar("SELECT FEATURE_SUMMARY(id, v) FROM (SELECT 9 AS id, 'VB' AS v "
                         "UNION ALL SELECT 2, 'NN' UNION ALL SELECT 5, 'VB')")
                  ->toString(),
              "NN(1); VB(2)");
}

TEST_F(WordListEngineTest, DocumentFilterSqlAndContextTerms)
{
    // The filter keeps b and c.
    WordListParams p = paramsFor(s_tagged, "type");
    // With the beta filter, the corpus counts cover b.txt and c.txt: 5 + 2 = 7 tokens and 6 types.
    // The total counts still cover all 14 tokens in 3 files. run then has freq 2 in one file, and
    // "," from a.txt drops out.
    p.doc_filters.set_filter(s_tagged, {{"category", {"beta"}}}, kDocFilterRoleTarget);
    for (auto counting :
         {WordListParams::Counting::Auto, WordListParams::Counting::GroupedStatement}) {
        p.counting = counting;
        const RunLog run = runList(p);
        ASSERT_TRUE(run.result) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(run.result->total_file_count, 3);
        EXPECT_EQ(run.result->corpus_file_count, 3);
        EXPECT_EQ(run.result->file_count, 2);
        EXPECT_EQ(run.result->total_token_count, 14);
        EXPECT_EQ(run.result->corpus_token_count, 7);
        EXPECT_EQ(run.result->corpus_type_count, 6);
        EXPECT_TRUE(run.sortedRows().contains("run|||2|1"));
        EXPECT_FALSE(run.sortedRows().contains(",|||1|1"));
    }
    // The reference role takes no corpus-wide filter.
    p = paramsFor(s_tagged, "type");
    // The filter is set without naming a role, and the reference role ignores it, so all 3 files
    // are counted.
    p.doc_filter_role = kDocFilterRoleReference;
    p.doc_filters.set_filter(s_tagged, {{"category", {"beta"}}});
    EXPECT_EQ(runList(p).result->file_count, 3);

    // An SQL term keeps document 1 (b.txt).
    p = paramsFor(s_tagged, "type");
    p.use_sql = true;
    SQLParams sql;
    // Document 1 is b.txt, which gives run twice and the, walks and wanted once each.
    sql.search_query = QStringLiteral("[\"docs\", \"doc_id = 1\", \"doc_id\"]");
    const RunLog withSql = runList(p, {}, sql);
    EXPECT_EQ(withSql.result->file_count, 1);
    EXPECT_EQ(withSql.sortedRows(),
              (QStringList{"run|||2|1", "the|||1|1", "walks|||1|1", "wanted|||1|1"}));

    // Context: tokens with "run" right after them (The, the and walks).
    p = paramsFor(s_tagged, "type");
    p.use_context = true;
    ContextParams context;
    context.search_query = "run";
    context.search_with_words = true;
    context.span_left = 0;
    context.span_right = 1;
    // The tokens right before "run" are The and run in a.txt, plus the before run_NN, and walks in
    // b.txt. With Case off, The and the merge into "the" with freq 2 and range 1.
    const RunLog withContext = runList(p, context);
    ASSERT_TRUE(withContext.result) << withContext.warnings.join('\n').toStdString();
    EXPECT_EQ(withContext.sortedRows(), (QStringList{"run|||1|1", "the|||2|1", "walks|||1|1"}));
}

TEST_F(WordListEngineTest, InfoRowRecordsTheRun)
{
    WordListParams p = paramsFor(s_tagged, "type+pos", false, "r*");
    p.min_freq = 2;
    p.use_sql = true;
    SQLParams sql;
    sql.search_query = QString::fromUtf8("[\"docs\", \"doc_id < 9\", \"doc_id\"]|\xc3\xa9");
    ContextParams context;
    context.search_query = "x";
    ASSERT_TRUE(runList(p, context, sql).result);
    EXPECT_EQ(tableRows(s_tagged, "SELECT * FROM wordlist_info"),
              QStringList{"r*|1|0|0|2|1|0|1|x|0|0|0|5|5|0|1|"
                          "\"[\\\"docs\\\", \\\"doc_id < 9\\\", \\\"doc_id\\\"]|\\u00e9\"|"
                          "9|14|3|type+pos"});
    // min_freq 2 keeps run/NN (2) and run/VB (3). headword is NULL because the list type has no
    // headword.
    EXPECT_EQ(tableRows(s_tagged, "SELECT type, pos, headword FROM wordlist ORDER BY 1, 2"),
              (QStringList{"run|NN|NULL", "run|VB|NULL"}));
}

TEST_F(WordListEngineTest, FailingSecondAlternativeKeepsTheFirst)
{
    // The second alternative joins more tables than SQLite allows.
    QStringList many;
    // The middle alternative has 70 words, one joined table each.
    for (int i = 0; i < 70; ++i)
        many << "the";
    for (auto counting :
         {WordListParams::Counting::Auto, WordListParams::Counting::GroupedStatement}) {
        WordListParams p = paramsFor(s_tagged, "type", false, "run|" + many.join(' ') + "|the");
        p.counting = counting;
        const RunLog run = runList(p);
        ASSERT_TRUE(run.result);
        // Only the first alternative's row remains. The failure brings one warning, and the third
        // alternative adds no row.
        EXPECT_EQ(run.sortedRows(), QStringList{"run|||5|2"});
        ASSERT_EQ(run.warnings.size(), 1);
        EXPECT_TRUE(run.warnings.first().startsWith(
            "Error creating the database entries. Check that your search query is valid."));
    }
}

TEST_F(WordListEngineTest, BusyDatabaseEndsWithTheBusyMessage)
{
    auto other = SqliteDb::open(s_plain);
    ASSERT_TRUE(other.ok());
    // The other connection holds a write lock through the whole run and releases it afterwards, so
    // the following tests can use the plain corpus.
    ASSERT_TRUE(other->exec("BEGIN IMMEDIATE").ok());
    const RunLog run = runList(paramsFor(s_plain, "type"));
    other->exec("ROLLBACK");
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings.first().startsWith(
        "Word List could not build the word list because the corpus database is busy."));
    // Even a failed run sends a first progress of -1 and a last of 100, one time label, and
    // exactly one finished signal.
    EXPECT_EQ(run.progress.first(), -1);
    EXPECT_EQ(run.progress.last(), 100);
    EXPECT_EQ(run.timeLabels, QStringList{"Time taken (creating word list)"});
    EXPECT_EQ(run.finished, 1);
}

TEST_F(WordListEngineTest, WordListCorpusRefusedByTheEngineReadByTheReader)
{
    // The word-list corpus is built from CSV rows. The engine refuses it with a single warning and
    // leaves its wordlist table as it was.
    const QString list = word_test::buildWordListCorpus(
        s_dir->path(), "stored", "type,pos,freq\nzebra,NN,3\nant,NN,7\nant,VB,2\n");
    const QStringList before = tableRows(list, "SELECT * FROM wordlist");
    const RunLog engine = runList(paramsFor(list, "type"));
    EXPECT_FALSE(engine.result);
    ASSERT_EQ(engine.warnings.size(), 1);
    EXPECT_TRUE(engine.warnings.first().contains("imported from word lists"));
    EXPECT_EQ(tableRows(list, "SELECT * FROM wordlist"), before);

    WordListParams sort = paramsFor(list, "pos");
    sort.sort_by = "freq";
    // The reader ranks the stored rows by freq on the pos list: ant/NN 7, zebra/NN 3, ant/VB 2.
    // The type column stays empty, and token_count is 7 + 3 + 2 = 12.
    SearcherWordListRef reader(WordListRefParams{list}, sort);
    const RunLog read = record(reader);
    ASSERT_TRUE(read.result) << read.warnings.join('\n').toStdString();
    EXPECT_EQ(read.statuses.first(), "Use Word cache");
    // One row per stored entry, the named columns only, stored totals.
    EXPECT_EQ(read.rows(), (QStringList{"|NN||1|7|1", "|NN||2|3|1", "|VB||3|2|1"}));
    EXPECT_EQ(read.result->token_count, 12);
    EXPECT_EQ(read.result->type_count, 3);
    EXPECT_EQ(tableRows(list, "SELECT * FROM wordlist"), before);
}

TEST_F(WordListEngineTest, HostileListTypeOrSortKeyNeverReachesAStatement)
{
    ASSERT_TRUE(runList(paramsFor(s_plain, "type")).result);
    const QStringList before = tableRows(s_plain, "SELECT * FROM wordlist ORDER BY 1");
    // A list type carrying a quote, a sort key carrying a statement, and the upper-case "TYPE" are
    // all refused, so list types are matched with case. Each run still ends at progress 100 with
    // one finished signal, and the reader refuses the same parameters.
    for (const auto &[listType, sortBy] :
         {std::pair<QString, QString>{"type\"; DROP TABLE corpus; --", "freq"},
          {"type", "freq DESC; DROP TABLE corpus"},
          {"TYPE", "freq"}}) {
        WordListParams p = paramsFor(s_plain, listType);
        p.sort_by = sortBy;
        const RunLog run = runList(p);
        EXPECT_FALSE(run.result);
        ASSERT_EQ(run.warnings.size(), 1);
        EXPECT_EQ(run.progress.last(), 100);
        EXPECT_EQ(run.finished, 1);
        SearcherWordListRef reader(WordListRefParams{s_plain}, p);
        EXPECT_FALSE(record(reader).result);
    }
    EXPECT_EQ(tableRows(s_plain, "SELECT * FROM wordlist ORDER BY 1"), before);
    // The corpus table still holds its 16 rows, and the wordlist table from the first run is
    // unchanged.
    EXPECT_EQ(tableRows(s_plain, "SELECT COUNT(*) FROM corpus"), QStringList{"16"});
}

} // namespace
} // namespace lexmera
