// The collocate worker: the builder's table read back ranked by each sort
// key with ties, the totals, the signals of a run, and runs that end with a
// warning.
#include <gtest/gtest.h>

#include "../../../search/worker_signals.h"
#include "../../word/word_test_corpora.h"
#include "tools/collocate/engine/searcher_collocate.h"

#include <QTemporaryDir>

#include <algorithm>

namespace lexmera {
namespace {

struct WorkerLog : testing::WorkerSignals
{
    std::optional<CollocateResult> result;
    int results = 0;
};

WorkerLog runWorker(const CollocateParams &params, const ContextParams &context = {})
{
    WorkerLog log;
    SearcherCollocate worker(params, context, SQLParams{});
    log.follow(worker);
    QObject::connect(&worker, &SearcherCollocate::signalResult,
                     [&](const CollocateResult &) { ++log.results; });
    log.result = worker.start();
    return log;
}

// "rank:type" in result order, rows of one rank ordered by type (their
// order among themselves is free).
QStringList ranked(const CollocateResult &result)
{
    QStringList out;
    int64_t previous = 0;
    for (const CollocateRow &row : result.rows) {
        EXPECT_GE(row.rank, previous) << "rows in rank order";
        previous = row.rank;
        out << QStringLiteral("%1:%2").arg(row.rank).arg(row.type);
    }
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        return a.section(':', 0, 0).toInt() < b.section(':', 0, 0).toInt();
    });
    for (int i = 0; i < out.size();) {
        int j = i;
        while (j < out.size() && out[j].section(':', 0, 0) == out[i].section(':', 0, 0))
            ++j;
        std::sort(out.begin() + i, out.begin() + j);
        i = j;
    }
    return out;
}

class CollocateWorkerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_plain = word_test::buildTextCorpus(
            s_dir->path(), "plain",
            {{{"d1.txt", "p q x r s x t"}, {"d2.txt", "x u v"}, {"d3.txt", "u new york v w"}}});
        s_words = word_test::buildTextCorpus(s_dir->path(), "words",
                                             {{{"d1.txt", "the cat sat"}, {"d2.txt", "ran cat"}}});
    }
    static void TearDownTestSuite() { delete s_dir; }

    static CollocateParams params(const QString &path, const QString &query)
    {
        CollocateParams p;
        p.corpus_path = path;
        p.search_query = query;
        p.search_with_words = true;
        p.span_left = 2;
        p.span_right = 2;
        p.likelihood_measure_threshold = "All values";
        return p;
    }

    static QTemporaryDir *s_dir;
    static QString s_plain;
    static QString s_words;
};

QTemporaryDir *CollocateWorkerTest::s_dir = nullptr;
QString CollocateWorkerTest::s_plain;
QString CollocateWorkerTest::s_words;

TEST_F(CollocateWorkerTest, RanksFollowEverySortKeyWithTies)
{
    // "x" with spans 2 and 2: r and s are seen twice (one left, one right),
    // p and q once on the left, u and v once on the right; u and v occur
    // twice in the corpus, the others once.
    struct Case
    {
        QString sortBy;
        bool invert;
        QStringList ranks;
    };
    const QList<Case> cases{
        {"type", false, {"1:p", "2:q", "3:r", "4:s", "5:u", "6:v"}},
        {"type", true, {"1:v", "2:u", "3:s", "4:r", "5:q", "6:p"}},
        {"freq_s", false, {"1:u", "1:v", "3:p", "3:q", "3:r", "3:s"}},
        {"freq_lr", false, {"1:r", "1:s", "3:p", "3:q", "3:u", "3:v"}},
        {"freq_l", false, {"1:p", "1:q", "1:r", "1:s", "5:u", "5:v"}},
        {"freq_r", false, {"1:r", "1:s", "1:u", "1:v", "5:p", "5:q"}},
        {"freq_r", true, {"1:p", "1:q", "3:r", "3:s", "3:u", "3:v"}},
        {"range", false, {"1:p", "1:q", "1:r", "1:s", "1:u", "1:v"}},
        {"likelihood", false, {"1:r", "1:s", "3:p", "3:q", "5:u", "5:v"}},
        {"likelihood", true, {"1:u", "1:v", "3:p", "3:q", "5:r", "5:s"}},
        {"effect", false, {"1:r", "1:s", "3:p", "3:q", "5:u", "5:v"}},
    };
    for (const Case &c : cases) {
        CollocateParams p = params(s_plain, "x");
        p.sort_by = c.sortBy;
        p.invert_order = c.invert;
        const WorkerLog log = runWorker(p);
        ASSERT_TRUE(log.result) << c.sortBy.toStdString();
        EXPECT_EQ(ranked(*log.result), c.ranks) << c.sortBy.toStdString() << c.invert;
        EXPECT_EQ(log.result->type_count, 6);
        EXPECT_EQ(log.result->token_count, 8);
    }
}

TEST_F(CollocateWorkerTest, TypeEndRanksByTheReversedText)
{
    CollocateParams p = params(s_words, "cat");
    p.span_left = 1;
    p.span_right = 1;
    p.sort_by = "type";
    EXPECT_EQ(ranked(*runWorker(p).result), (QStringList{"1:ran", "2:sat", "3:the"}));
    p.sort_by = "type_end"; // eht, nar, tas
    EXPECT_EQ(ranked(*runWorker(p).result), (QStringList{"1:the", "2:ran", "3:sat"}));
}

TEST_F(CollocateWorkerTest, RowsCarryTheTableColumnsByName)
{
    CollocateParams p = params(s_plain, "x");
    p.sort_by = "type";
    const WorkerLog log = runWorker(p);
    ASSERT_TRUE(log.result);
    const CollocateRow &r = log.result->rows.at(2);
    EXPECT_EQ(r.value("type").toString(), "r");
    EXPECT_EQ(r.value("rank").toLongLong(), 3);
    EXPECT_EQ(r.value("freq_s").toLongLong(), 4);
    EXPECT_EQ(r.value("freq_lr").toLongLong(), 2);
    EXPECT_EQ(r.value("freq_l").toLongLong(), 1);
    EXPECT_EQ(r.value("freq_r").toLongLong(), 1);
    EXPECT_EQ(r.value("range").toLongLong(), 1);
    EXPECT_EQ(r.value("ids").toString().count(','), 0);
    EXPECT_FALSE(r.value("other").isValid());

    EXPECT_EQ(log.results, 1);
    EXPECT_TRUE(log.warnings.isEmpty());
    EXPECT_EQ(log.progress.first(), -1);
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_EQ(log.times, QStringList{"Time taken (creating collocate list)"});
    EXPECT_EQ(log.finished, 1);
}

TEST_F(CollocateWorkerTest, FailuresEndWithAWarningAndFinished)
{
    // The builder refuses the context: its warning, and an empty record.
    CollocateParams p = params(s_plain, "x");
    p.use_context = true;
    ContextParams context;
    context.search_query = "red cat";
    WorkerLog log = runWorker(p, context);
    ASSERT_TRUE(log.result);
    EXPECT_EQ(log.result->type_count, 0);
    EXPECT_EQ(log.result->token_count, 0);
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings.first().startsWith("Invalid context query:"));
    EXPECT_EQ(log.finished, 1);

    // A sort key outside the eight: refused before any table is touched.
    p = params(s_plain, "x");
    p.sort_by = "freq";
    log = runWorker(p);
    EXPECT_FALSE(log.result);
    EXPECT_EQ(log.results, 0);
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings.first().startsWith("Unknown sort order: \"freq\"."));
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_EQ(log.finished, 1);

    // A builder that stops before it rebuilt the tables: the list of the run
    // before stays in the file but is not this run's result.
    ASSERT_TRUE(runWorker(params(s_plain, "x")).result->type_count > 0);
    p = params(s_plain, "u");
    p.likelihood_measure = "Bogus";
    log = runWorker(p);
    EXPECT_FALSE(log.result);
    EXPECT_EQ(log.results, 0);
    ASSERT_EQ(log.warnings.size(), 1);
    EXPECT_TRUE(log.warnings.first().contains("Bogus"));
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_EQ(log.finished, 1);

    // A corpus without the table (the builder could not open it).
    p = params(s_dir->path() + "/missing/none.db", "x");
    log = runWorker(p);
    EXPECT_FALSE(log.result);
    EXPECT_FALSE(log.warnings.isEmpty());
    EXPECT_EQ(log.progress.last(), 100);
    EXPECT_EQ(log.finished, 1);
}

} // namespace
} // namespace lexmera
