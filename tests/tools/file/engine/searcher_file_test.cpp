// The File View search worker on corpora made by the creator: hits of the
// query path (numbering, placeholders, blank rows, document ends), hits of
// Full Regex, the failures and the end every run reaches; and JumpToHit.
#include "../../../corpus/corpus_work.h"
#include "../file_test_corpora.h"
#include "corpus/tables/corpus_index_state.h"
#include "tools/file/engine/file_rendering.h"
#include "tools/file/engine/jump_to_hit.h"
#include "tools/file/engine/searcher_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using Hits = QVector<FileHit>;

const QString kSelectError = "Error selecting values from the database. Check that your search "
                             "query is valid.. See the error below:";

// Tagged document "a.txt", rows by doc_token_id:
// 0 red, 1 fox, 2 ran, 3 ",", 4 red, 5 blank, 6 fox, 7 big, 8 red.
// "b.txt" follows it directly and begins with fox.
const QByteArray kTaggedA = "red_JJ_red fox_NN_fox ran_VB_run ,_PU_, red_JJ_red _SP fox_NN_fox "
                            "big_JJ_big red_JJ_red";
const QByteArray kTaggedB = "fox_NN_fox ran_VB_run";
// Plain document "cat.txt", rows: 0 blank, 1 The, 2 cat ", ", 3 sat "  ",
// 4 on, 5 the, 6 mat ".".
const QByteArray kPlainCat = "The cat, sat  on the mat.";

struct RunReport
{
    std::optional<FileSearchResult> result;
    QStringList warnings;
    QStringList timeLabels;
    QList<int> progress;
    int finished = 0;
};

RunReport runSearch(const FileParams &params, std::optional<ContextParams> context = std::nullopt,
                    std::optional<SQLParams> sql = std::nullopt)
{
    RunReport run;
    SearcherFile worker(params, context, sql);
    QObject::connect(&worker, &SearcherFile::signalResult,
                     [&](const FileSearchResult &r) { run.result = r; });
    QObject::connect(&worker, &SearchWorker::signalWarning,
                     [&](const QString &w) { run.warnings << w; });
    QObject::connect(&worker, &SearchWorker::signalTime,
                     [&](const QString &label, double) { run.timeLabels << label; });
    QObject::connect(&worker, &SearchWorker::signalProgress, [&](int v) { run.progress << v; });
    QObject::connect(&worker, &SearchWorker::signalFinished, [&] { ++run.finished; });
    worker.start();
    return run;
}

// Every path of a run ends the same way.
void expectEnded(const RunReport &run)
{
    EXPECT_EQ(run.finished, 1);
    ASSERT_FALSE(run.progress.isEmpty());
    EXPECT_EQ(run.progress.first(), -1);
    EXPECT_EQ(run.progress.last(), 100);
    EXPECT_EQ(run.timeLabels, QStringList{"Time taken (creating file view)"});
}

class SearcherFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_tagged = file_test::buildCorpus(s_dir->path(), "tagged",
                                          {{{"a.txt", kTaggedA}, {"b.txt", kTaggedB}}, true});
        s_plain = file_test::buildCorpus(
            s_dir->path(), "plain",
            {{{"cat.txt", kPlainCat}, {"long.txt", QByteArray(40, 'a') + "!"}}, false});
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    static FileParams params(const QString &corpus, const QString &file, const QString &query)
    {
        FileParams p;
        p.corpus_path = corpus;
        p.doc_id = file_test::docIdOf(corpus, file);
        p.search_query = query;
        p.search_with_words = true;
        p.color = "#3773ff";
        p.list_type = "type";
        return p;
    }
    static FileParams fullRegex(const QString &corpus, const QString &file, const QString &query)
    {
        FileParams p = params(corpus, file, query);
        p.search_with_full_regex = true;
        p.search_with_words = false;
        p.search_with_regex = true;
        return p;
    }
    // A copy of CORPUS to damage.
    QString copyOf(const QString &corpus)
    {
        const QString path = m_scratch.filePath("copy.db");
        EXPECT_TRUE(QFile::copy(corpus, path));
        return path;
    }

    static QTemporaryDir *s_dir;
    static QString s_tagged;
    static QString s_plain;
    QTemporaryDir m_scratch;
};

QTemporaryDir *SearcherFileTest::s_dir = nullptr;
QString SearcherFileTest::s_tagged;
QString SearcherFileTest::s_plain;

TEST_F(SearcherFileTest, ResultCarriesTheDocumentRowsAndCounts)
{
    const RunReport run = runSearch(params(s_tagged, "a.txt", "red"));
    expectEnded(run);
    ASSERT_TRUE(run.result);
    const FileSearchResult &r = *run.result;
    EXPECT_EQ(r.doc_file_name, "a.txt");
    EXPECT_EQ(r.doc_token_count, 8); // the blank row is no token
    EXPECT_EQ(r.doc_type_count, 5);
    ASSERT_EQ(r.cached_file_rows.size(), 9);
    for (int k = 0; k < r.cached_file_rows.size(); ++k)
        EXPECT_EQ(r.cached_file_rows[k].doc_token_id, k);
    EXPECT_EQ(r.cached_file_rows[1].pos, "NN");
    EXPECT_EQ(r.cached_file_rows[2].headword, "run");
    EXPECT_TRUE(r.cached_file_rows[5].type.isEmpty());
    EXPECT_EQ(r.file_contents,
              renderFileRows(r.cached_file_rows, r.hit_ids, std::nullopt, "#3773ff", "type"));
    EXPECT_EQ(r.hit_count, r.hit_ids.size());
}

TEST_F(SearcherFileTest, QueryPathHits)
{
    struct Case
    {
        const char *name;
        QString query;
        Hits hits;
        QString warningPrefix; // empty: no warning
    };
    const Case cases[] = {
        {"empty term", "", {}, {}},
        {"one word", "red", {{0}, {4}, {8}}, {}},
        // Rows 4 and 6 have a blank row between them; row 8 ends the document
        // and the next document's first word is "fox".
        {"two words", "red fox", {{0, 1}}, {}},
        // "red fox" first, then "red + fox" with the placeholder's row left out.
        {"star", "red * fox", {{0, 1}, {4, 6}}, {}},
        {"alternatives numbered in term order", "fox|red", {{1}, {6}, {0}, {4}, {8}}, {}},
        {"placeholder only", "+", {}, kSelectError},
        {"one failing alternative drops every hit", "red|+", {}, kSelectError},
        {"no match", "wolf", {}, {}},
    };
    for (const Case &c : cases) {
        const RunReport run = runSearch(params(s_tagged, "a.txt", c.query));
        expectEnded(run);
        ASSERT_TRUE(run.result) << c.name;
        EXPECT_EQ(run.result->hit_ids, c.hits) << c.name;
        EXPECT_EQ(run.result->hit_count, c.hits.size()) << c.name;
        if (c.warningPrefix.isEmpty()) {
            EXPECT_TRUE(run.warnings.isEmpty()) << c.name << run.warnings.join("|").toStdString();
        } else {
            ASSERT_EQ(run.warnings.size(), 1) << c.name;
            EXPECT_TRUE(run.warnings[0].startsWith(c.warningPrefix + "\n\n")) << c.name;
        }
    }
}

TEST_F(SearcherFileTest, QueryPathHitsOfTheSecondDocumentStayInIt)
{
    const RunReport run = runSearch(params(s_tagged, "b.txt", "fox ran|red"));
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->hit_ids, (Hits{{0, 1}}));
}

TEST_F(SearcherFileTest, FullRegexHits)
{
    struct Case
    {
        const char *name;
        QString corpus, file, query;
        Hits hits;
        QString warningPrefix;
    };
    const Case cases[] = {
        {"inside one token", s_plain, "cat.txt", "at", {{2}, {3}, {6}}, {}},
        {"across tokens", s_plain, "cat.txt", "cat, sat", {{2, 3}}, {}},
        // A row's span covers its token and the text after it.
        {"punctuation marks the token before", s_plain, "cat.txt", ",\\s", {{2}}, {}},
        {"case-insensitive by default", s_plain, "cat.txt", "THE", {{1}, {5}}, {}},
        {"empty matches only", s_plain, "cat.txt", "^", {}, {}},
        {"invalid pattern", s_plain, "cat.txt", "(", {}, "Invalid Full Regex pattern:"},
        {"time-out drops every match",
         s_plain,
         "long.txt",
         "(a+)+b",
         {},
         "Full Regex search timed out for this file. Please simplify the pattern."},
        // The blank row between red and fox belongs to the hit.
        {"across a blank row", s_tagged, "a.txt", "red\\s+fox", {{0, 1}, {4, 5, 6}}, {}},
    };
    for (const Case &c : cases) {
        const RunReport run = runSearch(fullRegex(c.corpus, c.file, c.query));
        expectEnded(run);
        ASSERT_TRUE(run.result) << c.name;
        EXPECT_EQ(run.result->hit_ids, c.hits) << c.name;
        if (c.warningPrefix.isEmpty()) {
            EXPECT_TRUE(run.warnings.isEmpty()) << c.name << run.warnings.join("|").toStdString();
        } else {
            ASSERT_EQ(run.warnings.size(), 1) << c.name;
            EXPECT_TRUE(run.warnings[0].startsWith(c.warningPrefix)) << c.name;
        }
    }
}

TEST_F(SearcherFileTest, FullRegexWithCaseOn)
{
    FileParams p = fullRegex(s_plain, "cat.txt", "THE|the");
    p.search_with_case = true;
    const RunReport run = runSearch(p);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->hit_ids, (Hits{{5}}));
}

TEST_F(SearcherFileTest, FullRegexWithoutFullTextRowGivesNoHitsAndNoWarning)
{
    const QString copy = copyOf(s_plain);
    const qint64 doc = file_test::docIdOf(copy, "cat.txt");
    file_test::execOn(copy, QString("DELETE FROM docs_fulltext WHERE doc_id = %1").arg(doc));
    const RunReport run = runSearch(fullRegex(copy, "cat.txt", "cat"));
    expectEnded(run);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->hit_ids.isEmpty());
    EXPECT_EQ(run.result->cached_file_rows.size(), 7);
    EXPECT_TRUE(run.warnings.isEmpty());
}

TEST_F(SearcherFileTest, FailuresEndTheRunWithTheirWarning)
{
    // A document id that is not in docs.
    FileParams missing = params(s_tagged, "a.txt", "red");
    missing.doc_id = 99;
    RunReport run = runSearch(missing);
    expectEnded(run);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.warnings, QStringList{"The database file cannot be read"});

    // The document's rows cannot be read: warned, no result.
    const QString copy = copyOf(s_tagged);
    file_test::execOn(copy, "ALTER TABLE corpus RENAME TO corpus_gone");
    run = runSearch(params(copy, "a.txt", ""));
    expectEnded(run);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith("Error selecting data from the database table. Check "
                                           "that the database is correct. See the error below:"
                                           "\n\n"));
    EXPECT_TRUE(run.warnings[0].contains("corpus")) << run.warnings[0].toStdString();

    // No corpus file at all.
    run = runSearch(params(m_scratch.filePath("none.db"), "a.txt", "red"));
    expectEnded(run);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith(
        "The database file table cannot be loaded. See the error below:\n\n"));
}

// For a term whose first word is "+" or a wildcard, the statements of a run
// read the shown document once and reach each later row by one index
// search: none scans the corpus or searches a document by its doc_id once
// per hit. Measured in SQLite's own counts on a corpus with the indexer's
// indexes and statistics, whose documents and lexicon are long enough for
// SQLite to read a term's later word first where it may.
TEST(SearcherFileWork, WildcardFirstTermsReadTheDocumentOnce)
{
    QTemporaryDir dir;
    const QString corpus =
        file_test::buildCorpus(dir.path(), "book", {textsOf(bookLikeDocs()), false, false});
    const Result<bool> indexed = build_corpus_indexes(corpus);
    ASSERT_TRUE(indexed.ok() && *indexed);
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db.ok());
    const int64_t rows = db->scalar("SELECT count(*) FROM corpus")->toLongLong();

    FileParams p;
    p.corpus_path = corpus;
    p.doc_id = file_test::docIdOf(corpus, "d2.txt");
    p.search_with_words = true;
    p.color = "#3773ff";
    p.list_type = "type";
    for (const char *term : {"+ the", "*ow the", "h*w the", "?ow the", "+ + dog"}) {
        SCOPED_TRACE(term);
        p.search_query = QString::fromLatin1(term);
        const CountedWork work;
        const RunReport run = runSearch(p);
        ASSERT_TRUE(run.result) << run.warnings.join('\n').toStdString();
        EXPECT_GT(run.result->hit_count, 0);
        EXPECT_TRUE(work.ran(QStringLiteral("FROM corpus AS R0")))
            << "the worker's hit statement was not seen";
        const QStringList walks = work.corpusWalks(rows, 50);
        EXPECT_TRUE(walks.isEmpty()) << walks.join('\n').toStdString();
    }
}

TEST(JumpToHit, RendersFromKeptRowsWithoutOpeningTheCorpus)
{
    JumpParams p;
    p.corpus_path = "/nonexistent/corpus.db";
    p.cached_file_rows = {{0, "a", " ", "", ""}, {1, "b", "", "", ""}};
    p.hits = {{0}, {1}};
    p.hit = FileHit{1};
    p.color = "#3773ff";
    p.list_type = "type";
    JumpToHit jump(p);
    QStringList warnings;
    QObject::connect(&jump, &JumpToHit::signalWarning, [&](const QString &w) { warnings << w; });
    EXPECT_EQ(jump.get_output_text_tokens(),
              renderFileRows(p.cached_file_rows, p.hits, p.hit, p.color, p.list_type));
    EXPECT_TRUE(warnings.isEmpty());
    jump.close();
    jump.close();
}

TEST(JumpToHit, ReadsTheRowsWhenNoneAreKeptAndWarnsWhenItCannot)
{
    QTemporaryDir dir;
    const QString corpus =
        file_test::buildCorpus(dir.path(), "c", {{{"cat.txt", kPlainCat}}, false, false});
    JumpParams p;
    p.corpus_path = corpus;
    p.doc_id = file_test::docIdOf(corpus, "cat.txt");
    p.list_type = "type";
    JumpToHit reader(p);
    const QStringList rows = reader.get_output_text_tokens();
    reader.close();
    EXPECT_EQ(rows.join(""), kPlainCat);

    p.corpus_path = dir.filePath("missing.db");
    JumpToHit broken(p);
    QStringList warnings;
    QObject::connect(&broken, &JumpToHit::signalWarning, [&](const QString &w) { warnings << w; });
    EXPECT_TRUE(broken.get_output_text_tokens().isEmpty());
    broken.close();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Error selecting data from the database table."));
}

} // namespace
} // namespace lexmera
