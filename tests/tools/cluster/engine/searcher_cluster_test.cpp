// SearcherCluster on small corpora made by the corpus creator: sides and
// slots, document and blank-row boundaries, the whitespace test, minimums,
// plans, sorting and ranks, Case with wildcards, the file count under
// document filters, refused records and a failing side.
#include <gtest/gtest.h>

#include "../../../search/ui/pane_test_corpora.h"
#include "../../kwic/engine/kwic_test_corpus.h"
#include "corpus/sqlite_db.h"
#include "tools/cluster/engine/searcher_cluster.h"

#include <QTemporaryDir>

namespace lexmera {
namespace {

struct ClusterRun
{
    std::optional<ClusterResult> result;
    QStringList warnings;
    QList<int> progress;
    QStringList times;
    int finished = 0;
};

ClusterRun runCluster(const ClusterParams &params, const ContextParams &context = {},
                      const SQLParams &sql = {})
{
    ClusterRun run;
    SearcherCluster worker(params, context, sql);
    QObject::connect(&worker, &SearchWorker::signalWarning,
                     [&](const QString &w) { run.warnings << w; });
    QObject::connect(&worker, &SearchWorker::signalProgress, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &SearchWorker::signalTime,
                     [&](const QString &label, double) { run.times << label; });
    QObject::connect(&worker, &SearchWorker::signalFinished, [&] { ++run.finished; });
    run.result = worker.start();
    return run;
}

// "w1 w2:freq:range" per row in result order; a missing slot reads "-".
QStringList rowsOf(const ClusterResult &result)
{
    QStringList out;
    for (const ClusterRow &row : result.rows) {
        QStringList words;
        for (const QString &s : row.words)
            words << (s.isNull() ? QStringLiteral("-") : s);
        out << QStringLiteral("%1:%2:%3").arg(words.join(' ')).arg(row.freq).arg(row.range);
    }
    return out;
}

class ClusterTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString corpus;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        corpus = buildTextCorpus(dir.path(), "c",
                                 {{"d1.txt", "the cat sat on the mat"},
                                  {"d2.txt", "the cat ran, the dog sat"},
                                  {"d3.txt", "a cat"}},
                                 "filename,genre\nd1.txt,news\nd2.txt,fiction\nd3.txt,news\n");
    }

    ClusterParams params(const QString &query, int size, const QString &position = "left")
    {
        ClusterParams p;
        p.corpus_path = corpus;
        p.search_query = query;
        p.search_with_words = true;
        p.size = size;
        p.position = position;
        p.sort_by = "type";
        return p;
    }
};

TEST_F(ClusterTest, SidesSizesAndBoundaries)
{
    struct Case
    {
        const char *name;
        QString query;
        int size;
        QString position;
        QStringList rows;
    };
    const QVector<Case> cases = {
        // d3's "cat" is the document's last word: no left cluster.
        {"left side", "cat", 2, "left", {"cat ran:1:1", "cat sat:1:1"}},
        {"right side", "cat", 2, "right", {"a cat:1:1", "the cat:2:2"}},
        // One row per side, never merged.
        {"one word both sides", "cat", 1, "leftright", {"cat:3:3", "cat:3:3"}},
        {"query as long as size", "the cat", 2, "leftright", {"the cat:2:2", "the cat:2:2"}},
        // d1 ends with "mat" and d2 begins with "the": nothing joins them.
        {"no cluster across documents", "mat", 2, "left", {}},
        {"right side longer than query", "sat", 3, "right", {"the cat sat:1:1", "the dog sat:1:1"}},
        // The comma between "ran" and "the" does not break the cluster.
        {"punctuation between words", "ran", 2, "left", {"ran the:1:1"}},
        {"empty query", "", 2, "left", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClusterRun run = runCluster(params(c.query, c.size, c.position));
        ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(rowsOf(*run.result), c.rows);
        EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join('\n').toStdString();
        int64_t tokens = 0;
        for (const ClusterRow &row : run.result->rows)
            tokens += row.freq;
        EXPECT_EQ(run.result->token_count, tokens);
        EXPECT_EQ(run.result->type_count, c.rows.size());
        EXPECT_EQ(run.result->file_count, 3);
        EXPECT_EQ(run.result->cluster_size, c.size);
        EXPECT_EQ(run.progress.first(), -1);
        EXPECT_EQ(run.progress.last(), 100);
        EXPECT_EQ(run.times, QStringList{"Time taken (creating cluster list)"});
        EXPECT_EQ(run.finished, 1);
    }
}

TEST_F(ClusterTest, WhitespaceOptionAndMinimums)
{
    ClusterParams p = params("ran", 2);
    p.only_true_clusters = true;
    EXPECT_EQ(rowsOf(*runCluster(p).result), QStringList());
    // The text after the last slot is not tested: "cat ran" is followed by ", ".
    p = params("ran", 2, "right");
    p.only_true_clusters = true;
    EXPECT_EQ(rowsOf(*runCluster(p).result), QStringList{"cat ran:1:1"});

    p = params("the", 2);
    EXPECT_EQ(rowsOf(*runCluster(p).result),
              (QStringList{"the cat:2:2", "the dog:1:1", "the mat:1:1"}));
    p.min_freq = 2;
    EXPECT_EQ(rowsOf(*runCluster(p).result), QStringList{"the cat:2:2"});
    p.min_freq = 1;
    p.min_range = 2;
    EXPECT_EQ(rowsOf(*runCluster(p).result), QStringList{"the cat:2:2"});
}

TEST_F(ClusterTest, BlankRowInsideClusterDoesNotBreakIt)
{
    // A blank row has no lexical position; put one between "the" and "cat".
    {
        auto db = SqliteDb::open(corpus);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(db->exec("INSERT INTO corpus (id, doc_id, doc_token_id, doc_lex_token_id, "
                             "type_id, type, type_lc, type_ws) SELECT 1000, doc_id, 99, NULL, "
                             "NULL, '', '', '\n' FROM corpus WHERE doc_id = (SELECT MIN(doc_id) "
                             "FROM docs) LIMIT 1")
                        .ok());
    }
    EXPECT_EQ(rowsOf(*runCluster(params("the", 2)).result),
              (QStringList{"the cat:2:2", "the dog:1:1", "the mat:1:1"}));
}

TEST_F(ClusterTest, StarPlansTiesAndSortKeys)
{
    const QString stars =
        buildTextCorpus(dir.path(), "stars", {{"s.txt", "x y x z y p a p a q b q b r c"}});
    ClusterParams p = params("x * y", 3);
    p.corpus_path = stars;
    // "x y" and "x + y" are two statements, each with its own rows.
    EXPECT_EQ(rowsOf(*runCluster(p).result), (QStringList{"x y x:1:1", "x z y:1:1"}));

    p = params("p|q|r", 2);
    p.corpus_path = stars;
    p.sort_by = "freq";
    const ClusterRun tied = runCluster(p);
    ASSERT_EQ(tied.result->rows.size(), 3);
    EXPECT_EQ(tied.result->rows.at(0).rank, 1);
    EXPECT_EQ(tied.result->rows.at(1).rank, 1);
    EXPECT_EQ(tied.result->rows.at(2).rank, 3);
    EXPECT_EQ(rowsOf(*tied.result).last(), "r c:1:1");
    p.invert_order = true;
    EXPECT_EQ(rowsOf(*runCluster(p).result).first(), "r c:1:1");

    const QString ends = buildTextCorpus(dir.path(), "ends", {{"e.txt", "ab cb ba"}});
    p = params("+", 1);
    p.corpus_path = ends;
    EXPECT_EQ(rowsOf(*runCluster(p).result), (QStringList{"ab:1:1", "ba:1:1", "cb:1:1"}));
    // By word ends: "ab" and "cb" (both ending in "b") stand together after "ba".
    p.sort_by = "type_end";
    EXPECT_EQ(rowsOf(*runCluster(p).result), (QStringList{"ba:1:1", "ab:1:1", "cb:1:1"}));
}

TEST_F(ClusterTest, CaseOptionWithWildcard)
{
    const QString caps =
        buildTextCorpus(dir.path(), "caps", {{"a.txt", "Apple apple Apricot apricot banana"}});
    ClusterParams p = params("Ap*", 1);
    p.corpus_path = caps;
    p.search_with_case = true;
    EXPECT_EQ(rowsOf(*runCluster(p).result), (QStringList{"Apple:1:1", "Apricot:1:1"}));
    p.search_with_case = false;
    EXPECT_EQ(rowsOf(*runCluster(p).result), (QStringList{"apple:2:1", "apricot:2:1"}));
}

TEST_F(ClusterTest, PosListGroupsByEverySlot)
{
    QTemporaryDir tagged;
    const QString path = kwic_test::makeCorpus(
        tagged, {{"t.txt", "big_JJ red_JJ dog_NN big_JJ run_VB dog_NN big_JJ red_JJ dog_NN"}});
    ClusterParams p = params("+ dog", 3, "right");
    p.corpus_path = path;
    p.list_type = "pos";
    EXPECT_EQ(rowsOf(*runCluster(p).result), (QStringList{"JJ JJ NN:2:1", "JJ VB NN:1:1"}));
}

TEST_F(ClusterTest, FileCountFollowsTheRoleFilter)
{
    struct Case
    {
        const char *name;
        QString storedRole; // "" = the filter of the corpus as a whole
        QString searchedRole;
        int files;
    };
    const QVector<Case> cases = {
        {"target filter", "target", "", 2},
        {"corpus-wide filter stands in for target", "", "target", 2},
        {"no fallback for reference", "", "reference", 3},
        {"reference filter", "reference", "reference", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClusterParams p = params("cat", 1);
        p.doc_filters.set_filter(corpus, {{"genre", {"news"}}}, c.storedRole);
        p.doc_filter_role = c.searchedRole;
        EXPECT_EQ(runCluster(p).result->file_count, c.files);
    }
}

TEST_F(ClusterTest, TablesAndInfoRow)
{
    ClusterParams p = params("cat", 2);
    SQLParams sql;
    sql.search_query = QStringLiteral("[\"docs\", \"doc_id > 0\", \"doc_id\"]");
    ASSERT_TRUE(runCluster(p, {}, sql).result.has_value());
    auto db = SqliteDb::open(corpus);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM clusters")->toInt(), 2);
    EXPECT_EQ(db->scalar("SELECT search_sql_query FROM clusters_info")->toString(),
              "\"[\\\"docs\\\", \\\"doc_id > 0\\\", \\\"doc_id\\\"]\"");
    EXPECT_EQ(db->scalar("SELECT position || size || list_type FROM clusters_info")->toString(),
              "left2type");
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                         "('clusters_freq_idx', 'clusters_range_idx')")
                  ->toInt(),
              2);
}

TEST_F(ClusterTest, HostileRecordValuesEndTheRunBeforeAnyStatement)
{
    struct Case
    {
        const char *name;
        QString listType, position, sortBy;
        int size;
    };
    const QVector<Case> cases = {
        {"list type", "type; DROP TABLE corpus", "left", "freq", 2},
        {"conflated list type", "type+[pos]", "left", "freq", 2},
        {"position", "type", "middle", "freq", 2},
        {"sort key", "type", "left", "freq; DROP TABLE corpus", 2},
        {"size", "type", "left", "freq", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClusterParams p = params("cat", c.size);
        p.list_type = c.listType;
        p.position = c.position;
        p.sort_by = c.sortBy;
        const ClusterRun run = runCluster(p);
        EXPECT_FALSE(run.result.has_value());
        ASSERT_EQ(run.warnings.size(), 1);
        EXPECT_TRUE(run.warnings.first().contains("was not built"))
            << run.warnings.first().toStdString();
        EXPECT_EQ(run.progress.last(), 100);
        EXPECT_EQ(run.finished, 1);
        auto db = SqliteDb::open(corpus);
        EXPECT_TRUE(db->tableExists("corpus"));
        EXPECT_FALSE(db->tableExists("clusters"));
    }
}

TEST_F(ClusterTest, MissingCorpusEndsTheRunWithOneWarning)
{
    ClusterParams p = params("cat", 2);
    p.corpus_path = dir.filePath("missing.db");
    const ClusterRun run = runCluster(p);
    EXPECT_FALSE(run.result.has_value());
    EXPECT_EQ(run.warnings.size(), 1);
    EXPECT_EQ(run.progress.last(), 100);
    EXPECT_EQ(run.finished, 1);
}

} // namespace
} // namespace lexmera
