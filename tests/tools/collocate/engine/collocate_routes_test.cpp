// The collocate list builder reading the window rows through the row
// function against the earlier read through the statement's columns (kept as
// the reference route): the same `collocates` table row by row and the same
// ranked record, over terms, spans, list types and Case on and off.
#include <gtest/gtest.h>

#include "../../ngram/engine/route_tables.h"
#include "tools/collocate/engine/searcher_collocate.h"

#include <QTemporaryDir>

namespace lexmera {
namespace {

// Runs SearcherCollocate twice per case, once on the reference route and once through the row
// function, and compares the `collocates` table and the ranked rows of the two runs.
TEST(CollocateRoutes, RowFunctionReadEqualsTheStatementRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString corpus = testing::buildRouteCorpus(dir.path());

    struct Case
    {
        const char *name;
        QString query;
        int left, right;
        QString listType = QStringLiteral("type");
    };
    const QVector<Case> cases = {
        {"frequent word", "the", 5, 5},
        {"right only", "cat", 0, 3},
        {"left only", "sat", 2, 0},
        {"phrase and alternatives", "the cat|dog + and|a", 3, 3},
        {"list type with an empty part", "the", 2, 2, "type+pos"},
        {"no hit", "zebra", 5, 5},
    };
    // Each case runs with Case off and then on, since the keys and the counts can differ between
    // the two.
    for (const bool caseOn : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (caseOn ? ", Case on" : ", Case off"));
            CollocateParams p;
            p.corpus_path = corpus;
            p.search_query = c.query;
            p.search_with_words = true;
            p.search_with_case = caseOn;
            p.span_left = c.left;
            p.span_right = c.right;
            p.list_type = c.listType;
            // "All values" keeps every row, so the two routes are compared on every collocate,
            // with no threshold dropping any.
            p.likelihood_measure_threshold = QStringLiteral("All values");
            p.sort_by = QStringLiteral("freq_lr");

            // Indexed by the bool reference: [true] holds the reference route and [false] the
            // row-function route.
            QStringList tables[2], records[2];
            for (const bool reference : {true, false}) {
                p.reference_route = reference;
                SearcherCollocate worker(p, {}, {});
                const std::optional<CollocateResult> result = testing::runWithoutWarnings(worker);
                ASSERT_TRUE(result.has_value());
                // The table is read right after its run, because the next run rewrites
                // `collocates` in the same corpus.
                tables[reference] = testing::tableRows(corpus, "collocates");
                for (const CollocateRow &row : result->rows)
                    records[reference] << QStringLiteral("%1 %2 %3 %4 %5")
                                              .arg(row.rank)
                                              .arg(row.type)
                                              .arg(row.freq_lr)
                                              .arg(row.range)
                                              .arg(row.ids);
            }
            EXPECT_EQ(tables[false], tables[true]);
            EXPECT_EQ(records[false], records[true]);
            // Every case except "no hit" must yield rows, so that two empty tables cannot pass the
            // comparison on nothing.
            if (QString(c.name) != QLatin1String("no hit")) {
                EXPECT_FALSE(tables[true].isEmpty());
            }
        }
    }
}

} // namespace
} // namespace lexmera
