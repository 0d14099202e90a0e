// The in-memory fill of KWIC searches against the SQL fill it stands in for:
// the same kwic and kwic_info tables (every value with its type, kwic_id and
// the scores), the same order index, the same first page and hit count, for
// words, phrases, wildcards and alternatives under every order, Case on and
// off, on documents with blank rows, capitals, non-ASCII words and hits at
// their edges. Also what the memory fill changes: the count and the first
// page come before the run has stored its hits.
#include "corpus/store/connection.h"
#include "tools/kwic/engine/kwic_run.h"

#include "kwic_test_corpus.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::kwic_test;

namespace {

QStringList rowsOf(const QString &path, const QString &sql)
{
    auto db = connect_with_busy_timeout(path);
    EXPECT_TRUE(db.ok());
    auto stmt = db->prepare(sql);
    EXPECT_TRUE(stmt.ok()) << sql.toStdString();
    QStringList out;
    while (stmt && stmt->step() == Statement::Step::Row) {
        QStringList cells;
        for (int i = 0; i < stmt->columnCount(); ++i)
            cells << (stmt->isNull(i) ? QStringLiteral("NULL") : stmt->text(i));
        out << cells.join('|');
    }
    return out;
}

// What a search leaves and shows.
struct Outcome
{
    bool ok = false;
    int64_t hitCount = -1;
    QList<int64_t> earlyCounts;
    QStringList page;
    QStringList kwic, info, indexes;
    QStringList times; // labels in the order sent
    QStringList warnings;
};

Outcome run(const QString &path, KwicParams p, bool memory)
{
    p.memory_fill = memory;
    Outcome out;
    Recorder rec;
    KwicRunSinks sinks = rec.sinks();
    sinks.time = [&out](const QString &label, double) { out.times << label; };
    sinks.hitCount = [&out](int64_t n) { out.earlyCounts << n; };
    const auto result = runKwicSearch(p, {}, {}, sinks);
    out.warnings = rec.warnings;
    out.ok = bool(result);
    if (result) {
        out.hitCount = result->hit_count;
        for (const QVariantList &row : result->rows.rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out.page << cells.join('|');
        }
    }
    out.kwic = rowsOf(path, "SELECT kwic_id, doc_id, corpus_id, doc_token_id, hit_size, "
                            "quote(sort_key_1), quote(sort_key_2), quote(sort_key_3), S1, S2, "
                            "S3 FROM kwic ORDER BY kwic_id");
    out.info = rowsOf(path, "SELECT * FROM kwic_info");
    out.indexes = rowsOf(path, "SELECT name, sql FROM sqlite_master WHERE tbl_name = 'kwic' AND "
                               "type = 'index' ORDER BY name");
    return out;
}

class KwicMemoryFillTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_F(KwicMemoryFillTest, SameTablesPagesAndCountsAsTheSqlFill)
{
    // Capitals, a word with two tags (two lexicon rows), non-ASCII words,
    // hits at both edges of a document, and a document without hits; once
    // with blank rows ("~") inside documents and once without, where a
    // phrase's rows are first looked up in the type_id index.
    QVector<TestDoc> docs = {{"a.txt", "The cat sat on the mat . The Cat ~ saw THE dog ~ . the"},
                             {"b.txt", "the the cat_NN cat_VB the dog the ~ cat ."},
                             {"c.txt", "dog the"},
                             {"d.txt", "\xc3\x9c"
                                       "ber the caf\xc3\xa9 the \xc3\xbc"
                                       "ber cat the Cat"},
                             {"e.txt", "nothing here"}};
    const QString blanks = makeCorpus(dir, docs, {}, "blanks.db");
    for (TestDoc &doc : docs)
        doc.text.remove(QStringLiteral("~ "));
    const QString plain = makeCorpus(dir, docs, {}, "plain.db");
    const QStringList queries = {"the",
                                 "cat",
                                 "the cat",
                                 "cat the",
                                 "the + the",
                                 "the +",
                                 "+ the",
                                 "c*",
                                 "the|cat",
                                 "THE",
                                 "dog|missing",
                                 "\xc3\xbc"
                                 "ber",
                                 "cat|the cat"};
    struct Order
    {
        const char *option, *style, *s1, *s2, *s3;
    };
    const Order orders[] = {
        {"Sort to right", "value", "R1", "R2", "R3"},
        {"Sort to right", "freq", "R1", "R2", "R3"},
        {"Custom", "freq", "L1", "R0", "R1"},
        {"Custom", "value", "doc_file_name", "L2", "R4"},
        {"Custom", "freq", "doc_id", "doc_token_id", "nothing"},
        {"No sort", "value", "R1", "R2", "R3"},
    };
    const int pages[][2] = {{4, 1}, {4, 3}, {-1, 1}};
    int served = 0;
    for (const QString &path : {blanks, plain})
        for (const QString &query : queries) {
            for (bool caseOn : {false, true}) {
                for (int o = 0; o < int(std::size(orders)); ++o) {
                    const Order &order = orders[o];
                    const auto [pageSize, pageStart] = pages[(o + (caseOn ? 1 : 0)) % 3];
                    SCOPED_TRACE(
                        QStringLiteral("%1, case %2, %3 %4 %5,%6,%7, page %8 from %9 in %10")
                            .arg(query)
                            .arg(caseOn)
                            .arg(order.option, order.style, order.s1, order.s2, order.s3)
                            .arg(pageSize)
                            .arg(pageStart)
                            .arg(QFileInfo(path).fileName())
                            .toStdString());
                    KwicParams p = paramsFor(path, query, 3);
                    p.search_with_case = caseOn;
                    p.sort_option = order.option;
                    p.sort_style = order.style;
                    p.sort_1 = order.s1;
                    p.sort_2 = order.s2;
                    p.sort_3 = order.s3;
                    p.page_size = pageSize;
                    p.page_start = pageStart;
                    const Outcome sql = run(path, p, false);
                    const Outcome memory = run(path, p, true);
                    ASSERT_TRUE(sql.ok) << sql.warnings.join('\n').toStdString();
                    ASSERT_TRUE(memory.ok) << memory.warnings.join('\n').toStdString();
                    EXPECT_TRUE(memory.warnings.isEmpty());
                    EXPECT_EQ(memory.kwic, sql.kwic);
                    EXPECT_EQ(memory.info, sql.info);
                    EXPECT_EQ(memory.indexes, sql.indexes);
                    EXPECT_EQ(memory.page, sql.page);
                    EXPECT_EQ(memory.hitCount, sql.hitCount);
                    EXPECT_EQ(memory.earlyCounts, QList<int64_t>{memory.hitCount});
                    EXPECT_EQ(sql.earlyCounts, QList<int64_t>{sql.hitCount});
                    // The memory fill sends its page before it stores the hits.
                    const int fetched = memory.times.indexOf("Time taken (Step 4a: fetch rows):");
                    const int stored = memory.times.indexOf("Time taken (kwic insert loop):");
                    if (pageSize > 0 && memory.hitCount > 0) {
                        EXPECT_LT(fetched, stored);
                        EXPECT_GT(sql.times.indexOf("Time taken (Step 4a: fetch rows):"),
                                  sql.times.indexOf("Time taken (kwic insert loop):"));
                        served += fetched < stored ? 1 : 0;
                    }
                }
            }
        }
    EXPECT_GT(served, 200);
}

// Enough hits of a word to be read by several readers at once (each takes
// 20,000 at least): their keys and hits join into the same tables.
TEST_F(KwicMemoryFillTest, HitsReadInPartsMatchTheSqlFill)
{
    QVector<TestDoc> docs;
    for (int d = 0; d < 3; ++d) {
        QStringList words;
        for (int i = 0; i < 30000; ++i)
            words << (i % 2 == 0 ? QStringLiteral("the")
                                 : QStringLiteral("w%1").arg((i * 7 + d) % 613));
        docs.push_back({QStringLiteral("doc%1.txt").arg(d), words.join(' ')});
    }
    const QString path = makeCorpus(dir, docs);
    for (const char *style : {"value", "freq"}) {
        SCOPED_TRACE(style);
        KwicParams p = paramsFor(path, "the", 3);
        p.sort_option = "Sort to right";
        p.sort_style = style;
        p.page_size = 100;
        const Outcome sql = run(path, p, false);
        const Outcome memory = run(path, p, true);
        ASSERT_TRUE(memory.ok && sql.ok);
        EXPECT_EQ(memory.hitCount, 45000);
        EXPECT_EQ(memory.kwic, sql.kwic);
        EXPECT_EQ(memory.info, sql.info);
        EXPECT_EQ(memory.page, sql.page);
        EXPECT_LT(memory.times.indexOf("Time taken (Step 4a: fetch rows):"),
                  memory.times.indexOf("Time taken (kwic insert loop):"));
    }
}
