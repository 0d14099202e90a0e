// KWIC searches through the engine's run functions: hit rows and slots,
// wildcards, sort keys, orders, frequency scores, pages, the document filter
// and the kwic_info row.
#include "corpus/create/corpus_creator.h"
#include "corpus/store/connection.h"
#include "search/doc_filter_manager.h"
#include "tools/kwic/engine/kwic_results.h"
#include "tools/kwic/engine/kwic_run.h"
#include "tools/kwic/engine/kwic_sort.h"
#include "tools/kwic/engine/kwic_tables.h"
#include "tools/kwic/engine/searcher_kwic.h"

#include "../../../corpus/simple_build.h"
#include "../../../manager/full_disk.h"
#include "kwic_test_corpus.h"

#include <gtest/gtest.h>

using namespace lexmera;
using namespace lexmera::kwic_test;

namespace {

std::optional<KwicSearchResult> search(const KwicParams &p, Recorder &rec,
                                       const ContextParams &context = {}, const SQLParams &sql = {})
{
    return runKwicSearch(p, context, sql, rec.sinks());
}

// The hit of a row: its slots R0..R(hit_size-1), trimmed and joined.
QString hitText(const KwicRows &rows, int row)
{
    QStringList words;
    const int size = rows.value(row, "hit_size").toInt();
    for (int i = 0; i < size; ++i)
        words << rows.value(row, QStringLiteral("R%1").arg(i)).toString().trimmed();
    return words.join(' ').trimmed();
}

SqliteDb openDb(const QString &path)
{
    auto db = connect_with_busy_timeout(path);
    EXPECT_TRUE(db.ok());
    return std::move(*db);
}

QVariant scalar(const QString &path, const QString &sql)
{
    SqliteDb db = openDb(path);
    auto v = db.scalar(sql);
    EXPECT_TRUE(v.ok()) << sql.toStdString();
    return v.ok() ? *v : QVariant();
}

class KwicSearchTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

TEST_F(KwicSearchTest, PhraseHitsFillSlotsWithContextAndTheHitCountsAgainstTheRight)
{
    const QString path =
        makeCorpus(dir, {{"a.txt", "one two three four five six seven eight nine ten the cat "
                                   "a b c d e f g h i j"},
                         {"b.txt", "The cat sat"}});
    Recorder rec;
    auto result = search(paramsFor(path, "the cat", 10), rec);
    ASSERT_TRUE(result) << rec.warnings.join('\n').toStdString();
    ASSERT_EQ(result->hit_count, 2);
    const KwicRows &rows = result->rows;
    EXPECT_EQ(rows.columns.mid(0, 4),
              (QStringList{"doc_id", "doc_token_id", "doc_file_name", "hit_size"}));
    EXPECT_EQ(rows.columns.mid(4), kwic::get_slot_col_names(10));
    EXPECT_EQ(rows.value(0, "doc_file_name").toString(), "a.txt");
    EXPECT_EQ(rows.value(0, "hit_size").toInt(), 2);
    EXPECT_EQ(rows.value(0, "doc_token_id").toInt(), 11); // the blank row is token 0
    EXPECT_EQ(rows.value(0, "R0").toString(), "the ");
    EXPECT_EQ(rows.value(0, "R1").toString(), "cat ");
    EXPECT_EQ(rows.value(0, "L10").toString(), "one ");
    EXPECT_EQ(rows.value(0, "L1").toString(), "ten ");
    EXPECT_EQ(rows.value(0, "R2").toString(), "a ");
    EXPECT_EQ(rows.value(0, "R9").toString(), "h ");
    // Case off: "The" matches; the context never runs into another document.
    EXPECT_EQ(rows.value(1, "R0").toString(), "The ");
    EXPECT_EQ(rows.value(1, "L1").toString(), "");
    EXPECT_EQ(rows.value(1, "R2").toString(), "sat");
    EXPECT_TRUE(result->has_page_fields);
    EXPECT_FALSE(result->server_paged);
    EXPECT_EQ(rec.progress.value(0), -1);
    EXPECT_EQ(rec.progress.last(), 100);
}

TEST_F(KwicSearchTest, WildcardPositionsAndAlternatives)
{
    const QString path =
        makeCorpus(dir, {{"a.txt", "the big cat and the small cat and the"}, {"b.txt", "dog"}});
    struct Case
    {
        const char *query;
        QStringList hits;
    };
    const Case cases[] = {
        {"the + cat", {"the big cat", "the small cat"}},
        // A final "+" is filled by any token, or by none past the end of the
        // document, where its slot reads as the empty text.
        {"the +", {"the big", "the small", "the"}},
        {"+ cat", {"big cat", "small cat"}},
        {"dog +", {"dog"}},
        {"+ + dog", {}},
        // Alternatives one after the other, each in its own order.
        {"cat|dog", {"cat", "cat", "dog"}},
        // Two alternatives matching the same token give two hits side by side.
        {"cat|ca*", {"cat", "cat", "cat", "cat"}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        // The memory fill where it serves, and the SQL fill.
        for (const bool memory : {true, false}) {
            Recorder rec;
            KwicParams p = paramsFor(path, c.query);
            p.memory_fill = memory;
            auto result = search(p, rec);
            ASSERT_TRUE(result) << c.query;
            QStringList hits;
            for (int i = 0; i < result->rows.size(); ++i)
                hits << hitText(result->rows, i);
            EXPECT_EQ(hits, c.hits) << c.query << (memory ? " in memory" : " by SQL");
            EXPECT_EQ(result->hit_count, c.hits.size()) << c.query;
        }
    }
}

TEST_F(KwicSearchTest, QueryPlansArePrintedOnRequest)
{
    const QString path = makeCorpus(dir, {{"a.txt", "a b a"}});
    Recorder rec;
    KwicParams p = paramsFor(path, "a b");
    p.results_set = 10;
    p.debug_query_plan = true;
    ASSERT_TRUE(search(p, rec));
    EXPECT_TRUE(rec.statuses.contains("EXPLAIN QUERY PLAN [kwic_step1]"));
    EXPECT_TRUE(rec.statuses.contains("EXPLAIN QUERY PLAN [kwic_step1_sample_ids]"));
}

TEST_F(KwicSearchTest, NoHitsStillWritesTheParameterRow)
{
    const QString path = makeCorpus(dir, {{"a.txt", "a b c"}});
    Recorder rec;
    KwicParams p = paramsFor(path, "zzz");
    p.sort_style = QStringLiteral("freq");
    auto result = search(p, rec);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 0);
    EXPECT_TRUE(result->rows.rows.isEmpty());
    EXPECT_EQ(scalar(path, "SELECT COUNT(*) FROM kwic_info").toInt(), 1);
    EXPECT_EQ(scalar(path, "SELECT search_sql_query FROM kwic_info").toString(), "\"\"");
    EXPECT_EQ(scalar(path, "SELECT sort_values FROM kwic_info").toString(), "corpus_id ASC");
    EXPECT_TRUE(scalar(path, "SELECT S1 FROM kwic").isNull());
}

TEST_F(KwicSearchTest, SortKeysOnThreeLevelsFollowCaseAndFoldNonAsciiCapitals)
{
    const QString path = makeCorpus(
        dir, {{"a.txt", "The Cat sat"}, {"b.txt", "the Élan ran"}, {"c.txt", "x the élan"}});
    struct Case
    {
        bool caseOn;
        QVariantList keys; // three keys of each hit, hit by hit
    };
    const Case cases[] = {
        {false, {"cat", "sat", "the", "élan", "ran", "the", "élan", "", "the"}},
        {true, {"Élan", "ran", "the", "élan", "", "the"}},
    };
    for (const Case &c : cases) {
        Recorder rec;
        KwicParams p = paramsFor(path, c.caseOn ? "the" : "THE");
        p.search_with_case = c.caseOn;
        p.sort_1 = "R1";
        p.sort_2 = "R2";
        p.sort_3 = "R0";
        ASSERT_TRUE(search(p, rec));
        SqliteDb db = openDb(path);
        auto stmt = db.prepare("SELECT sort_key_1, sort_key_2, sort_key_3 FROM kwic ORDER BY "
                               "kwic_id");
        QVariantList keys;
        while (stmt->step() == Statement::Step::Row)
            keys << stmt->value(0) << stmt->value(1) << stmt->value(2);
        EXPECT_EQ(keys, c.keys) << "case " << c.caseOn;
    }

    // Numbers, file names, a slot before the document's start and a column
    // that is none of the sort columns.
    Recorder rec;
    KwicParams p = paramsFor(path, "sat");
    p.sort_1 = "doc_file_name";
    p.sort_2 = "L5";
    p.sort_3 = "bogus";
    ASSERT_TRUE(search(p, rec));
    SqliteDb db = openDb(path);
    auto stmt = db.prepare("SELECT sort_key_1, sort_key_2, sort_key_3 FROM kwic");
    ASSERT_EQ(stmt->step(), Statement::Step::Row);
    EXPECT_EQ(stmt->value(0).toString(), "a.txt");
    EXPECT_EQ(stmt->value(1).toString(), "");
    EXPECT_TRUE(stmt->isNull(2));
}

TEST_F(KwicSearchTest, ValueOrderAndListTypeDisplay)
{
    const QString path = makeCorpus(
        dir, {{"a.txt", "the_DT dog_NN ran_VB the_DT cat_NN sat_VB the_DT ant_NN ran_VB"}});
    Recorder rec;
    KwicParams p = paramsFor(path, "the", 2);
    p.sort_option = "Sort to right";
    p.sort_1 = "R1";
    p.list_type = "type+pos";
    auto result = search(p, rec);
    ASSERT_TRUE(result);
    QStringList r1;
    for (int i = 0; i < result->rows.size(); ++i)
        r1 << result->rows.value(i, "R1").toString();
    EXPECT_EQ(r1, (QStringList{"ant_NN ", "cat_NN ", "dog_NN "}));
    EXPECT_EQ(scalar(path, "SELECT sort_values FROM kwic_info").toString(),
              "sort_key_1 ASC,sort_key_2 ASC,sort_key_3 ASC");
    // Sorting compares word forms, whatever the list type.
    EXPECT_EQ(scalar(path, "SELECT sort_key_1 FROM kwic ORDER BY sort_key_1 LIMIT 1").toString(),
              "ant");
}

TEST_F(KwicSearchTest, FrequencyScoresGroupAndOrderByPatternFrequency)
{
    // Level-1 keys a a b, level-2 keys x y x, level-3 equal.
    const QString path = makeCorpus(dir, {{"a.txt", "b x q . a y q . a x q ."}});
    Recorder rec;
    KwicParams p = paramsFor(path, "q", 3);
    p.sort_option = "Custom";
    p.sort_style = "freq";
    p.sort_1 = "L2";
    p.sort_2 = "L1";
    p.sort_3 = "R0";
    auto result = search(p, rec);
    ASSERT_TRUE(result);
    const KwicRows &rows = result->rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.columns.mid(4, 4),
              (QStringList{"KPF", "sort_key_1", "sort_key_2", "sort_key_3"}));
    QStringList seen;
    for (int i = 0; i < 3; ++i)
        seen << rows.value(i, "sort_key_1").toString() + rows.value(i, "sort_key_2").toString() +
                    ":" + rows.value(i, "KPF").toString();
    EXPECT_EQ(seen, (QStringList{"ax:4", "ay:4", "bx:3"}));
    // Hits are stored in the order they are read in: kwic_id is the position.
    EXPECT_EQ(scalar(path, "SELECT group_concat(S1 || S2 || S3, ' ') FROM (SELECT * FROM kwic "
                           "ORDER BY kwic_id)")
                  .toString(),
              "211 211 111");
    EXPECT_TRUE(
        scalar(path, "SELECT 1 FROM sqlite_master WHERE name = 'kwic_freq_sort_idx'").isValid());
}

TEST_F(KwicSearchTest, FrequencyScoresCountKeyGroupsAsSqliteComparesThem)
{
    // Stored keys of every kind: texts, a blob with the same bytes as a text
    // (its own group), numbers equal across integer and real, NULLs (equal
    // to each other), and kwic_ids with gaps (one of a million), so that
    // small passes split the groups between ranges and skip empty ones.
    auto opened = SqliteDb::open(dir.filePath("scores.db"), SqliteDb::Mode::ReadWriteCreate);
    ASSERT_TRUE(opened.ok());
    SqliteDb db = std::move(*opened);
    ASSERT_TRUE(db.exec(QString::fromLatin1(kwic::kKwicDdl)).ok());
    ASSERT_TRUE(db.exec("INSERT INTO kwic (kwic_id, doc_id, corpus_id, doc_token_id, hit_size, "
                        "sort_key_1, sort_key_2, sort_key_3) VALUES "
                        "(5, 0, 0, 0, 1, 'a', 'x', 'p'), (7, 0, 0, 0, 1, 'a', 'x', 'p'), "
                        "(8, 0, 0, 0, 1, 'a', 'x', 'q'), (9, 0, 0, 0, 1, 'a', 'y', NULL), "
                        "(12, 0, 0, 0, 1, 'a', 'y', NULL), (13, 0, 0, 0, 1, x'61', 'x', 'p'), "
                        "(20, 0, 0, 0, 1, 1, 1.0, NULL), (21, 0, 0, 0, 1, 1.0, 1, NULL), "
                        "(22, 0, 0, 0, 1, NULL, NULL, NULL), (23, 0, 0, 0, 1, NULL, NULL, 'p'), "
                        "(30, 0, 0, 0, 1, 'b', '', 'p'), (31, 0, 0, 0, 1, 'b', NULL, 'p'), "
                        "(1000000, 0, 0, 0, 1, 'b', NULL, 'p')")
                    .ok());
    const QString windowMismatches = QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT S1, S2, S3, COUNT(*) OVER (PARTITION BY sort_key_1) AS w1, "
        "COUNT(*) OVER (PARTITION BY sort_key_1, sort_key_2) AS w2, COUNT(*) OVER (PARTITION BY "
        "sort_key_1, sort_key_2, sort_key_3) AS w3 FROM kwic) WHERE S1 IS NOT w1 OR S2 IS NOT w2 "
        "OR S3 IS NOT w3");
    for (int64_t rowsPerPass : {int64_t(1), int64_t(2), int64_t(5), kwic::kScoreRowsPerPass}) {
        SCOPED_TRACE(rowsPerPass);
        ASSERT_TRUE(db.exec("UPDATE kwic SET S1 = NULL, S2 = NULL, S3 = NULL").ok());
        Recorder rec;
        const KwicRunSinks sinks = rec.sinks();
        KwicRunContext ctx{db, sinks};
        ASSERT_TRUE(kwic::calculateKwicScores(ctx, rowsPerPass).ok());
        EXPECT_TRUE(rec.warnings.isEmpty()) << rec.warnings.join('\n').toStdString();
        EXPECT_EQ(db.scalar("SELECT group_concat(kwic_id || ':' || S1 || S2 || S3, ' ') FROM "
                            "(SELECT * FROM kwic ORDER BY kwic_id)")
                      ->toString(),
                  "5:532 7:532 8:531 9:522 12:522 13:111 20:222 21:222 22:221 23:221 30:311 "
                  "31:322 1000000:322");
        EXPECT_EQ(db.scalar(windowMismatches)->toInt(), 0);
    }
}

// A run replaces the stored result whole: afterwards kwic, kwic_info and
// the order index are the new run's, and nothing set aside under another
// name stays in the corpus, a leftover of a run that died included.
TEST_F(KwicSearchTest, ANewResultReplacesTheLastWithoutLeftovers)
{
    const QString path = makeCorpus(dir, {{"a.txt", "b x q . a y q . a x q ."}});
    const auto run = [&](const QString &query) {
        Recorder rec;
        KwicParams p = paramsFor(path, query, 2);
        p.sort_option = "Custom";
        p.sort_style = "freq";
        p.sort_1 = "L1";
        auto result = search(p, rec);
        ASSERT_TRUE(result) << rec.warnings.join('\n').toStdString();
    };
    const auto schema = [&] {
        return scalar(path, "SELECT group_concat(type || ':' || name || ':' || tbl_name, ' ') FROM "
                            "(SELECT * FROM sqlite_master WHERE tbl_name LIKE '%kwic%' "
                            "ORDER BY name)")
            .toString();
    };
    const QString expected = "table:kwic:kwic index:kwic_freq_sort_idx:kwic "
                             "table:kwic_info:kwic_info";
    run("q");
    run("x");
    EXPECT_EQ(schema(), expected);
    EXPECT_EQ(scalar(path, "SELECT group_concat(doc_token_id) FROM (SELECT doc_token_id FROM kwic "
                           "ORDER BY doc_token_id)")
                  .toString(),
              "2,10");
    EXPECT_EQ(scalar(path, "SELECT group_concat(search_query) FROM kwic_info").toString(), "x");

    // Tables left under the private names by a run that never finished.
    {
        SqliteDb db = openDb(path);
        execOrFail(db, "CREATE TABLE lexmera_retired_kwic (kwic_id INTEGER PRIMARY KEY)");
        execOrFail(db, "CREATE TABLE lexmera_retired_kwic_info (search_query TEXT)");
    }
    run("a");
    EXPECT_EQ(schema(), expected);
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM kwic").toInt(), 2);
}

TEST_F(KwicSearchTest, PagesCoverTheStoredResultWithoutOverlap)
{
    QStringList words;
    for (int i = 0; i < 250; ++i)
        words << "hit" << (i % 3 == 0 ? "x" : "y");
    const QString path = makeCorpus(dir, {{"a.txt", words.join(' ')}});
    Recorder rec;
    KwicParams p = paramsFor(path, "hit", 2);
    p.sort_option = "Sort to right";
    p.sort_1 = "R1"; // many equal keys: pages must still not overlap
    p.page_size = 100;
    auto first = search(p, rec);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rows.size(), 100);
    EXPECT_EQ(first->hit_count, 250);
    EXPECT_TRUE(first->server_paged);
    EXPECT_EQ(first->page_start, 1);
    EXPECT_EQ(first->page_size, 100);

    QSet<int> positions;
    int total = 0;
    for (int start : {1, 101, 201}) {
        auto page = runKwicFetchPage(p, start, 100, rec.sinks());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->hit_count, 250);
        EXPECT_EQ(page->page_start, start);
        for (int i = 0; i < page->rows.size(); ++i)
            positions.insert(page->rows.value(i, "doc_token_id").toInt());
        total += page->rows.size();
    }
    EXPECT_EQ(total, 250);
    EXPECT_EQ(positions.size(), 250);
    auto last = runKwicFetchPage(p, 201, 100, rec.sinks());
    EXPECT_EQ(last->rows.size(), 50);
    auto zero = runKwicFetchPage(p, 0, 100, rec.sinks());
    EXPECT_EQ(zero->rows.value(0, "doc_token_id"), first->rows.value(0, "doc_token_id"));
    // The "x" hits (every third) sort first.
    EXPECT_EQ(first->rows.value(0, "R1").toString().trimmed(), "x");
}

TEST_F(KwicSearchTest, SearchIndexesAreCreatedOnce)
{
    const QString path = makeCorpus(dir, {{"a.txt", "a b c"}});
    const QString count = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                          "('docs_doc_id_index', 'corpus_type_id_id_index', "
                          "'corpus_doc_id_doc_lex_token_id_index')";
    EXPECT_EQ(scalar(path, count).toInt(), 0);
    Recorder rec;
    ASSERT_TRUE(search(paramsFor(path, "a"), rec));
    EXPECT_EQ(scalar(path, count).toInt(), 3);
    ASSERT_TRUE(search(paramsFor(path, "b"), rec));
    EXPECT_EQ(scalar(path, count).toInt(), 3);
}

TEST_F(KwicSearchTest, DocumentFilterLimitsHitsToItsDocuments)
{
    CorpusOptions options;
    options.metadata = {{{"category", "news"}}, {{"category", "fiction"}}, {{"category", "news"}}};
    const QString path =
        makeCorpus(dir, {{"a.txt", "cat"}, {"b.txt", "cat cat"}, {"c.txt", "a cat"}}, options);
    DocFilterStore store;
    store.set_category_filter(path, {"news"}, kDocFilterRoleTarget);
    SQLParams sql;
    sql.search_query = store.build_sql_terms(path, kDocFilterRoleTarget).join('|');
    ASSERT_FALSE(sql.search_query.isEmpty());

    for (int setSize : {-1, 100}) {
        Recorder rec;
        KwicParams p = paramsFor(path, "cat");
        p.use_sql = true;
        p.results_set = setSize;
        auto result = search(p, rec, {}, sql);
        ASSERT_TRUE(result) << rec.warnings.join('\n').toStdString();
        QStringList files;
        for (int i = 0; i < result->rows.size(); ++i)
            files << result->rows.value(i, "doc_file_name").toString();
        EXPECT_EQ(files, (QStringList{"a.txt", "c.txt"})) << setSize;
    }
}

// Words with a blank row between them (a "_SP" of the tagged indexer) are
// neighbours all the same: a phrase across the blank row is found, as is the
// one without it.
TEST_F(KwicSearchTest, PhrasesAcrossBlankRowsAreFound)
{
    const QString input = dir.filePath("tagged.txt");
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a_X _SP b_Y c_Z a_X b_Y");
    }
    CorpusCreatorParams build = simpleBuildParams(dir.filePath("out"), {input});
    build.info.set("indexer", "simple_word_pos_headword_indexer");
    build.info.set("indexer_type", "type_pos_headword");
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(build, {});
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();
    Recorder rec;
    auto result = search(paramsFor(built->database_path, "a b"), rec);
    ASSERT_TRUE(result) << rec.warnings.join('\n').toStdString();
    EXPECT_EQ(result->hit_count, 2);
}

// A context of more slots than SQLite joins tables in one query is read in
// full, slots beyond the document's edges empty.
TEST_F(KwicSearchTest, WideContextsAreReadInFull)
{
    QStringList words;
    for (int i = 0; i < 100; ++i)
        words << QStringLiteral("w%1").arg(i);
    const QString path = makeCorpus(dir, {{"a.txt", words.join(' ')}});
    struct Case
    {
        QString query;
        QStringList slotNames, expected;
    };
    const Case cases[] = {
        {"w50", {"L40", "L1", "R0", "R1", "R39"}, {"w10", "w49", "w50", "w51", "w89"}},
        {"w5", {"L40", "L6", "L5", "R39"}, {"", "", "w0", "w44"}},
        {"w95", {"L40", "R4", "R5", "R39"}, {"w55", "w99", "", ""}},
    };
    for (const Case &c : cases) {
        Recorder rec;
        auto result = search(paramsFor(path, c.query, 40), rec);
        ASSERT_TRUE(result) << rec.warnings.join('\n').toStdString();
        ASSERT_EQ(result->rows.size(), 1) << c.query.toStdString();
        QStringList got;
        for (const QString &slot : c.slotNames)
            got << result->rows.value(0, slot).toString().trimmed();
        EXPECT_EQ(got, c.expected) << c.query.toStdString();
    }
}

// A document filter on a metadata column that has gone since is refused by
// name with SQLite's reason; the quoted column name is never read as a text
// that matches no document.
TEST_F(KwicSearchTest, FilterOnAVanishedColumnIsReportedNotEmpty)
{
    CorpusOptions options;
    options.metadata = {{{"category", "news"}}, {{"category", "fiction"}}};
    const QString path = makeCorpus(dir, {{"a.txt", "cat"}, {"b.txt", "cat cat"}}, options);
    DocFilterStore store;
    store.set_category_filter(path, {"news"}, kDocFilterRoleTarget);
    SQLParams sql;
    sql.search_query = store.build_sql_terms(path, kDocFilterRoleTarget).join('|');
    {
        SqliteDb db = openDb(path);
        ASSERT_TRUE(db.exec("ALTER TABLE doc_metadata RENAME COLUMN category TO genre").ok());
    }
    Recorder rec;
    KwicParams p = paramsFor(path, "cat");
    p.use_sql = true;
    auto result = search(p, rec, {}, sql);
    ASSERT_TRUE(result);
    ASSERT_EQ(rec.warnings.size(), 1) << rec.warnings.join('\n').toStdString();
    EXPECT_TRUE(rec.warnings[0].contains("no such column: category"))
        << rec.warnings[0].toStdString();
    EXPECT_EQ(result->hit_count, 3);
}

TEST_F(KwicSearchTest, ContextConditionAndInvalidContextQuery)
{
    const QString path = makeCorpus(dir, {{"a.txt", "red cat . blue cat . cat"}});
    Recorder rec;
    KwicParams p = paramsFor(path, "cat");
    p.use_context = true;
    ContextParams context;
    context.search_query = "red|blue";
    context.search_with_words = true;
    context.span_left = 2;
    context.span_right = 0;
    auto result = search(p, rec, context);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 2);

    context.search_query = "red cat";
    Recorder bad;
    result = search(p, bad, context);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 0);
    ASSERT_FALSE(bad.warnings.isEmpty());
    EXPECT_TRUE(bad.warnings.last().startsWith("Invalid context query:\n\n"));
}

TEST_F(KwicSearchTest, InvalidQueryEndsTheSearchWithTheEnginesText)
{
    const QString path = makeCorpus(dir, {{"a.txt", "a b"}});
    Recorder rec;
    auto result = search(paramsFor(path, "a_b_c_d"), rec);
    EXPECT_FALSE(result);
    ASSERT_FALSE(rec.warnings.isEmpty());
    EXPECT_EQ(rec.progress.last(), 100);
}

TEST_F(KwicSearchTest, HostileKwicInfoIsNeverRunAsSql)
{
    const QString path = makeCorpus(dir, {{"a.txt", "b a c a"}});
    Recorder rec;
    KwicParams p = paramsFor(path, "a");
    p.sort_option = "Sort to right";
    ASSERT_TRUE(search(p, rec));
    {
        SqliteDb db = openDb(path);
        auto s = db.prepare("UPDATE kwic_info SET sort_values = ?, list_type = ?, span_size = ?");
        s->bind(1, QString("corpus_id ASC; DROP TABLE corpus; --"));
        s->bind(2, QString("type) || (SELECT sql FROM sqlite_master"));
        s->bind(3, QString("1; DROP TABLE docs"));
        ASSERT_TRUE(s->run());
    }
    SqliteDb db = openDb(path);
    auto info = kwic::read_kwic_info(db);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sort_values, "corpus_id ASC");
    EXPECT_EQ(info->list_type, "type");
    EXPECT_EQ(info->span_size, 0);
    auto rows = kwic::readKwicRows(db, kwic::readShapeOf(*info));
    ASSERT_TRUE(rows) << rows.error().text().toStdString();
    EXPECT_EQ(rows->size(), 2);
    EXPECT_TRUE(db.tableExists("corpus"));
    EXPECT_TRUE(db.tableExists("docs"));

    // The program's own orders pass unchanged.
    for (const char *own : {kwic::kOrderNoSort, kwic::kOrderValue, kwic::kOrderFreq})
        EXPECT_EQ(kwic::acceptedSortValues(own), own);
}

} // namespace

// An SQL term on a table with several rows per document restricts the hits
// and never repeats one, with and without a random set; names in a condition
// are read in the term's own table, so an unqualified OR works.
TEST_F(KwicSearchTest, SqlTermsRestrictHitsWithoutRepeatingThem)
{
    CorpusOptions options;
    options.metadata = {{{"genre", "news"}}, {{"genre", "fiction"}}, {{"genre", "news"}}};
    const QString path = makeCorpus(
        dir, {{"a.txt", "cat dog cat"}, {"b.txt", "cat"}, {"c.txt", "dog cat"}}, options);
    {
        SqliteDb db = openDb(path);
        ASSERT_TRUE(db.exec("INSERT INTO doc_metadata VALUES (0, 'sport'), (0, 'opinion'), "
                            "(2, 'sport')")
                        .ok());
    }
    struct Case
    {
        QString term;
        QStringList docs; // doc_id of each hit, in corpus order
    };
    const Case cases[] = {
        {R"j(["doc_metadata", "genre IN ('news', 'sport', 'opinion')", "doc_id"])j",
         {"0", "0", "2"}},
        {R"j(["docs", "doc_id = 0 OR doc_id = 2", "doc_id"])j", {"0", "0", "2"}},
        {R"j(["doc_metadata", "doc_id = 1 OR genre = 'sport'", "doc_id"])j", {"0", "0", "1", "2"}},
    };
    for (const Case &c : cases) {
        for (int setSize : {-1, 10}) {
            Recorder rec;
            KwicParams p = paramsFor(path, "cat");
            p.use_sql = true;
            p.results_set = setSize;
            auto result = search(p, rec, {}, SQLParams{c.term});
            ASSERT_TRUE(result) << rec.warnings.join('\n').toStdString();
            EXPECT_TRUE(rec.warnings.isEmpty()) << rec.warnings.join('\n').toStdString();
            QStringList docs;
            for (int i = 0; i < result->rows.size(); ++i)
                docs << result->rows.value(i, "doc_id").toString();
            EXPECT_EQ(docs, c.docs) << c.term.toStdString() << " set " << setSize;
        }
    }
}

// Only a fixed list of functions may run in a term: others are refused by
// name and the search goes on without that term.
TEST_F(KwicSearchTest, SqlTermsCallOnlyListedFunctions)
{
    const QString path = makeCorpus(dir, {{"a.txt", "cat"}, {"b.txt", "cat"}});
    const QStringList refused = {
        R"j(["docs", "length(zeroblob(1000000000)) > 0", "doc_id"])j",
        R"j(["docs", "sqlite_version() <> ''", "doc_id"])j",
        R"j(["docs", "load_extension('x') IS NULL", "doc_id"])j",
        R"j(["docs", "last_insert_rowid() >= 0", "doc_id"])j",
    };
    for (const QString &term : refused) {
        Recorder rec;
        KwicParams p = paramsFor(path, "cat");
        p.use_sql = true;
        auto result = search(p, rec, {}, SQLParams{term});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->hit_count, 2) << term.toStdString();
        ASSERT_EQ(rec.warnings.size(), 1) << term.toStdString();
        EXPECT_TRUE(rec.warnings[0].startsWith("The SQL search term " + term))
            << rec.warnings[0].toStdString();
    }
    Recorder rec;
    KwicParams p = paramsFor(path, "cat");
    p.use_sql = true;
    auto result = search(
        p, rec, {},
        SQLParams{
            R"j(["docs", "doc_file_name LIKE 'b%' AND length(upper(doc_file_name)) = 5", "doc_id"])j"});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->hit_count, 1);
    EXPECT_TRUE(rec.warnings.isEmpty()) << rec.warnings.join('\n').toStdString();
}

// Long phrases are found by their rarest word (a phrase of one repeated word
// included), a phrase beyond the join limit and a query that expands too far
// are refused before the last result is dropped, and so is a lone surrogate.
TEST_F(KwicSearchTest, LongPhrasesRunAndOverlongQueriesAreRefused)
{
    QStringList words;
    for (int i = 0; i < 300; ++i)
        words << (i % 50 == 7 ? "rare" : "the");
    const QString path = makeCorpus(dir, {{"a.txt", words.join(' ')}, {"b.txt", "the the"}});
    auto run = [&](const QString &query, int span = 25) {
        Recorder rec;
        auto result = search(paramsFor(path, query, span), rec);
        return std::make_pair(result, rec.warnings);
    };
    int windows = 0; // nine "the" in a row
    for (int i = 0; i + 9 <= words.size(); ++i)
        windows += words.mid(i, 9).count("the") == 9 ? 1 : 0;
    auto [nineThe, nineWarnings] = run(QString("the ").repeated(9).trimmed());
    ASSERT_TRUE(nineThe) << nineWarnings.join('\n').toStdString();
    EXPECT_EQ(nineThe->hit_count, windows);
    auto [rare, rareWarnings] = run("the the rare the the the the the the the");
    ASSERT_TRUE(rare);
    EXPECT_EQ(rare->hit_count, 6);

    auto [rareOnly, rareOnlyWarnings] = run("rare");
    ASSERT_TRUE(rareOnly) << rareOnlyWarnings.join('\n').toStdString();
    ASSERT_EQ(rareOnly->hit_count, 6) << rareOnlyWarnings.join('\n').toStdString();
    const QStringList refusals = {QString("the ").repeated(70).trimmed(),
                                  QString("the") + QString(" * the").repeated(20),
                                  QString("the ") + QChar(0xD83D) + "x"};
    const QStringList texts = {"the database joins at most 64", "more than 1024 alternatives",
                               "lone surrogate (U+D83D at character 5)"};
    for (int i = 0; i < refusals.size(); ++i) {
        auto [result, warnings] = run(refusals[i]);
        EXPECT_FALSE(result);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(texts[i])) << warnings[0].toStdString();
        // The previous result is still there.
        EXPECT_EQ(scalar(path, "SELECT count(*) FROM kwic").toInt(), 6);
    }
}

// The times a search reports are measured, the random set's included.
TEST_F(KwicSearchTest, SearchReportsItsMeasuredTimes)
{
    const QString path = makeCorpus(dir, {{"a.txt", "cat dog cat dog cat"}});
    Recorder rec;
    QHash<QString, double> times;
    KwicRunSinks sinks = rec.sinks();
    sinks.time = [&times](const QString &label, double seconds) { times.insert(label, seconds); };
    KwicParams p = paramsFor(path, "cat");
    p.results_set = 2;
    ASSERT_TRUE(runKwicSearch(p, {}, {}, sinks));
    for (const char *label :
         {"Time taken (kwic select loop):", "Time taken (kwic sample id query):",
          "Time taken (kwic sample id selection):", "Time taken (kwic insert loop):"}) {
        ASSERT_TRUE(times.contains(label)) << label;
        EXPECT_GT(times.value(label), 0.0) << label;
    }
}

// All REGEXP calls of a search share one budget; when it is spent the search
// ends with that message, never with "Invalid regex pattern".
TEST_F(KwicSearchTest, RegexBudgetEndsTheSearch)
{
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << QString(25 + i % 7, 'a') + QString::number(i);
    const QString path = makeCorpus(dir, {{"a.txt", words.join(' ')}});
    Recorder rec;
    KwicParams p = paramsFor(path, "(a+)+$");
    p.search_with_regex = true;
    p.regex_budget_ms = 50;
    EXPECT_FALSE(search(p, rec));
    ASSERT_FALSE(rec.warnings.isEmpty());
    EXPECT_EQ(rec.warnings.last(), QString(kRegexBudgetExceeded));
    for (const QString &w : rec.warnings)
        EXPECT_FALSE(w.startsWith(kInvalidRegexWarning)) << w.toStdString();
}

// A corpus made with incremental auto-vacuum gives the pages of a replaced
// result back to the file system within the search that replaced it, so a
// large result no longer leaves its size behind. A file made without that
// mode is left as it is: its free pages stay for later results to reuse. In
// both, a second large result takes the place of the first. Through the
// worker object, as the tab runs it.
TEST_F(KwicSearchTest, ReplacedResultsGiveTheirPagesBack)
{
    QStringList words;
    for (int i = 0; i < 6000; ++i)
        words << QStringLiteral("w%1").arg(i % 997);
    words << "rare";
    const QString path = makeCorpus(dir, {{"a.txt", words.join(' ')}, {"b.txt", "rare words"}});
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath("plain.db");
    ASSERT_TRUE(QFile::copy(path, plain));
    {
        SqliteDb db = openDb(plain);
        ASSERT_TRUE(db.exec("PRAGMA auto_vacuum = NONE; VACUUM").ok());
    }
    const auto pragma = [](const QString &file, const char *name) {
        return scalar(file, QStringLiteral("PRAGMA %1").arg(QLatin1String(name))).toLongLong();
    };
    const auto searchWith = [](const QString &file, const QString &query) {
        KwicParams p = paramsFor(file, query, 5);
        p.sort_option = "Sort to right";
        p.page_size = 100;
        SearcherKwic worker;
        QStringList times;
        QObject::connect(&worker, &SearcherKwic::signalTime,
                         [&times](const QString &label, double) { times << label; });
        int64_t hits = -1;
        QObject::connect(&worker, &SearcherKwic::signalResult,
                         [&hits](const KwicSearchResult &r) { hits = r.hit_count; });
        worker.configure_start(p, {}, {});
        worker.run_start();
        return std::make_pair(hits, times);
    };
    for (const QString &file : {path, plain}) {
        const bool gives = file == path;
        SCOPED_TRACE(gives ? "incremental auto-vacuum" : "no auto-vacuum");
        EXPECT_EQ(pragma(file, "auto_vacuum"), gives ? 2 : 0);
        // A first search adds the search indexes, which stay.
        ASSERT_EQ(searchWith(file, "rare").first, 2);
        const int64_t built = pragma(file, "page_count");

        // Every token, through the SQL fill.
        ASSERT_EQ(searchWith(file, "+").first, 6003);
        const int64_t whole = pragma(file, "page_count");
        ASSERT_GT(whole, built + 20);

        // A small result replaces it, through the memory fill.
        const auto [rareHits, times] = searchWith(file, "rare");
        ASSERT_EQ(rareHits, 2);
        const int64_t small = pragma(file, "page_count");
        if (gives) {
            EXPECT_LT(small, built + (whole - built) / 4);
            EXPECT_EQ(pragma(file, "freelist_count"), 0);
            EXPECT_TRUE(times.contains("Time taken (freeing dropped pages):"));
        } else {
            EXPECT_EQ(small, whole);
            EXPECT_GT(pragma(file, "freelist_count"), 20);
            EXPECT_FALSE(times.contains("Time taken (freeing dropped pages):"));
        }

        // Two results of every token, one replacing the other: the second
        // takes the place of the first.
        ASSERT_EQ(searchWith(file, "+").first, 6003);
        ASSERT_EQ(searchWith(file, "+").first, 6003);
        EXPECT_LE(pragma(file, "page_count"), whole + whole / 50);
    }
}

// A search whose first page is out but whose hits cannot be stored (here on
// a full disk) says so and leaves no result that its later pages could take
// for its own: the last result's hits are not read as its second page.
TEST_F(KwicSearchTest, FirstPageOutButHitsNotStoredLeavesNoEarlierResult)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    QStringList words;
    for (int i = 0; i < 30000; ++i)
        words << (i % 2 ? QStringLiteral("many") : QStringLiteral("w%1").arg(i % 97));
    const QString built = makeCorpus(dir, {{"a.txt", words.join(' ')}});
    {
        // The search indexes and a last result of 155 hits.
        Recorder rec;
        KwicParams p = paramsFor(built, "w1", 3);
        p.page_size = 100;
        auto last = search(p, rec);
        ASSERT_TRUE(last);
        ASSERT_EQ(last->hit_count, 155);
    }
    const QString disk = dir.filePath("disk");
    if (!mountSmallDisk(disk, int(QFileInfo(built).size() / 1024) + 48))
        GTEST_SKIP() << "no mount here";
    const QString path = disk + "/corpus.db";
    ASSERT_TRUE(QFile::copy(built, path));

    KwicParams p = paramsFor(path, "many", 3);
    p.page_size = 100;
    Recorder rec;
    auto first = search(p, rec);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->hit_count, 15000);
    EXPECT_EQ(first->rows.rows.size(), 100);
    EXPECT_EQ(rec.warnings, QStringList{QString::fromLatin1(kKwicHitsNotStored) +
                                        "\n\ndatabase or disk is full"});
    EXPECT_NE(first->run_id, 0);

    // Its second page, asked under its run id, or any page at all: there is
    // no stored result to read it from, which the record says by its run id,
    // not by a database error.
    for (const int64_t asked : {first->run_id, int64_t(0)}) {
        Recorder pageRec;
        p.run_id = asked;
        const auto second = runKwicFetchPage(p, 101, 100, pageRec.sinks());
        ASSERT_TRUE(second);
        EXPECT_EQ(second->run_id, 0);
        EXPECT_EQ(second->rows.size(), 0);
        EXPECT_EQ(pageRec.warnings, QStringList());
    }
    EXPECT_EQ(scalar(path, "PRAGMA integrity_check").toString(), "ok");
    ::umount(QFile::encodeName(disk).constData());
}
