// Random sets, Full Regex hits, the collocate view, the File View hit list,
// and stopping a run (the stop flag, the worker object and its runner).
#include "corpus/store/connection.h"
#include "tools/kwic/engine/get_file_kwic_hits.h"
#include "tools/kwic/engine/kwic_other_fills.h"
#include "tools/kwic/engine/kwic_run.h"
#include "tools/kwic/engine/kwic_runner.h"

#include "kwic_test_corpus.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>

using namespace lexmera;
using namespace lexmera::kwic_test;

namespace {

// Returns the corpus ids stored in the kwic table, sorted so that two runs can be compared
// whatever order they inserted in. RESULT is not used; the stored hits are read from PATH
// directly.
QVector<int> corpusIds(const KwicSearchResult &result, const QString &path)
{
    Q_UNUSED(result);
    auto db = connect_with_busy_timeout(path);
    auto stmt = db->prepare("SELECT corpus_id FROM kwic ORDER BY corpus_id");
    QVector<int> ids;
    while (stmt->step() == Statement::Step::Row)
        ids << stmt->integer(0);
    return ids;
}

// Joins TIMES copies of TEXT with single spaces; zero copies give an empty string.
QString repeat(const QString &text, int times)
{
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << text;
    return parts.join(' ');
}

// Runs the event loop until RUNNER reports its run finished (or 10 s pass).
bool waitForRun(KwicRunner &runner)
{
    QEventLoop loop;
    bool done = false;
    // done is set only by runFinished, so when the 10-second timer quits the loop first, the
    // function returns false.
    QObject::connect(&runner, &KwicRunner::runFinished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return done;
}

// Each test builds its corpora in its own temporary directory, removed when the fixture is
// destroyed.
class KwicFillsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(KwicFillsTest, RandomSetsAreDeterministicAndFullWhenHitsExist)
{
    // "dog" 1000 times, "cat" 80 times; "a b" 150 times among 20000 "a" and
    // 20000 "b" (a frequency estimate would be far too high).
    const QString path = makeCorpus(
        dir,
        {{"a.txt", repeat("dog", 1000)},
         {"b.txt", repeat("cat", 80)},
         {"c.txt", repeat("a b", 150) + " " + repeat("a c", 19850) + " " + repeat("d b", 19850)}});
    // Each case gives a query, a random set size and the hit count the run must return.
    struct Case
    {
        const char *query;
        int setSize;
        int expected;
    };
    // A set larger than the hits returns all of them (cat: 80). A size of -1 returns all 1000
    // "dog" hits. "a b" fills its set of 100 from its 150 real hits.
    const Case cases[] = {
        {"dog", 100, 100}, {"cat", 100, 80},  {"dog|cat", 100, 180},
        {"zebra", 100, 0}, {"a b", 100, 100}, {"dog", -1, 1000},
    };
    for (const Case &c : cases) {
        KwicParams p = paramsFor(path, c.query);
        p.results_set = c.setSize;
        Recorder rec;
        // The same parameters are run twice, and the stored corpus ids must match, so the draw is
        // deterministic.
        auto first = runKwicSearch(p, {}, {}, rec.sinks());
        ASSERT_TRUE(first) << c.query;
        EXPECT_EQ(first->hit_count, c.expected) << c.query;
        const QVector<int> ids = corpusIds(*first, path);
        auto second = runKwicSearch(p, {}, {}, rec.sinks());
        EXPECT_EQ(corpusIds(*second, path), ids) << c.query;
        // Hits of "dog" hold corpus ids 1 to 1000. A last id above 150 shows that the set is
        // spread through the corpus rather than being the first 100.
        if (c.setSize > 0 && c.expected == c.setSize && QString(c.query) == "dog") {
            // A sample, not the first hits of the corpus.
            EXPECT_GT(ids.last(), 150);
        }
    }
}

TEST_F(KwicFillsTest, FullRegexHitsSpanTokensAndSkipLongOnes)
{
    CorpusOptions options;
    options.fullText = true;
    const QString path = makeCorpus(
        dir, {{"a.txt", "New York is big . New York City is bigger"}, {"b.txt", "no match"}},
        options);
    Recorder rec;
    // The third argument is the context size, 2 here, which limits a Full Regex hit to two tokens.
    KwicParams p = paramsFor(path, "new york", 2);
    p.search_with_full_regex = true;
    p.page_size = 100;
    auto result = runKwicSearch(p, {}, {}, rec.sinks());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_page_fields); // every hit, paged in memory
    ASSERT_EQ(result->hit_count, 2);
    // A hit of two tokens fills R0 and R1 with "New " and "York ", and hit_size records the 2.
    EXPECT_EQ(result->rows.value(0, "R0").toString(), "New ");
    EXPECT_EQ(result->rows.value(0, "R1").toString(), "York ");
    EXPECT_EQ(result->rows.value(1, "hit_size").toInt(), 2);

    // Three tokens with context size 2: skipped, warned once.
    p.search_query = "new york( city)?|is big";
    result = runKwicSearch(p, {}, {}, rec.sinks());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 3); // "is big" also inside "is bigger"
    EXPECT_EQ(rec.warnings.count(
                  "Some Full Regex hits were skipped because they exceed the current context "
                  "size."),
              1);

    // Two matches inside one token give two equal hits of size 1.
    p.search_query = "g";
    p.span_size = 3;
    result = runKwicSearch(p, {}, {}, rec.sinks());
    ASSERT_TRUE(result);
    QStringList hits;
    for (int i = 0; i < result->rows.size(); ++i)
        hits << result->rows.value(i, "R0").toString().trimmed();
    EXPECT_EQ(hits, (QStringList{"big", "bigger", "bigger"}));

    Recorder bad;
    // An invalid pattern still returns a result with zero hits, plus exactly one warning carrying
    // the regex error.
    p.search_query = "(unclosed";
    result = runKwicSearch(p, {}, {}, bad.sinks());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 0);
    ASSERT_EQ(bad.warnings.size(), 1);
    EXPECT_TRUE(bad.warnings[0].startsWith("Invalid Full Regex pattern:\n\n"));
}

TEST_F(KwicFillsTest, FullRegexRandomSetDrawsInDocumentOrder)
{
    CorpusOptions options;
    options.fullText = true;
    const QString path =
        makeCorpus(dir, {{"a.txt", repeat("w", 30)}, {"b.txt", repeat("w", 20)}}, options);
    KwicParams p = paramsFor(path, "w");
    p.search_with_full_regex = true;
    p.results_set = 10;
    QVector<QVector<int>> draws;
    // Seed 7 twice must give the same draw, and seed 8 a different one.
    for (uint64_t seed : {7, 7, 8}) {
        p.random_seed = seed;
        Recorder rec;
        auto result = runKwicSearch(p, {}, {}, rec.sinks());
        ASSERT_TRUE(result);
        ASSERT_EQ(result->hit_count, 10);
        QVector<int> keys;
        for (int i = 0; i < 10; ++i)
            keys << result->rows.value(i, "doc_id").toInt() * 100 +
                        result->rows.value(i, "doc_token_id").toInt();
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
        draws << keys;
    }
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_NE(draws[0], draws[2]);
}

// Matches longer than the context are dropped before the draw, so a set is
// full while enough shown hits exist.
TEST_F(KwicFillsTest, FullRegexRandomSetDrawsAmongShownHitsOnly)
{
    CorpusOptions options;
    options.fullText = true;
    const QString path =
        makeCorpus(dir, {{"a.txt", repeat("w", 12) + " " + repeat("long x y z", 40)}}, options);
    // Only the 12 "w" tokens fit a context of 2; each "long x y z" match has four tokens and is
    // dropped. A set of 10 is therefore still full for every seed.
    KwicParams p = paramsFor(path, "w|long x y z", 2);
    p.search_with_full_regex = true;
    p.results_set = 10;
    for (uint64_t seed : {1, 2, 3}) {
        p.random_seed = seed;
        Recorder rec;
        auto result = runKwicSearch(p, {}, {}, rec.sinks());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->hit_count, 10) << seed;
        EXPECT_TRUE(rec.warnings.contains(
            "Some Full Regex hits were skipped because they exceed the current context size."));
    }
}

TEST_F(KwicFillsTest, CollocateViewCentresEachGivenToken)
{
    const QString path = makeCorpus(dir, {{"a.txt", "a b c d e f g h i j"}});
    // corpus ids: 0 is the blank row, then a=1 ... j=10.
    KwicParams p = paramsFor(path, QString());
    Recorder rec;
    // "2, 5,9" is accepted with a space, and its ids centre b, e and i; the token left of e is d.
    auto result = runKwicCollocateView("x", "2, 5,9", p, rec.sinks());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->has_page_fields);
    ASSERT_EQ(result->hit_count, 3);
    QStringList centres;
    for (int i = 0; i < 3; ++i)
        centres << result->rows.value(i, "R0").toString().trimmed();
    EXPECT_EQ(centres, (QStringList{"b", "e", "i"}));
    EXPECT_EQ(result->rows.value(1, "L1").toString(), "d ");

    // A set of 2 drawn from ten ids returns exactly 2 hits.
    p.results_set = 2;
    p.random_seed = 3;
    result = runKwicCollocateView("x", "1,2,3,4,5,6,7,8,9,10", p, rec.sinks());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 2);
}

TEST_F(KwicFillsTest, CollocateIdsThatAreNotNumbersAreRefused)
{
    const QString path = makeCorpus(dir, {{"a.txt", "a b c"}});
    // Each id list holds something other than plain numbers, such as an empty item or a hex value.
    // Each is refused with no result, one warning and progress ending at 100, and the corpus table
    // still exists afterwards.
    for (const char *ids : {"1); DROP TABLE corpus; --", "1,,2", "0x10", "1 OR 1=1"}) {
        Recorder rec;
        auto result = runKwicCollocateView("x", ids, paramsFor(path, QString()), rec.sinks());
        EXPECT_FALSE(result) << ids;
        EXPECT_EQ(rec.warnings.size(), 1) << ids;
        EXPECT_EQ(rec.progress.last(), 100);
    }
    auto db = connect_with_busy_timeout(path);
    EXPECT_TRUE(db->tableExists("corpus"));
}

TEST_F(KwicFillsTest, FileViewGetsEveryStoredHitOfTheDocument)
{
    const QString path = makeCorpus(dir, {{"a.txt", "x a b x a b"}, {"b.txt", "a b"}});
    KwicParams p = paramsFor(path, "a b");
    // With a page size of 1, only the first hit would fit a page, yet the File View reader must
    // still see every stored hit.
    p.page_size = 1;
    Recorder rec;
    ASSERT_TRUE(runKwicSearch(p, {}, {}, rec.sinks()));
    GetFileKWICHits reader({path, 0, {5, 6}});
    const FileKwicHits hits = reader.get_hits();
    // In "x a b x a b", with ids starting at 1, the two "a b" hits are tokens 2–3 and 5–6. The
    // clicked hit, 5–6, is the second one, index 1.
    EXPECT_EQ(hits.hits, (QVector<QVector<int64_t>>{{2, 3}, {5, 6}}));
    EXPECT_EQ(hits.clicked_index, 1);
    reader.close();
    // A second close is allowed.
    reader.close();

    // A missing database yields no hits and exactly one warning.
    GetFileKWICHits missing({dir.filePath("missing.db"), 0, {}});
    int warnings = 0;
    QObject::connect(&missing, &GetFileKWICHits::signalWarning, [&] { ++warnings; });
    EXPECT_TRUE(missing.get_hits().hits.isEmpty());
    EXPECT_EQ(warnings, 1);
}

TEST_F(KwicFillsTest, StopInterruptsTheRunningStatement)
{
    const QString path = makeCorpus(dir, {{"a.txt", repeat("alpha beta", 200)}});
    KwicStopFlag stop;
    Recorder rec;
    // REGEXP reports the invalid pattern from inside the running statement;
    // the stop requested there interrupts that very statement.
    rec.onWarning = [&stop](const QString &) { stop.requestStop(); };
    KwicParams p = paramsFor(path, "(alpha");
    p.search_with_regex = true;
    auto result = runKwicSearch(p, {}, {}, rec.sinks(), &stop);
    EXPECT_FALSE(result);
    EXPECT_EQ(rec.warnings.size(), 1); // the REGEXP warning only; a stop warns nothing
    EXPECT_EQ(rec.progress.last(), 100);
    // The run never reaches its final fetching step.
    EXPECT_FALSE(rec.statuses.contains("Step 4/4: Fetching rows and sending to viewer"));

    // Stopped before the start: nothing runs.
    Recorder idle;
    EXPECT_FALSE(runKwicSearch(paramsFor(path, "alpha"), {}, {}, idle.sinks(), &stop));
    EXPECT_TRUE(idle.warnings.isEmpty());
    EXPECT_EQ(idle.progress, (QList<int>{-1, 100}));
}

TEST_F(KwicFillsTest, RunnerRunsTheWorkerInItsThreadAndWaitsWhenDestroyed)
{
    const QString path = makeCorpus(dir, {{"a.txt", repeat("alpha beta", 500)}});
    {
        // The runner takes ownership of each worker passed to start. Results are connected with
        // the runner as context and collected in this thread.
        KwicRunner runner;
        auto worker = std::make_unique<SearcherKwic>();
        worker->configure_start(paramsFor(path, "alpha"), {}, {});
        QVector<KwicSearchResult> results;
        QObject::connect(worker.get(), &SearcherKwic::signalResult, &runner,
                         [&](const KwicSearchResult &r) { results << r; });
        ASSERT_TRUE(runner.start(std::move(worker), &SearcherKwic::run_start));
        EXPECT_TRUE(waitForRun(runner));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].hit_count, 500);
        // After runFinished the runner no longer reports a run.
        EXPECT_FALSE(runner.isRunning());

        // A page fetch through the same runner.
        auto fetch = std::make_unique<SearcherKwic>();
        // The same runner is reused for a page fetch; the fetch must return 100 rows of the 500
        // hits.
        fetch->configure_fetch_page(paramsFor(path, "alpha"), 101, 100);
        results.clear();
        QObject::connect(fetch.get(), &SearcherKwic::signalResult, &runner,
                         [&](const KwicSearchResult &r) { results << r; });
        ASSERT_TRUE(runner.start(std::move(fetch), &SearcherKwic::run_fetch_page));
        EXPECT_TRUE(waitForRun(runner));
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].rows.size(), 100);
    }
    // Destroyed while a run goes on: it is stopped and waited for.
    for (int i = 0; i < 3; ++i) {
        auto runner = std::make_unique<KwicRunner>();
        auto worker = std::make_unique<SearcherKwic>();
        worker->configure_start(paramsFor(path, "alpha beta"), {}, {});
        ASSERT_TRUE(runner->start(std::move(worker), &SearcherKwic::run_start));
        runner.reset();
    }
}

TEST_F(KwicFillsTest, OwnerStopInterruptsTheStatementRunningInTheWorkerThread)
{
    const QString path = makeCorpus(dir, {{"a.txt", repeat("alpha beta", 50)}});
    KwicRunner runner;
    auto worker = std::make_unique<SearcherKwic>();
    KwicParams p = paramsFor(path, "(alpha");
    p.search_with_regex = true;
    worker->configure_start(p, {}, {});
    // REGEXP warns from inside the running statement; the worker thread then
    // waits there until the owner has asked for the stop (slots run in the
    // order they were connected, so the owner's queued one comes first).
    std::promise<void> stopped;
    std::future<void> stoppedFuture = stopped.get_future();
    Qt::HANDLE workerThread = nullptr;
    bool stopSent = false;
    // This slot has the runner as context and runs in this thread after the warning is queued, and
    // it asks for the stop. std::exchange makes sure the promise is set only once, since setting a
    // std::promise twice throws.
    QObject::connect(worker.get(), &SearcherKwic::signalWarning, &runner, [&](const QString &) {
        runner.stop();
        if (!std::exchange(stopSent, true))
            stopped.set_value();
    });
    // The direct connection runs in the worker thread. It records that thread's id and blocks
    // there until the owner's stop has been sent.
    QObject::connect(
        worker.get(), &SearcherKwic::signalWarning, worker.get(),
        [&](const QString &) {
            workerThread = QThread::currentThreadId();
            stoppedFuture.wait();
        },
        Qt::DirectConnection);
    bool gotResult = false;
    QList<int> progress;
    QObject::connect(worker.get(), &SearcherKwic::signalResult, &runner,
                     [&](const KwicSearchResult &) { gotResult = true; });
    QObject::connect(worker.get(), &SearcherKwic::signalProgress, &runner,
                     [&](int v) { progress << v; });
    ASSERT_TRUE(runner.start(std::move(worker), &SearcherKwic::run_start));
    ASSERT_TRUE(waitForRun(runner));
    // The warning was raised in a thread other than the test's, so the stop really crossed
    // threads.
    EXPECT_NE(workerThread, QThread::currentThreadId());
    // The stopped run delivers no result, but its progress still ends at 100.
    EXPECT_FALSE(gotResult);
    EXPECT_EQ(progress.value(progress.size() - 1), 100);
}

} // namespace
