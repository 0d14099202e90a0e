// The n-gram engine's in-memory routes against the grouped statements they
// replaced (kept as the reference route): the cache `ngram_N` filled from one
// pass over the corpus equals the self-join's rows in the same order, and the
// statistics `ngram_N_stats`, the ranked record and the corpus totals equal
// those of the grouped statements, over sizes, list types, the whitespace
// option, queries, document filters, minimums, sort keys and Case on and off.
// Also: statistics replaced by a smaller list leave no free pages.
#include <gtest/gtest.h>

#include "route_tables.h"
#include "tools/ngram/engine/searcher_ngram.h"

#include <QTemporaryDir>

namespace lexmera {
namespace {

// The rows of the cache table, of the statistics table and of the returned result, compared whole
// between the two routes.
struct Outcome
{
    QStringList cache, stats, record;
};

// Flattens a result into text: a first line with the corpus and search totals, then one line per
// row with rowid, rank, frequency, range and, for each slot, its type and type id. A null type is
// written "<null>", so it stays distinct from an empty one.
QStringList recordRows(const NgramResult &r)
{
    QStringList out = {QStringLiteral("totals %1 %2 %3 %4 %5")
                           .arg(r.corpus_type_count)
                           .arg(r.corpus_token_count)
                           .arg(r.corpus_file_count)
                           .arg(r.search_type_count)
                           .arg(r.search_token_count)};
    for (int row = 0; row < r.rows.size(); ++row) {
        QStringList cells = {QString::number(r.rows.rowid(row)), QString::number(r.rows.rank(row)),
                             QString::number(r.rows.freq(row)), QString::number(r.rows.range(row))};
        for (int x = 0; x < r.ngram_size; ++x) {
            const QString type = r.rows.slotType(row, x);
            cells << (type.isNull() ? QStringLiteral("<null>") : type)
                  << r.rows.slotTypeId(row, x).toString();
        }
        out << cells.join(QLatin1Char(' '));
    }
    return out;
}

class NgramRoutes : public ::testing::Test
{
protected:
    // Each test gets a new temporary directory and a new corpus built in it.
    QTemporaryDir dir;
    QString corpus;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        corpus = testing::buildRouteCorpus(dir.path());
    }

    // Opens its own connection for each statement, which is closed on return, before any worker
    // runs.
    void exec(const QString &sql)
    {
        auto db = SqliteDb::open(corpus);
        ASSERT_TRUE(db.ok());
        db->exec(sql);
    }

    // Runs one route and reads back both tables and the result. With rebuild, ngram_N_info is
    // dropped so that the route fills ngram_N itself. If the run gives no result, `record` stays
    // empty.
    Outcome run(NgramParams ngram, NgramSearchParams search, bool reference, bool rebuild)
    {
        const int n = ngram.ngram_size;
        if (rebuild)
            exec(QStringLiteral("DROP TABLE IF EXISTS ngram_%1_info").arg(n));
        // The held totals are counted again by each route.
        exec(QStringLiteral("DROP TABLE IF EXISTS ngram_%1_totals").arg(n));
        // true selects the grouped statements, false the in-memory route.
        ngram.reference_route = reference;
        SearcherNgram worker(ngram, search);
        const std::optional<NgramResult> result = testing::runWithoutWarnings(worker);
        Outcome out;
        // The tables are read after the worker has finished, whether or not it returned a result.
        out.cache = testing::tableRows(corpus, QStringLiteral("ngram_%1").arg(n));
        out.stats = testing::tableRows(corpus, QStringLiteral("ngram_%1_stats").arg(n));
        if (result)
            out.record = recordRows(*result);
        return out;
    }
};

TEST_F(NgramRoutes, CacheFilledInMemoryEqualsTheSelfJoin)
{
    struct Case
    {
        int size;
        QString listType;
        bool trueNgrams;
    };
    // Sizes 1 to 4, three list types, and the whitespace option on and off.
    const QVector<Case> cases = {{1, "type", false},    {2, "type", false},
                                 {3, "type", false},    {2, "type", true},
                                 {3, "type+pos", true}, {4, "headword+pos", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("size %1, %2, whitespace %3")
                         .arg(c.size)
                         .arg(c.listType)
                         .arg(c.trueNgrams)
                         .toStdString());
        NgramParams ngram;
        ngram.corpus_path = corpus;
        ngram.ngram_size = c.size;
        ngram.list_type = c.listType;
        ngram.only_true_ngrams = c.trueNgrams;
        NgramSearchParams search;
        search.corpus_path = corpus;
        search.search_with_words = true;
        // The reference route runs first; each route rebuilds the cache from scratch.
        const Outcome reference = run(ngram, search, true, true);
        const Outcome inMemory = run(ngram, search, false, true);
        // Without this check, two empty caches would compare equal.
        ASSERT_FALSE(reference.cache.isEmpty());
        EXPECT_EQ(inMemory.cache, reference.cache);
        EXPECT_EQ(inMemory.stats, reference.stats);
        EXPECT_EQ(inMemory.record, reference.record);
    }
}

TEST_F(NgramRoutes, StatisticsCountedInMemoryEqualTheGroupedStatements)
{
    struct Case
    {
        const char *name;
        QString query;
        QString sortBy = QStringLiteral("freq");
        bool invert = false;
        int minFreq = 1;
        int minRange = 1;
        bool filter = false;
    };
    // The fields are filled in order: name, query, sort key, invert, minimum frequency, minimum
    // range, filter; so a case setting the filter must also give every field before it.
    const QVector<Case> cases = {
        {"whole list", ""},
        {"whole list by type, inverted", "", "type", true},
        {"first slot", "the", "type"},
        {"second slot", "+ cat", "type_end"},
        {"alternatives and a trailing bar", "the|cat|", "range"},
        {"wildcard", "t*", "type", true},
        {"phrase", "the cat", "freq", true},
        {"minimums", "", "freq", false, 2, 2},
        {"document filter", "the", "type", false, 1, 1, true},
        {"whole list under a document filter", "", "range", true, 1, 1, true},
        {"open alternatives of every length", "+ +|+|+ + +", "type_end"},
        {"longer than the n-gram", "the cat sat on"},
    };
    for (const int size : {2, 3}) {
        NgramParams ngram;
        ngram.corpus_path = corpus;
        ngram.ngram_size = size;
        // The cache of this size, built once.
        {
            NgramSearchParams search;
            search.corpus_path = corpus;
            run(ngram, search, false, true);
        }
        for (const bool caseOn : {false, true}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(QStringLiteral("size %1, %2, Case %3")
                                 .arg(size)
                                 .arg(QString::fromLatin1(c.name))
                                 .arg(caseOn)
                                 .toStdString());
                // A copy, so that the document filter of one case does not carry over to the next.
                NgramParams np = ngram;
                if (c.filter)
                    np.doc_filters.set_filter(corpus, {{"genre", {"fiction"}}}, "target");
                NgramSearchParams search;
                search.corpus_path = corpus;
                search.search_query = c.query;
                search.search_with_words = true;
                search.search_with_case = caseOn;
                search.sort_by = c.sortBy;
                search.invert_order = c.invert;
                search.min_freq = c.minFreq;
                search.min_range = c.minRange;
                // Both routes start without ngram_N_totals, since run drops it every time.
                const Outcome reference = run(np, search, true, false);
                const Outcome inMemory = run(np, search, false, false);
                EXPECT_EQ(inMemory.stats, reference.stats);
                EXPECT_EQ(inMemory.record, reference.record);
            }
        }
    }
}

// Statistics replaced by a much smaller list leave no free pages in the
// corpus file: the new list takes the old one's pages first and the rest go
// back to the file system within the run.
TEST(NgramResultPages, ReplacedStatisticsLeaveNoFreePages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Some 20,000 two-word sequences, most of them distinct.
    QByteArray text;
    // A linear congruential generator that wraps modulo 2^32; v falls in 0 to 2999 and is spelled
    // as "w" plus three letters, v%26, v/26%26 and v/676. v=1 gives "wbaa", the query used below.
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        const uint32_t v = (x >> 8) % 3000;
        text += QByteArray("w") + char('a' + v % 26) + char('a' + v / 26 % 26) +
                char('a' + v / 676) + ' ';
    }
    const QString corpus = buildTextCorpus(dir.path(), "pages", {{"a.txt", text}});
    const auto pragma = [&](const char *name) {
        auto db = SqliteDb::open(corpus);
        if (!db.ok())
            return int64_t(-1);
        const auto value = db->scalar(QStringLiteral("PRAGMA ") + QLatin1String(name));
        return value ? int64_t(value->toLongLong()) : int64_t(-1);
    };
    // In SQLite, auto_vacuum 2 is incremental mode.
    ASSERT_EQ(pragma("auto_vacuum"), 2) << "new corpora give pages back incrementally";

    NgramParams ngram;
    ngram.corpus_path = corpus;
    ngram.ngram_size = 2;
    NgramSearchParams search;
    search.corpus_path = corpus;
    search.search_with_words = true;
    // Both routes are checked on the same corpus, in-memory first.
    for (const bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "grouped statements" : "in memory");
        ngram.reference_route = reference;
        search.search_query.clear(); // every 2-gram
        {
            SearcherNgram worker(ngram, search);
            const std::optional<NgramResult> whole = testing::runWithoutWarnings(worker);
            ASSERT_TRUE(whole.has_value());
            ASSERT_GT(whole->rows.size(), 10000);
        }
        const int64_t pagesWithWholeList = pragma("page_count");
        search.search_query = QStringLiteral("wbaa");
        SearcherNgram worker(ngram, search);
        ASSERT_TRUE(testing::runWithoutWarnings(worker).has_value());
        // No free pages are left, and the file has shrunk by more than 100 pages from its size
        // with the whole list.
        EXPECT_EQ(pragma("freelist_count"), 0);
        EXPECT_LT(pragma("page_count"), pagesWithWholeList - 100);
    }
}

} // namespace
} // namespace lexmera
