// SearcherCluster on small corpora made by the corpus creator: sides and
// slots, document and blank-row boundaries, the whitespace test, minimums,
// plans, sorting and ranks, Case with wildcards, the file count under
// document filters, refused records and a failing side; wildcards anywhere
// in the query against a word-by-word count, and the database's work for a
// wildcard before the word against one after it.
#include <gtest/gtest.h>

#include "../../../corpus/corpus_work.h"
#include "../../../search/ui/pane_test_corpora.h"
#include "../../kwic/engine/kwic_test_corpus.h"
#include "corpus/store/sqlite_db.h"
#include "tools/cluster/engine/searcher_cluster.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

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

// The clusters of QUERY over DOCS (each a list of words), counted word by
// word: per side and alternative, for every hit (a run of the
// alternative's length whose words equal its components, "+" any word)
// whose slots all lie in its document, the SIZE words that begin (left) or
// end (right) with it. "w1 w2:freq:range" per row, sorted.
QStringList countedClusters(const QVector<QStringList> &docs, const QString &query, int size,
                            const QString &position, int minFreq = 1, int minRange = 1)
{
    QStringList rows;
    for (const bool right : {false, true}) {
        if (position == (right ? "left" : "right"))
            continue;
        for (const QString &alternative : query.split('|')) {
            const QStringList components = alternative.split(' ', Qt::SkipEmptyParts);
            const int q = components.size();
            const int first = right ? q - size : 0;
            QMap<QString, QPair<int, QSet<int>>> counts;
            for (int d = 0; d < docs.size(); ++d) {
                const QStringList &words = docs.at(d);
                for (int i = 0; i < words.size(); ++i) {
                    const int lo = i + std::min(0, first);
                    const int hi = i + std::max(q - 1, first + size - 1);
                    if (lo < 0 || hi >= words.size())
                        continue;
                    bool hit = true;
                    for (int k = 0; k < q && hit; ++k)
                        hit = components.at(k) == "+" || components.at(k) == words.at(i + k);
                    if (!hit)
                        continue;
                    auto &count = counts[words.mid(i + first, size).join(' ')];
                    ++count.first;
                    count.second.insert(d);
                }
            }
            for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
                if (it->first >= minFreq && it->second.size() >= minRange)
                    rows << QStringLiteral("%1:%2:%3")
                                .arg(it.key())
                                .arg(it->first)
                                .arg(it->second.size());
            }
        }
    }
    rows.sort();
    return rows;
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
        // A query longer than the cluster still needs a token at each of its
        // positions: d2's "sat" is its document's last word.
        {"last \"+\" beyond the slots", "sat +", 1, "left", {"sat:1:1"}},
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

// Wildcards before, between and after the words, alternatives, every side,
// clusters longer than the query and minimums, on both routes, against the
// count above.
TEST(ClusterWildcardTest, CountsEqualAWordByWordCount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QVector<QStringList> docs = drawnDocs(
        {"the", "of", "cat", "sat", "dog", "on", "mat", "lord"}, {1, 2, 9, 60, 150, 4}, 7);
    const QString corpus = buildTextCorpus(dir.path(), "drawn", textsOf(docs));
    struct Case
    {
        QString query;
        int size;
        QString position;
        int minFreq = 1;
        int minRange = 1;
    };
    const QVector<Case> cases = {
        {"+ the", 2, "right"},
        {"+ the", 2, "left"},
        {"+ of", 3, "leftright"},
        {"+ + cat", 2, "leftright"},
        {"+ cat", 4, "right"},
        {"+ lord", 5, "leftright"},
        {"the +", 2, "right"},
        {"the + +", 4, "left"},
        {"cat + the", 3, "leftright"},
        {"+ the + of", 2, "leftright"},
        {"+ the|dog +|sat|+ + mat", 3, "leftright"},
        {"+ +", 2, "leftright"},
        {"+ the", 3, "leftright", 2, 1},
        {"+ of +", 2, "leftright", 1, 2},
        {"+ the|of +", 2, "right", 3, 2},
        {"+ nothing", 2, "right"},
    };
    for (const Case &c : cases) {
        const QStringList expected =
            countedClusters(docs, c.query, c.size, c.position, c.minFreq, c.minRange);
        for (const bool reference : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, size %2, %3, minimums %4/%5%6")
                             .arg(c.query)
                             .arg(c.size)
                             .arg(c.position)
                             .arg(c.minFreq)
                             .arg(c.minRange)
                             .arg(reference ? ", grouped statements" : "")
                             .toStdString());
            ClusterParams p;
            p.corpus_path = corpus;
            p.search_query = c.query;
            p.search_with_words = true;
            p.size = c.size;
            p.position = c.position;
            p.min_freq = c.minFreq;
            p.min_range = c.minRange;
            p.reference_route = reference;
            const ClusterRun run = runCluster(p);
            ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
            EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join('\n').toStdString();
            QStringList rows = rowsOf(*run.result);
            rows.sort();
            EXPECT_EQ(rows, expected);
        }
    }
}

// A cluster search whose wildcard comes first finds its hits from the word,
// as one whose wildcard comes last does: the database does about the same
// work for "+ w" as for "w +", never a pass over the corpus per hit or a read
// of every token.
TEST(ClusterWildcardTest, ALeadingWildcardCostsWhatATrailingOneCosts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList vocabulary;
    for (int i = 0; i < 40; ++i)
        vocabulary << QStringLiteral("w") + QString(QChar('a' + i % 26)) +
                          QString(QChar('a' + i / 26));
    const QVector<QStringList> docs = drawnDocs(vocabulary, {3000, 3000, 3000, 3000}, 11);
    const QString corpus = buildTextCorpus(dir.path(), "work", textsOf(docs));
    // The first word (about 23% of the tokens), one in the middle and a rare one.
    for (const QString &word : {vocabulary.at(0), vocabulary.at(5), vocabulary.at(30)}) {
        int64_t steps[2] = {0, 0};
        for (const bool leading : {false, true}) {
            ClusterParams p;
            p.corpus_path = corpus;
            p.search_query = leading ? "+ " + word : word + " +";
            p.search_with_words = true;
            p.size = 2;
            p.position = "right";
            const CountedWork counted;
            const ClusterRun run = runCluster(p);
            steps[leading] = counted.steps();
            ASSERT_TRUE(run.result.has_value()) << run.warnings.join('\n').toStdString();
            EXPECT_FALSE(run.result->rows.isEmpty());
        }
        EXPECT_LE(steps[true], 3 * steps[false])
            << word.toStdString() << ": " << steps[true] << " steps for \"+ w\", " << steps[false]
            << " for \"w +\"";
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
