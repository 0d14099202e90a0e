// SearcherNgram and its cache on small corpora made by the corpus creator:
// cache reuse and rebuild (also after a build that failed half way), n-gram
// boundaries and the whitespace option, queries and their alternatives, the
// query-path fallback, open slots with their measures, Case, document
// filters and the held corpus counts, sorting with open slots, stopped runs
// and refused record values; the open-slot functions against hand-computed
// values.
#include <gtest/gtest.h>

#include "../../../search/ui/pane_test_corpora.h"
#include "corpus/store/sqlite_db.h"
#include "tools/ngram/engine/ngram_functions.h"
#include "tools/ngram/engine/searcher_ngram.h"

#include <QTemporaryDir>

namespace lexmera {
namespace {

// Collects everything one run emits: the optional result, each status and warning text in order,
// every progress value, and how many times the finished signal fired, so tests can check that it
// fires exactly once.
struct NgramRun
{
    std::optional<NgramResult> result;
    QStringList statuses, warnings;
    QList<int> progress;
    int finished = 0;
};

// Each call builds a fresh worker and connects every signal before start(), which returns the
// result directly. Statuses sent early in start() would be lost if the connections came later. The
// lambdas capture run by reference, and both run and worker live for the whole start() call.
NgramRun runNgram(const NgramParams &ngram, const NgramSearchParams &search)
{
    NgramRun run;
    SearcherNgram worker(ngram, search);
    QObject::connect(&worker, &SearchWorker::signalWarning,
                     [&](const QString &w) { run.warnings << w; });
    QObject::connect(&worker, &SearchWorker::signalStatus,
                     [&](const QString &s) { run.statuses << s; });
    QObject::connect(&worker, &SearchWorker::signalProgress, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &SearchWorker::signalFinished, [&] { ++run.finished; });
    run.result = worker.start();
    return run;
}

// "w1 w2:freq" per row in result order; an open slot reads "_".
QStringList rowsOf(const NgramResult &result)
{
    QStringList out;
    for (int r = 0; r < result.rows.size(); ++r) {
        QStringList words;
        for (int x = 0; x < result.ngram_size; ++x) {
            // Slot columns are named S0_type, S1_type and so on, by position. A NULL value marks
            // an open slot, so a row "x <open> y" with freq 4 reads "x _ y:4".
            const QVariant v = result.value(r, QStringLiteral("S%1_type").arg(x));
            words << (v.isNull() ? QStringLiteral("_") : v.toString());
        }
        out << words.join(' ') + ':' + result.value(r, "freq").toString();
    }
    return out;
}

// Each test gets its own temporary directory and corpus, so a cache built in one test never
// reaches another. The fixture corpus has two six-word documents and the one-word d3, so size 2
// gives 5 + 5 + 0 = 10 n-gram tokens and size 3 gives 4 + 4 = 8.
class NgramTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString corpus;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // d2 has a capital "The" and a comma between "sat" and "the". These drive the Case and
        // whitespace expectations below.
        corpus = buildTextCorpus(dir.path(), "c",
                                 {{"d1.txt", "the cat sat on the mat"},
                                  {"d2.txt", "The dog sat, the cat ran"},
                                  {"d3.txt", "a"}},
                                 "filename,genre\nd1.txt,news\nd2.txt,fiction\nd3.txt,news\n");
    }

    NgramParams ngram(int size, const QString &listType = "type")
    {
        NgramParams p;
        p.corpus_path = corpus;
        p.ngram_size = size;
        p.list_type = listType;
        return p;
    }

    NgramSearchParams search(const QString &query = QString(), const QString &sortBy = "type")
    {
        NgramSearchParams p;
        p.corpus_path = corpus;
        p.search_query = query;
        p.search_with_words = true;
        p.sort_by = sortBy;
        return p;
    }

    // Counts the rows of the cache table ngram_<size>. The table must exist, because the scalar
    // result is dereferenced unchecked.
    int64_t cacheRows(int size)
    {
        auto db = SqliteDb::open(corpus);
        return db->scalar(QStringLiteral("SELECT COUNT(*) FROM ngram_%1").arg(size))->toLongLong();
    }
};

TEST_F(NgramTest, CacheIsReusedByItsKeyAndRebuiltOtherwise)
{
    // Cache reuse is observed only through this status text.
    auto usedCache = [](const NgramRun &run) {
        return run.statuses.contains("Using N-Gram list cache");
    };
    EXPECT_FALSE(usedCache(runNgram(ngram(2), search())));
    EXPECT_FALSE(usedCache(runNgram(ngram(3), search())));

    // The query, Case, minimum frequency, sort key and a target document filter all differ from
    // the first run, yet the size-2 cache is reused. None of them is part of the cache key.
    NgramSearchParams other = search("the");
    other.search_with_case = true;
    other.min_freq = 2;
    other.sort_by = "range";
    NgramParams filtered = ngram(2);
    filtered.doc_filters.set_filter(corpus, {{"genre", {"news"}}}, "target");
    EXPECT_TRUE(usedCache(runNgram(filtered, other)));

    // only_true_ngrams is part of the key, so this run rebuilds.
    NgramParams trueNgrams = ngram(2);
    trueNgrams.only_true_ngrams = true;
    EXPECT_FALSE(usedCache(runNgram(trueNgrams, search())));
    // "sat, the" is no longer a 2-gram; d3 ("a") never gives one.
    EXPECT_EQ(cacheRows(2), 9);
    EXPECT_TRUE(usedCache(runNgram(trueNgrams, search())));
    // A different list type rebuilds. Going back to the plain settings rebuilds again, so each
    // size holds one cache at a time, replaced in place: the row count returns from 9 to 10.
    EXPECT_FALSE(usedCache(runNgram(ngram(2, "pos"), search())));
    EXPECT_FALSE(usedCache(runNgram(ngram(2), search())));
    EXPECT_EQ(cacheRows(2), 10);
    // The cache of size 3 stayed through the rebuilds of size 2.
    EXPECT_TRUE(usedCache(runNgram(ngram(3), search())));

    // A build stopped before its info row is rebuilt.
    {
        auto db = SqliteDb::open(corpus);
        // Without its info row the cache counts as unfinished and the next run builds it again.
        ASSERT_TRUE(db->exec("DELETE FROM ngram_3_info").ok());
    }
    EXPECT_FALSE(usedCache(runNgram(ngram(3), search())));
}

TEST_F(NgramTest, QueriesTotalsAndCase)
{
    struct Case
    {
        const char *name;
        int size;
        QString query;
        bool caseOn;
        QStringList rows;
    };
    // With Case off, "the" also matches d2's "The dog". A "+" stands for any word in its slot. A
    // two-word query can never fit a size-1 n-gram, so that case gives no rows.
    const QVector<Case> cases = {
        {"second slot", 3, "+ sat", false, {"cat sat on:1", "dog sat the:1"}},
        {"first slot", 2, "the", false, {"the cat:2", "the dog:1", "the mat:1"}},
        {"alternatives", 2, "cat|mat", false, {"cat ran:1", "cat sat:1"}},
        {"case on", 2, "the|The", true, {"The dog:1", "the cat:2", "the mat:1"}},
        {"longer than the n-gram", 1, "the cat", false, {}},
        {"one slot", 1, "sat", false, {"sat:2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NgramSearchParams s = search(c.query);
        s.search_with_case = c.caseOn;
        const NgramRun run = runNgram(ngram(c.size), s);
        ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(rowsOf(*run.result), c.rows);
        // search_type_count must equal the number of rows returned, and the file count stays at 3
        // whatever the query.
        EXPECT_EQ(run.result->search_type_count, c.rows.size());
        EXPECT_EQ(run.result->corpus_file_count, 3);
        EXPECT_EQ(run.progress.last(), 100);
        EXPECT_EQ(run.finished, 1);
    }
    const NgramRun all = runNgram(ngram(2), search());
    // Totals are taken without a query: 10 tokens and 9 types, because "the cat" occurs in d1 and
    // d2.
    EXPECT_EQ(all.result->corpus_token_count, 10);
    EXPECT_EQ(all.result->corpus_type_count, 9); // "the cat" twice
    EXPECT_EQ(all.result->search_token_count, 10);
}

TEST_F(NgramTest, DocumentFilterLowersEveryCount)
{
    NgramParams p = ngram(2);
    // Keeping only news documents leaves d1 and d3: 2 files, and the 5 2-grams of d1, all
    // distinct.
    p.doc_filters.set_filter(corpus, {{"genre", {"news"}}}, "target");
    const NgramRun run = runNgram(p, search());
    EXPECT_EQ(run.result->corpus_file_count, 2);
    EXPECT_EQ(run.result->corpus_token_count, 5);
    EXPECT_EQ(run.result->corpus_type_count, 5);
    EXPECT_EQ(run.result->search_token_count, 5);
    // A filter of the corpus as a whole does not stand in for the reference.
    NgramParams ref = ngram(2);
    // This filter has no "target" argument and the role is "reference", so the target counts still
    // cover all 3 files.
    ref.doc_filters.set_filter(corpus, {{"genre", {"news"}}});
    ref.doc_filter_role = "reference";
    EXPECT_EQ(runNgram(ref, search()).result->corpus_file_count, 3);
}

TEST_F(NgramTest, OpenSlotsWithFillersAndMeasures)
{
    // The corpus gives four 3-grams starting with "x": "x dog y" three times and "x cat y" once.
    // With slot 1 open they merge into one row of freq 4.
    const QString slotCorpus = buildTextCorpus(
        dir.path(), "slots", {{"s.txt", "x dog y x dog y x dog y x cat y q w e r"}});
    NgramParams p = ngram(3);
    p.corpus_path = slotCorpus;
    NgramSearchParams s = search("x");
    s.corpus_path = slotCorpus;
    s.open_slots = 1;
    const NgramRun run = runNgram(p, s);
    ASSERT_EQ(run.result->rows.size(), 1);
    EXPECT_EQ(rowsOf(*run.result), QStringList{"x _ y:4"});
    // Fillers come with their counts. Entropy is -(0.75 log2 0.75 + 0.25 log2 0.25) = 0.811 over
    // log2 of 2 types, and the type-token ratio is 2 types over 4 tokens = 0.5. An open slot has
    // no type id.
    EXPECT_EQ(run.result->value(0, "S1_types").toString(), "dog(3); cat(1)");
    EXPECT_DOUBLE_EQ(run.result->value(0, "S1_entropy").toDouble(), 0.811);
    EXPECT_DOUBLE_EQ(run.result->value(0, "S1_ttratio").toDouble(), 0.5);
    EXPECT_TRUE(run.result->value(0, "S1_type_id").isNull());

    // Size 4, one open slot: slot 1 open, then slot 2 open, one insert each.
    p.ngram_size = 4;
    s.search_query = "x dog";
    const NgramRun four = runNgram(p, s);
    ASSERT_TRUE(four.result.has_value());
    QStringList rows = rowsOf(*four.result);
    EXPECT_TRUE(rows.contains("x _ y x:3")) << rows.join(',').toStdString();
    EXPECT_TRUE(rows.contains("x dog _ x:3")) << rows.join(',').toStdString();
    // Each row opens exactly one slot, and the measures of slot 2 are present only in rows where
    // slot 2 is the open one.
    for (int r = 0; r < four.result->rows.size(); ++r) {
        const bool slot1Open = four.result->value(r, "S1_type").isNull();
        EXPECT_NE(slot1Open, four.result->value(r, "S2_type").isNull());
        EXPECT_EQ(four.result->value(r, "S2_entropy").isNull(), slot1Open);
    }

    // Sorted by word ends, open slots (NULL) come first ascending.
    s.sort_by = "type_end";
    s.search_query.clear();
    p.ngram_size = 3;
    const NgramRun ends = runNgram(p, s);
    ASSERT_FALSE(ends.result->rows.isEmpty());
    EXPECT_TRUE(ends.warnings.isEmpty());
    EXPECT_EQ(ends.result->value(0, "rank").toInt(), 1);

    // More open slots than inner slots: nothing.
    p.ngram_size = 2;
    s.open_slots = 1;
    const NgramRun none = runNgram(p, s);
    ASSERT_TRUE(none.result.has_value());
    EXPECT_TRUE(none.result->rows.isEmpty());
}

// The fillers of an open slot are listed in the order they first occur in
// the corpus (document, then position), in every run and on both routes of
// the cache fill. With Case off, "The" and "the" are two lexicon entries of
// one group: a term read through the lexicon reaches the occurrences of one
// entry before those of the other, which must not reorder the fillers.
TEST_F(NgramTest, OpenSlotFillersInOrderOfFirstOccurrence)
{
    const QString fillers = buildTextCorpus(dir.path(), "fillers",
                                            {{"a.txt", "The cat sat. the dog sat."},
                                             {"b.txt", "the eel sat. The bird sat. the cat sat"},
                                             {"c.txt", "The cow sat. the dog sat"}});
    // Each row of the record with its open-slot columns.
    const auto described = [](const NgramResult &r) {
        QStringList out;
        for (int row = 0; row < r.rows.size(); ++row)
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.value(row, "S0_type").toString(), r.value(row, "S1_types").toString(),
                            r.value(row, "S1_entropy").toString(),
                            r.value(row, "S1_ttratio").toString());
        return out;
    };
    // Both routes of the cache fill are tried. Each route gets every query shape: none, a word, a
    // wildcard, slot placeholders and case alternatives.
    for (const bool reference : {false, true}) {
        for (const QString query : {"", "the", "th*", "+ + sat", "the|The"}) {
            SCOPED_TRACE(
                QStringLiteral("route %1, query \"%2\"").arg(reference).arg(query).toStdString());
            NgramParams p = ngram(3);
            p.corpus_path = fillers;
            p.reference_route = reference;
            NgramSearchParams s = search(query, "freq");
            s.corpus_path = fillers;
            s.open_slots = 1;
            {
                auto db = SqliteDb::open(fillers);
                // Dropping the info row makes the first run of each case build the cache and the
                // second reuse it, so both paths are compared.
                ASSERT_TRUE(db->exec("DROP TABLE IF EXISTS ngram_3_info").ok());
            }
            const NgramRun first = runNgram(p, s);
            const NgramRun second = runNgram(p, s);
            ASSERT_TRUE(first.result && second.result) << first.warnings.join('\n').toStdString();
            EXPECT_FALSE(first.statuses.contains("Using N-Gram list cache"));
            EXPECT_TRUE(second.statuses.contains("Using N-Gram list cache"));
            const QStringList rows = described(*first.result);
            EXPECT_EQ(described(*second.result), rows);
            // "the _ sat" has 7 fillers of 5 types in first-occurrence order: cat (a.txt), dog
            // (a.txt), eel, bird (b.txt), cow (c.txt). Ratio 5/7 = 0.714. Entropy over
            // probabilities 2/7, 2/7, 1/7, 1/7, 1/7 is 2.236, and 2.236 / log2 5 = 0.963.
            EXPECT_TRUE(rows.contains("the cat(2); dog(2); eel(1); bird(1); cow(1) 0.963 0.714"))
                << rows.join('\n').toStdString();
        }
    }
    auto db = SqliteDb::open(fillers);
    // After all the rebuilds in the loop, the database file must still pass SQLite's integrity
    // check.
    EXPECT_EQ(db->scalar("PRAGMA integrity_check")->toString(), "ok");
}

TEST(NgramFunctions, EntropyAndRatioByHand)
{
    struct Case
    {
        const char *values;
        int n, types;
        double entropy, ratio;
    };
    // Values are joined by "<DELIM>". Entropy is normalised by log2 of the number of types: "dog
    // dog dog cat" gives 0.811 / 1. A single type gives 0 rather than a division by log2 1 = 0.
    const QVector<Case> cases = {
        {"dog<DELIM>dog<DELIM>dog<DELIM>cat", 4, 2, 0.8112781244591328, 0.5},
        {"dog", 1, 1, 0.0, 1.0},
        {"dog<DELIM>dog<DELIM>dog", 3, 1, 0.0, 1.0 / 3},
        {"dog<DELIM>cat", 2, 2, 1.0, 1.0},
        {"a<DELIM>b<DELIM>c", 3, 3, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_NEAR(*ngram::normalisedEntropy(c.n, c.values), c.entropy, 1e-12);
        EXPECT_DOUBLE_EQ(*ngram::typeTokenRatio(c.types, c.n), c.ratio);
    }
    // An empty sample has neither measure, so both return an empty optional.
    EXPECT_FALSE(ngram::normalisedEntropy(0, "").has_value());
    EXPECT_FALSE(ngram::typeTokenRatio(0, 0).has_value());
    // Open slots are chosen among the inner slots 1..size-2, in lexicographic order: for size 5
    // and two slots these are slots 1 to 3 taken two at a time. Zero open slots give one empty
    // combination, and size 2 gives none.
    EXPECT_EQ(openSlotCombinations(5, 2), (QVector<QVector<int>>{{1, 2}, {1, 3}, {2, 3}}));
    EXPECT_EQ(openSlotCombinations(4, 0), QVector<QVector<int>>{{}});
    EXPECT_TRUE(openSlotCombinations(2, 1).isEmpty());
}

TEST_F(NgramTest, RefusedValuesNeverReachAStatement)
{
    struct Case
    {
        const char *name;
        QString listType;
        int size;
    };
    // Each value is turned away before any SQL runs: a list type carrying SQL text, a conflated
    // list type, and sizes 0 and 26, which lie outside the accepted range.
    for (const Case &c : QVector<Case>{{"list type", "type); DROP TABLE corpus; --", 2},
                                       {"conflated list type", "type+[pos]", 2},
                                       {"size 0", "type", 0},
                                       {"size 26", "type", 26}}) {
        SCOPED_TRACE(c.name);
        // Each refusal gives no result, exactly one warning and one finished signal. The corpus
        // table survives, and no cache table of that size is created.
        const NgramRun run = runNgram(ngram(c.size, c.listType), search());
        EXPECT_FALSE(run.result.has_value());
        EXPECT_EQ(run.warnings.size(), 1);
        EXPECT_EQ(run.finished, 1);
        auto db = SqliteDb::open(corpus);
        EXPECT_TRUE(db->tableExists("corpus"));
        EXPECT_FALSE(db->tableExists(QStringLiteral("ngram_%1").arg(c.size)));
    }
    // Sort keys outside this run's table fall back to frequency with a warning.
    for (const QString &key :
         {QStringLiteral("S1_entropy"), QStringLiteral("freq; DROP TABLE corpus"),
          QStringLiteral("S0_ttratio")}) {
        SCOPED_TRACE(key.toStdString());
        NgramSearchParams s = search(QString(), key);
        s.open_slots = key == QLatin1String("S0_ttratio") ? 1 : 0;
        const NgramRun run = runNgram(ngram(3), s);
        ASSERT_TRUE(run.result.has_value());
        EXPECT_EQ(run.warnings.size(), 1);
        EXPECT_FALSE(run.result->rows.isEmpty());
        EXPECT_EQ(run.result->value(0, "rank").toInt(), 1);
    }
    // With one open slot, S1_ttratio is a real column, so it sorts without a warning.
    NgramSearchParams measured = search(QString(), "S1_ttratio");
    measured.open_slots = 1;
    const NgramRun run = runNgram(ngram(3), measured);
    EXPECT_TRUE(run.warnings.isEmpty());
    EXPECT_FALSE(run.result->rows.isEmpty());
}

TEST_F(NgramTest, WhitespaceOptionBySeparator)
{
    // One document per separator, each with its own words.
    const QString spaced = buildTextCorpus(dir.path(), "spaced",
                                           {{"1.txt", "aa, ab"},
                                            {"2.txt", "ba  bb"},
                                            {"3.txt", "ca\ncb"},
                                            {"4.txt", "da   \ndb"},
                                            {"5.txt", "ea eb."}});
    struct Case
    {
        const char *name;
        QString query;
        QStringList off, on;
    };
    // With only_true_ngrams on, a comma or a bare line break between the words drops the pair.
    // Repeated spaces, spaces before a line break and a trailing period do not.
    const QVector<Case> cases = {
        {"comma and space", "aa", {"aa ab:1"}, {}},
        {"two spaces", "ba", {"ba bb:1"}, {"ba bb:1"}},
        {"line break alone", "ca", {"ca cb:1"}, {}},
        {"spaces before a final line break", "da", {"da db:1"}, {"da db:1"}},
        {"text after the last token", "ea", {"ea eb:1"}, {"ea eb:1"}},
    };
    for (const bool option : {false, true}) {
        NgramParams p = ngram(2);
        p.corpus_path = spaced;
        p.only_true_ngrams = option;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (option ? " (on)" : " (off)"));
            NgramSearchParams s = search(c.query);
            s.corpus_path = spaced;
            const NgramRun run = runNgram(p, s);
            ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
            EXPECT_EQ(rowsOf(*run.result), option ? c.on : c.off);
        }
    }
}

TEST_F(NgramTest, BuildThatFailsHalfWayIsRebuilt)
{
    // A table holding the name of the second slot's index makes the build
    // fail after the fill, before the info row.
    {
        auto db = SqliteDb::open(corpus);
        // A table with the name the build gives the second slot's index makes the index creation
        // fail after the rows are filled.
        ASSERT_TRUE(db->exec("CREATE TABLE ngram_2_S1_type_id_index (x)").ok());
    }
    const NgramRun failed = runNgram(ngram(2), search("the"));
    {
        auto db = SqliteDb::open(corpus);
        // The failed build wrote no info row, so COUNT(*) is 0. The blocking table is then dropped
        // so the next build can succeed.
        EXPECT_FALSE(db->scalar("SELECT COUNT(*) FROM ngram_2_info")->toBool());
        ASSERT_TRUE(db->exec("DROP TABLE ngram_2_S1_type_id_index").ok());
    }
    const NgramRun rebuilt = runNgram(ngram(2), search("the"));
    // The half-filled cache is not reused. The rebuild gives the full rows and totals, and only
    // the run after it reads the cache.
    EXPECT_FALSE(rebuilt.statuses.contains("Using N-Gram list cache"));
    ASSERT_TRUE(rebuilt.result.has_value());
    EXPECT_EQ(rowsOf(*rebuilt.result), (QStringList{"the cat:2", "the dog:1", "the mat:1"}));
    EXPECT_EQ(rebuilt.result->corpus_token_count, 10);
    EXPECT_TRUE(runNgram(ngram(2), search()).statuses.contains("Using N-Gram list cache"));
}

TEST_F(NgramTest, AlternativesAndSlotsOfTheQuery)
{
    struct Case
    {
        const char *name;
        int size;
        QString query;
        QStringList rows;
    };
    // Each alternative is matched on its own, so a repeated one returns its rows twice. An empty
    // alternative matches every row, so "dog|" lists "dog sat" twice and "|" lists every 1-gram
    // twice. "mat" begins no 2-gram, since it ends d1.
    const QVector<Case> cases = {
        {"plus then a word", 3, "+ on", {"sat on the:1"}},
        {"plus in the middle", 3, "cat + on", {"cat sat on:1"}},
        {"repeated alternative",
         2,
         "mat|cat|cat",
         {"cat ran:1", "cat ran:1", "cat sat:1", "cat sat:1"}},
        {"trailing alternative",
         2,
         "dog|",
         {"cat ran:1", "cat sat:1", "dog sat:1", "dog sat:1", "on the:1", "sat on:1", "sat the:1",
          "the cat:2", "the dog:1", "the mat:1"}},
        {"only bars",
         1,
         "|",
         {"a:1", "a:1", "cat:2", "cat:2", "dog:1", "dog:1", "mat:1", "mat:1", "on:1", "on:1",
          "ran:1", "ran:1", "sat:2", "sat:2", "the:4", "the:4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NgramRun run = runNgram(ngram(c.size), search(c.query));
        ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(rowsOf(*run.result), c.rows);
        EXPECT_TRUE(run.warnings.isEmpty());
    }
}

TEST_F(NgramTest, QueryPathFallbackIsReported)
{
    // The tree parser refuses a leading "_"; so does the older path, which
    // then ends the run with its message.
    const NgramRun run = runNgram(ngram(2), search("_NN"));
    EXPECT_FALSE(run.result.has_value());
    // The fallback is reported both as a status and as the first of exactly two warnings. The
    // second warning is the legacy path's error, which ends the run without a result.
    EXPECT_TRUE(run.statuses.contains("AST parse/compile failed. Falling back to legacy."));
    ASSERT_EQ(run.warnings.size(), 2) << run.warnings.join('\n').toStdString();
    EXPECT_TRUE(run.warnings.at(0).startsWith(
        "AST parse/compile fallback activated. Using legacy QueryProcessor.\n"));
    EXPECT_TRUE(run.warnings.at(1).startsWith("Error creating N-Gram database entries.\n\n"));
    EXPECT_EQ(run.finished, 1);
}

TEST_F(NgramTest, OpenSlotRowsOfSizeFourAndCase)
{
    const QString slotCorpus = buildTextCorpus(
        dir.path(), "four", {{"s.txt", "The big dog ran the big cat ran the red dog sat"}});
    NgramParams p = ngram(4);
    p.corpus_path = slotCorpus;
    struct Case
    {
        const char *name;
        bool caseOn;
        QString query;
        QStringList rows;
        QStringList s1Types, s2Types; // per row, "-" for a closed slot
    };
    const QVector<Case> cases = {
        // "The big dog ran" joins "the big cat ran" only with Case off.
        {"case off",
         false,
         "the big",
         {"the big _ ran:2", "the _ cat ran:1", "the _ dog ran:1"},
         {"-", "big(1)", "big(1)"},
         {"dog(1); cat(1)", "-", "-"}},
        {"case on",
         true,
         "the big",
         {"the _ cat ran:1", "the big _ ran:1"},
         {"big(1)", "-"},
         {"-", "cat(1)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NgramSearchParams s = search(c.query, "freq");
        s.corpus_path = slotCorpus;
        s.open_slots = 1;
        s.search_with_case = c.caseOn;
        const NgramRun run = runNgram(p, s);
        ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(rowsOf(*run.result), c.rows);
        // The loop is bounded by both row counts, so a shorter or longer result cannot index past
        // the expected lists.
        for (int r = 0; r < run.result->rows.size() && r < c.rows.size(); ++r) {
            for (int x : {1, 2}) {
                const QVariant types = run.result->value(r, QStringLiteral("S%1_types").arg(x));
                EXPECT_EQ(types.isNull() ? QStringLiteral("-") : types.toString(),
                          (x == 1 ? c.s1Types : c.s2Types).at(r));
                // An open slot carries fillers and measures but no type id, and a closed slot the
                // reverse. Both columns are checked against the fillers column.
                EXPECT_EQ(run.result->value(r, QStringLiteral("S%1_ttratio").arg(x)).isNull(),
                          types.isNull());
                EXPECT_EQ(run.result->value(r, QStringLiteral("S%1_type_id").arg(x)).isNull(),
                          !types.isNull());
            }
        }
    }
    // By word ends, with open slots: NULL open slots sort first.
    NgramSearchParams ends = search(QString(), "type_end");
    ends.corpus_path = slotCorpus;
    ends.open_slots = 1;
    const NgramRun run = runNgram(p, ends);
    ASSERT_TRUE(run.result.has_value());
    EXPECT_TRUE(run.warnings.isEmpty());
    // The first row sorted by word ends has its second slot open, since NULL sorts before any word
    // when ascending.
    EXPECT_EQ(rowsOf(*run.result).value(0).section(' ', 1, 1), "_");
}

TEST_F(NgramTest, CorpusCountsAreHeldPerCaseAndDocuments)
{
    // Counts the rows of ngram_2_totals, one per held set of corpus counts.
    const auto held = [&] {
        auto db = SqliteDb::open(corpus);
        return db->scalar("SELECT COUNT(*) FROM ngram_2_totals")->toInt();
    };
    NgramSearchParams caseOn = search("the");
    caseOn.search_with_case = true;
    NgramParams filtered = ngram(2);
    filtered.doc_filters.set_filter(corpus, {{"genre", {"news"}}}, "target");
    struct Case
    {
        const char *name;
        NgramParams ngram;
        NgramSearchParams search;
        int64_t types, tokens, files;
        int held;
    };
    // A new query alone adds no held row. Case on and a document filter each add one, giving 1, 1,
    // 2 and 3 rows. With Case on there are still 9 types, because no two 2-grams differ only in
    // case.
    const QVector<Case> cases = {
        {"first run counts", ngram(2), search(), 9, 10, 3, 1},
        {"same inputs reuse", ngram(2), search("cat"), 9, 10, 3, 1},
        {"case on", ngram(2), caseOn, 9, 10, 3, 2},
        {"document filter", filtered, search(), 5, 5, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NgramRun run = runNgram(c.ngram, c.search);
        ASSERT_TRUE(run.result.has_value());
        EXPECT_EQ(run.result->corpus_type_count, c.types);
        EXPECT_EQ(run.result->corpus_token_count, c.tokens);
        EXPECT_EQ(run.result->corpus_file_count, c.files);
        EXPECT_EQ(held(), c.held);
    }
    // Held counts are read back, and go with the cache they were counted on.
    {
        auto db = SqliteDb::open(corpus);
        // Overwriting the held count shows that later runs read it back rather than count again.
        ASSERT_TRUE(db->exec("UPDATE ngram_2_totals SET corpus_type_count = 77").ok());
    }
    EXPECT_EQ(runNgram(ngram(2), search()).result->corpus_type_count, 77);
    NgramParams other = ngram(2);
    other.only_true_ngrams = true;
    // The other cache key rebuilds, which drops the held counts down to one row. The true-n-gram
    // count is 8 types: 9 2-grams without "sat, the", with "the cat" twice.
    runNgram(other, search());
    EXPECT_EQ(held(), 1);
    EXPECT_EQ(runNgram(other, search()).result->corpus_type_count, 8);
}

TEST_F(NgramTest, StoppedRunReportsNothingAndLeavesNoValidCache)
{
    // The stop arrives at the given status: before the cache is built (the
    // builder's statements stop too) or after it, during the statistics.
    struct Case
    {
        const char *name;
        bool cached;
    };
    for (const Case &c : {Case{"while building the cache", false}, Case{"after the cache", true}}) {
        SCOPED_TRACE(c.name);
        if (c.cached) {
            ASSERT_TRUE(runNgram(ngram(3), search()).result.has_value());
        }
        NgramRun run;
        SearcherNgram worker(ngram(3), search());
        QObject::connect(&worker, &SearchWorker::signalWarning,
                         [&](const QString &w) { run.warnings << w; });
        // The stop is requested at the first status, whatever its text. Without a cache that
        // status comes before the build; with one it comes after.
        QObject::connect(&worker, &SearchWorker::signalStatus, [&](const QString &s) {
            if (run.statuses.isEmpty())
                worker.requestStop();
            run.statuses << s;
        });
        bool resulted = false;
        // A stopped run must emit no result signal and no warning, and still finish exactly once.
        QObject::connect(&worker, &SearcherNgram::signalResult, [&] { resulted = true; });
        QObject::connect(&worker, &SearchWorker::signalFinished, [&] { ++run.finished; });
        EXPECT_FALSE(worker.start().has_value());
        EXPECT_FALSE(resulted);
        EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(run.finished, 1);
        // Only a cache completed before the stop may be reused. A build cut short is redone, and
        // either way the full 8 3-grams come back.
        const NgramRun next = runNgram(ngram(3), search());
        EXPECT_EQ(next.statuses.contains("Using N-Gram list cache"), c.cached);
        ASSERT_TRUE(next.result.has_value());
        EXPECT_EQ(next.result->corpus_token_count, 8);
    }
}

} // namespace
} // namespace lexmera
