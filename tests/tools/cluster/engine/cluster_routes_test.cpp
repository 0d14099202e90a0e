// The Cluster worker's in-memory route against the grouped statements it
// replaced (kept as the reference route): the same `clusters` table, row by
// row in table order, and the same ranked record, over queries, sides, sizes,
// list types, minimums, the whitespace option, sort keys in both directions
// and Case on and off.
#include <gtest/gtest.h>

#include "../../ngram/engine/route_tables.h"
#include "tools/cluster/engine/searcher_cluster.h"

#include <QTemporaryDir>

namespace lexmera {
namespace {

// "rank freq range words" per row of the record.
QStringList recordRows(const ClusterResult &result)
{
    QStringList out;
    for (const ClusterRow &row : result.rows) {
        QStringList words;
        // A null word prints as "<null>", so it never reads the same as an empty word, and words
        // are joined with "_" to keep the row one field wide.
        for (const QString &w : row.words)
            words << (w.isNull() ? QStringLiteral("<null>") : w);
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(row.rank)
                   .arg(row.freq)
                   .arg(row.range)
                   .arg(words.join(QLatin1Char('_')));
    }
    return out;
}

TEST(ClusterRoutes, InMemoryCountsEqualTheGroupedStatements)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The corpus file lives in the temporary directory, so it and every table the runs write are
    // removed when the test ends.
    const QString corpus = testing::buildRouteCorpus(dir.path());

    // Fields after position have defaults, so each case below sets only its leading fields. For
    // example, "minimums" sets the list type, sort key, invert, minFreq 2 and minRange 2, and
    // keeps trueClusters false.
    struct Case
    {
        const char *name;
        QString query;
        int size;
        QString position;
        QString listType = QStringLiteral("type");
        QString sortBy = QStringLiteral("freq");
        bool invert = false;
        int minFreq = 1;
        int minRange = 1;
        bool trueClusters = false;
    };
    const QVector<Case> cases = {
        {"one word, both sides", "the", 3, "leftright"},
        {"one word, size 1", "cat", 1, "leftright", "type", "type"},
        {"phrase longer than the cluster", "the cat sat", 2, "right", "type", "type_end"},
        {"phrase shorter than the cluster, right", "the cat", 4, "right", "type", "range"},
        {"wildcard and alternatives", "the + sat|dog|a", 3, "leftright", "type", "type", true},
        {"star expansion", "the * sat", 3, "left", "type", "type_end", true},
        {"minimums", "the", 2, "leftright", "type", "freq", false, 2, 2},
        {"list type with an empty part", "sat", 2, "leftright", "type+pos", "type"},
        {"true clusters", "the", 3, "leftright", "type", "type", false, 1, 1, true},
        {"inverted text order", "the", 2, "leftright", "type", "type_end", true},
        {"inverted frequency order", "cat", 2, "leftright", "type", "freq", true},
        {"no hit", "zebra", 2, "left"},
    };
    // Each of the 12 cases runs once with Case off and once with Case on, 24 comparisons in all.
    for (const bool caseOn : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (caseOn ? ", Case on" : ", Case off"));
            ClusterParams p;
            p.corpus_path = corpus;
            p.search_query = c.query;
            p.search_with_words = true;
            p.search_with_case = caseOn;
            p.size = c.size;
            p.position = c.position;
            p.list_type = c.listType;
            p.sort_by = c.sortBy;
            p.invert_order = c.invert;
            p.min_freq = c.minFreq;
            p.min_range = c.minRange;
            p.only_true_clusters = c.trueClusters;

            // Both arrays are indexed by the route flag: index 1 holds the reference route, index
            // 0 the in-memory route.
            QStringList tables[2], records[2];
            for (const bool reference : {true, false}) {
                // The same parameters serve both runs; only the route flag differs, so any
                // difference in output comes from the route.
                p.reference_route = reference;
                SearcherCluster worker(p, {}, {});
                const std::optional<ClusterResult> result = testing::runWithoutWarnings(worker);
                ASSERT_TRUE(result.has_value());
                // The table is read straight after each run, so each route's copy is captured
                // before the next run starts.
                tables[reference] = testing::tableRows(corpus, "clusters");
                records[reference] = recordRows(*result);
            }
            EXPECT_EQ(tables[false], tables[true]);
            EXPECT_EQ(records[false], records[true]);
            // Every case but "no hit" must fill the table, so the equality checks above can't pass
            // on two empty tables.
            if (QString(c.name) != QLatin1String("no hit")) {
                EXPECT_FALSE(tables[true].isEmpty());
            }
        }
    }
}

} // namespace
} // namespace lexmera
