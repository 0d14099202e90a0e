// The Plot worker and its jump reader on small corpora built by the real
// corpus creator.
#include "../../../corpus/corpus_work.h"
#include "../plot_test_corpus.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "tools/plot/engine/get_file_plot_hits.h"
#include "tools/plot/engine/plot_stats.h"
#include "tools/plot/engine/searcher_plot.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using plot_test::buildCorpus;
using plot_test::Docs;

struct PlotRun
{
    std::optional<PlotSearchResult> result;
    QStringList warnings, statuses, events;
};

PlotRun runPlot(const PlotParams &params, const OrderParams &order = {},
                const ContextParams &context = {}, const SQLParams &sql = {})
{
    PlotRun run;
    SearcherPlot worker(params, context, sql, order);
    QObject::connect(&worker, &SearcherPlot::signalWarning, [&](const QString &w) {
        run.warnings << w;
        run.events << QStringLiteral("warning");
    });
    QObject::connect(&worker, &SearcherPlot::signalStatus,
                     [&](const QString &s) { run.statuses << s; });
    QObject::connect(&worker, &SearcherPlot::signalProgress,
                     [&](int v) { run.events << QStringLiteral("progress %1").arg(v); });
    QObject::connect(&worker, &SearcherPlot::signalResult,
                     [&](const PlotSearchResult &) { run.events << QStringLiteral("result"); });
    QObject::connect(&worker, &SearcherPlot::signalTime, [&](const QString &label, double) {
        run.events << QStringLiteral("time ") + label;
    });
    QObject::connect(&worker, &SearcherPlot::signalFinished,
                     [&] { run.events << QStringLiteral("finished"); });
    run.result = worker.start();
    return run;
}

PlotParams wordSearch(const QString &path, const QString &query)
{
    PlotParams p;
    p.corpus_path = path;
    p.search_query = query;
    p.search_with_words = true;
    return p;
}

QVariantList rowOf(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    auto stmt = db->prepare(sql);
    EXPECT_TRUE(stmt.ok()) << stmt.error().text().toStdString();
    QVariantList row;
    if (stmt && stmt->step() == Statement::Step::Row) {
        for (int i = 0; i < stmt->columnCount(); ++i)
            row << stmt->value(i);
    }
    return row;
}

void exec(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec(sql).ok()) << db->errorMessage().toStdString();
}

// The doc_token_ids of TYPE in document DOC, comma-joined, as the corpus has them.
QString positionsOf(const QString &path, int64_t doc, const QString &type)
{
    return rowOf(path, QStringLiteral("SELECT group_concat(doc_token_id) FROM (SELECT "
                                      "doc_token_id FROM corpus WHERE doc_id = %1 AND type = '%2' "
                                      "ORDER BY doc_token_id)")
                           .arg(doc)
                           .arg(type))
        .value(0)
        .toString();
}

const PlotRow *rowFor(const PlotSearchResult &result, int64_t docId)
{
    for (const PlotRow &row : result.rows) {
        if (row.doc_id == docId)
            return &row;
    }
    return nullptr;
}

class SearcherPlotTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = buildCorpus(dir.path(), Docs{{"a.txt", "dog cat dog bird dog cat"},
                                            {"b.txt", "bird bird cat dog"},
                                            {"c.txt", "cat bird fish"},
                                            {"d.txt", "fish"}});
    }
};

TEST_F(SearcherPlotTest, GroupsHitsPerDocumentWritesBothTablesAndEndsEveryRun)
{
    PlotParams p = wordSearch(path, QStringLiteral("dog"));
    p.norm_freq_scaler = 1000;
    SQLParams sql;
    sql.search_query = QStringLiteral("[\"docs\", \"doc_file_name = 'é'\", \"doc_id\"]");
    OrderParams order;
    order.sort_by = QStringLiteral("DocID");
    const PlotRun run = runPlot(p, order, {}, sql);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.events.first(), QStringLiteral("progress -1"));
    EXPECT_EQ(run.events.mid(run.events.size() - 4),
              (QStringList{QStringLiteral("result"), QStringLiteral("progress 100"),
                           QStringLiteral("time Time taken (creating plot results): "),
                           QStringLiteral("finished")}));
    EXPECT_EQ(run.statuses.value(0), QString());
    EXPECT_TRUE(run.warnings.isEmpty()) << run.warnings.join('\n').toStdString();

    const PlotSearchResult &r = *run.result;
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.freq, 4);
    EXPECT_EQ(r.files_with_hits, 2);
    const PlotRow &a = r.rows[0];
    EXPECT_EQ(a.path, QStringLiteral("a.txt")); // last component only
    EXPECT_EQ(a.token_count, 6);
    EXPECT_EQ(a.freq, 3);
    EXPECT_DOUBLE_EQ(a.norm_freq, 500.0);
    QStringList ranges;
    std::vector<int64_t> starts;
    for (const QString &s : positionsOf(path, a.doc_id, "dog").split(',')) {
        ranges << QStringLiteral("%1-%2").arg(s.toLongLong()).arg(s.toLongLong() + 1);
        starts.push_back(s.toLongLong());
    }
    EXPECT_EQ(a.plot_values, QStringLiteral("#3773ff:") + ranges.join(','));
    EXPECT_DOUBLE_EQ(a.dispersion, plot_stats(6, starts, 10, QStringLiteral("Juilland's D")));

    // The info row: 22 columns, the SQL terms as an ASCII JSON string.
    const QVariantList info = rowOf(path, "SELECT * FROM plots_info");
    ASSERT_EQ(info.size(), 22);
    EXPECT_EQ(info[0].toString(), QStringLiteral("dog"));
    EXPECT_EQ(info[6].toLongLong(), -1);
    EXPECT_EQ(info[10].toString(), QStringLiteral("Juilland's D"));
    EXPECT_EQ(
        info[21].toString(),
        QStringLiteral("\"[\\\"docs\\\", \\\"doc_file_name = '\\u00e9'\\\", \\\"doc_id\\\"]\""));
}

TEST_F(SearcherPlotTest, AlternativesMergeByDistinctRangeAndHitsStayInTheirDocument)
{
    const int64_t a = rowOf(path, "SELECT doc_id FROM docs WHERE doc_file_name LIKE '%a.txt'")
                          .value(0)
                          .toLongLong();
    const int64_t dogA = positionsOf(path, a, "dog").split(',').first().toLongLong();
    const struct
    {
        const char *query;
        int64_t freqA;
        int files;
    } cases[] = {
        {"dog|dog", 3, 2},     // the same start and size count once
        {"dog|dog cat", 5, 2}, // the same start with another size is another range
        // "dog" ends b.txt and "cat" opens c.txt: no hit takes the next document's word
        {"dog cat", 2, 1},
        // a trailing any-token joins nothing: b.txt's last "dog" is a hit too
        {"dog +", 3, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        const PlotRun run = runPlot(wordSearch(path, QString::fromLatin1(c.query)));
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.result->files_with_hits, c.files);
        const PlotRow *row = rowFor(*run.result, a);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->freq, c.freqA);
    }
    const PlotRun two = runPlot(wordSearch(path, QStringLiteral("dog|dog cat")));
    EXPECT_TRUE(rowFor(*two.result, a)
                    ->plot_values.contains(
                        QStringLiteral("%1-%2,%1-%3").arg(dogA).arg(dogA + 1).arg(dogA + 2)));
}

TEST_F(SearcherPlotTest, RandomSetsAreExactAndDiffer)
{
    QTemporaryDir many;
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "dog cat ";
    const QString manyPath = buildCorpus(many.path(), Docs{{"x.txt", text}, {"y.txt", text}});

    PlotParams p = wordSearch(manyPath, QStringLiteral("dog|cat"));
    p.results_set = QStringLiteral("1000");
    PlotRun run = runPlot(p);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->freq, 160); // a set larger than the hits keeps them all

    p.results_set = QStringLiteral("10");
    QSet<QString> subsets;
    for (int i = 0; i < 5; ++i) {
        run = runPlot(p);
        ASSERT_TRUE(run.result);
        EXPECT_EQ(run.result->freq, 10);
        EXPECT_EQ(rowOf(manyPath, "SELECT results_set FROM plots_info").value(0).toInt(), 10);
        QString all;
        for (const PlotRow &row : run.result->rows)
            all += QString::number(row.doc_id) + row.plot_values;
        subsets.insert(all);
    }
    EXPECT_GT(subsets.size(), 1);

    p.results_set = QStringLiteral("ten random hits"); // no whole number: all hits
    EXPECT_EQ(runPlot(p).result->freq, 160);
}

TEST_F(SearcherPlotTest, OverlaysAddOneEntryPerColourToExistingRows)
{
    // Without earlier tables an overlay rebuilds, writing the info row.
    PlotParams p = wordSearch(path, QStringLiteral("cat"));
    p.overlay = true;
    PlotRun run = runPlot(p);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(rowOf(path, "SELECT overlay FROM plots_info").value(0).toInt(), 1);
    const int64_t catFreq = run.result->freq;

    PlotParams dog = wordSearch(path, QStringLiteral("dog"));
    dog.overlay = true;
    dog.color = QStringLiteral("#ff0000");
    for (int i = 0; i < 2; ++i) // the same colour and term twice: one entry
        run = runPlot(dog);
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->freq, catFreq); // counts stay those of the first search
    EXPECT_EQ(rowOf(path, "SELECT search_query FROM plots_info").value(0).toString(),
              QStringLiteral("cat"));
    for (const PlotRow &row : run.result->rows) {
        const QStringList entries = row.plot_values.split(';');
        EXPECT_EQ(entries.first().left(8), QStringLiteral("#3773ff:"));
        const bool hasDog = !positionsOf(path, row.doc_id, "dog").isEmpty();
        EXPECT_EQ(entries.size(), hasDog ? 2 : 1) << row.plot_values.toStdString();
        if (hasDog) {
            EXPECT_EQ(entries[1].left(8), QStringLiteral("#ff0000:"));
        }
    }

    // "fish" hits d.txt, which has no row: it gets none.
    PlotParams fish = wordSearch(path, QStringLiteral("fish"));
    fish.overlay = true;
    run = runPlot(fish);
    EXPECT_EQ(run.result->rows.size(), 3);
    for (const PlotRow &row : run.result->rows)
        EXPECT_FALSE(row.path == QStringLiteral("d.txt"));

    // An info table without show_all is no earlier result.
    exec(path, "DROP TABLE plots_info; CREATE TABLE plots_info (search_query TEXT)");
    run = runPlot(dog);
    EXPECT_EQ(run.result->freq, 4);
    EXPECT_EQ(run.result->rows.first().plot_values.count(';'), 0);
}

TEST_F(SearcherPlotTest, ShowAllListsEveryDocumentAndOverlaysFillEmptyRows)
{
    PlotParams p = wordSearch(path, QStringLiteral("dog"));
    p.show_all = true;
    OrderParams order;
    order.sort_by = QStringLiteral("DocID");
    PlotRun run = runPlot(p, order);
    ASSERT_TRUE(run.result);
    ASSERT_EQ(run.result->rows.size(), 4);
    EXPECT_EQ(run.result->files_with_hits, 2);
    const PlotRow &c = run.result->rows[2];
    EXPECT_TRUE(c.path.endsWith(QStringLiteral("c.txt")));
    EXPECT_EQ(c.freq, 0);
    EXPECT_EQ(c.norm_freq, 0.0);
    EXPECT_EQ(c.dispersion, 0.0);
    EXPECT_EQ(c.plot_values, QString());

    PlotParams fish = wordSearch(path, QStringLiteral("fish"));
    fish.overlay = true;
    fish.color = QStringLiteral("#00ff00");
    run = runPlot(fish, order);
    EXPECT_EQ(run.result->rows[3].freq, 0);
    EXPECT_TRUE(run.result->rows[3].plot_values.startsWith(QStringLiteral("#00ff00:")));

    // A term that occurs nowhere still lists every document, none with hits.
    run = runPlot(wordSearch(path, QStringLiteral("zebra")));
    EXPECT_TRUE(run.result->rows.isEmpty());
    p.search_query = QStringLiteral("zebra");
    run = runPlot(p);
    EXPECT_EQ(run.result->rows.size(), 4);
    EXPECT_EQ(run.result->files_with_hits, 0);
}

TEST(SearcherPlotMeasures, NormalisedFrequencyAndEmptyDocuments)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 997; ++i)
        text += "x ";
    text += "dog dog dog";
    const QString path = buildCorpus(dir.path(), Docs{{"long.txt", text}, {"short.txt", "dog"}});
    // A document whose rows are all blank counts 0 tokens, yet stored text
    // (Full Regex) can still hit it; the same state, made directly.
    exec(path, "UPDATE docs SET token_count = 0 WHERE doc_file_name LIKE '%short.txt'");
    const PlotRun run = runPlot(wordSearch(path, QStringLiteral("dog")));
    ASSERT_TRUE(run.result);
    ASSERT_EQ(run.result->rows.size(), 2);
    for (const PlotRow &row : run.result->rows) {
        if (row.path == QStringLiteral("long.txt")) {
            EXPECT_DOUBLE_EQ(row.norm_freq, 3000.0);
            EXPECT_EQ(row.token_count, 1000);
        } else {
            EXPECT_EQ(row.freq, 1);
            EXPECT_EQ(row.norm_freq, 0.0);
            EXPECT_EQ(row.dispersion, 0.0);
        }
    }
}

TEST_F(SearcherPlotTest, SortsByTheSixOptionsBothWays)
{
    PlotParams p = wordSearch(path, QStringLiteral("cat|bird"));
    const auto order = [&](const char *sortBy, bool invert) {
        OrderParams o;
        o.sort_by = QString::fromLatin1(sortBy);
        o.invert_order = invert;
        QStringList names;
        const PlotRun run = runPlot(p, o);
        for (const PlotRow &row : run.result->rows)
            names << row.path;
        return names.join(' ');
    };
    // a: 6 tokens, cat 2 bird 1; b: 4 tokens, bird 2 cat 1; c: 3 tokens, cat 1 bird 1.
    const struct
    {
        const char *sortBy;
        bool invert;
        const char *expected;
    } cases[] = {
        {"DocID", false, "a.txt b.txt c.txt"},
        {"DocID", true, "c.txt b.txt a.txt"},
        {"DocPath", true, "c.txt b.txt a.txt"},
        {"DocTokens", false, "a.txt b.txt c.txt"},
        {"DocTokens", true, "c.txt b.txt a.txt"},
        {"Frequency", false, "a.txt b.txt c.txt"},
        {"Frequency", true, "c.txt a.txt b.txt"},
        {"NormFrequency", false, "b.txt c.txt a.txt"},
        {"unknown; DROP TABLE docs", false, "a.txt b.txt c.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(order(c.sortBy, c.invert).toStdString(), c.expected) << c.sortBy;
    // Frequency ties (a 3, b 3) keep the stored order in both directions.
}

TEST_F(SearcherPlotTest, AFailingAlternativeGivesNoHitsAtAll)
{
    // A view whose id overflows for "cat" rows breaks only plans that join
    // a neighbour by id, i.e. the second alternative.
    exec(path, "ALTER TABLE corpus RENAME TO corpus_rows; CREATE VIEW corpus AS SELECT CASE "
               "WHEN type = 'cat' THEN abs(-9223372036854775807 - 1) ELSE id END AS id, doc_id, "
               "doc_token_id, doc_lex_token_id, type_id, type, type_lc, type_ws, pos, headword "
               "FROM corpus_rows");
    PlotRun run = runPlot(wordSearch(path, QStringLiteral("dog")));
    ASSERT_TRUE(run.result);
    EXPECT_EQ(run.result->freq, 4);
    run = runPlot(wordSearch(path, QStringLiteral("dog|cat dog")));
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->rows.isEmpty());
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith(QString::fromLatin1(kPlotQueryFailed) + '\n'));
}

TEST(SearcherPlotFailures, AnUnreadableCorpusEndsWithoutAResult)
{
    QTemporaryDir dir;
    PlotParams p = wordSearch(dir.filePath("missing.db"), QStringLiteral("dog"));
    const PlotRun run = runPlot(p);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(
        run.warnings[0].startsWith(QStringLiteral("The plot results could not be created.")));
    EXPECT_EQ(run.events.last(), QStringLiteral("finished"));
    EXPECT_TRUE(run.events.contains(QStringLiteral("progress 100")));
}

TEST(SearcherPlotFullRegex, MatchesCountButShareRangesAndAlwaysRebuild)
{
    QTemporaryDir dir;
    const QString path =
        buildCorpus(dir.path(), Docs{{"a.txt", "banana split"}, {"b.txt", "nothing"}}, true);
    PlotParams p;
    p.corpus_path = path;
    p.search_query = QStringLiteral("an");
    p.search_with_full_regex = true;
    p.search_with_regex = true;
    p.overlay = true;
    PlotRun run = runPlot(p);
    ASSERT_TRUE(run.result);
    ASSERT_EQ(run.result->rows.size(), 1);
    const PlotRow &row = run.result->rows.first();
    EXPECT_EQ(row.freq, 2); // two matches inside "banana"
    EXPECT_EQ(row.plot_values.count(','), 0);
    const int64_t banana = positionsOf(path, row.doc_id, "banana").toLongLong();
    EXPECT_EQ(row.plot_values, QStringLiteral("#3773ff:%1-%2").arg(banana).arg(banana + 1));
    EXPECT_EQ(rowOf(path, "SELECT overlay FROM plots_info").value(0).toInt(), 1);

    // A match across two tokens spans both.
    p.search_query = QStringLiteral("na sp");
    run = runPlot(p);
    EXPECT_EQ(run.result->rows.first().plot_values,
              QStringLiteral("#3773ff:%1-%2").arg(banana).arg(banana + 2));

    p.search_query = QStringLiteral("(an");
    run = runPlot(p);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.result->rows.isEmpty());
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith(QStringLiteral("Invalid Full Regex pattern:\n\n")));
}

TEST_F(SearcherPlotTest, JumpReaderFindsTheLastEqualRange)
{
    runPlot(wordSearch(path, QStringLiteral("dog")));
    PlotParams again = wordSearch(path, QStringLiteral("dog|cat"));
    again.overlay = true;
    again.color = QStringLiteral("#00ff00");
    runPlot(again);
    const int64_t a =
        rowOf(path, "SELECT doc_id FROM plots WHERE path = 'a.txt'").value(0).toLongLong();
    const int64_t dog = positionsOf(path, a, "dog").split(',').first().toLongLong();

    FilePlotHitsRecord record{path, a, {dog}};
    GetFilePlotHits reader(record);
    QStringList warnings;
    QObject::connect(&reader, &GetFilePlotHits::signalWarning,
                     [&](const QString &w) { warnings << w; });
    const FilePlotHits hits = reader.get_hits();
    reader.close();
    reader.close();
    // 3 dog ranges, then 3 dog and 2 cat ranges of the overlay entry.
    ASSERT_EQ(hits.hits.size(), 8);
    EXPECT_EQ(hits.hits[0], QVector<int64_t>{dog});
    EXPECT_EQ(hits.position, 3);
    EXPECT_TRUE(warnings.isEmpty());

    FilePlotHits none = GetFilePlotHits({path, a, {999}}).get_hits();
    EXPECT_EQ(none.position, -1);
}

TEST_F(SearcherPlotTest, HostilePlotValuesAreSkippedPieceByPiece)
{
    runPlot(wordSearch(path, QStringLiteral("dog")));
    const int64_t a =
        rowOf(path, "SELECT doc_id FROM plots WHERE path = 'a.txt'").value(0).toLongLong();
    // a.txt has 7 rows (a blank one and six words): 1-2 is fine, the rest is not.
    exec(path, QStringLiteral("UPDATE plots SET plot_values = '#12345:1-2;red:1-2;#00ff00:1-2, "
                              "x-3,4-4,5-3,2-999999999999,-1-2,6-7;#0000FF:1-3' WHERE doc_id = %1")
                   .arg(a));

    GetFilePlotHits reader({path, a, {1}});
    QStringList warnings;
    QObject::connect(&reader, &GetFilePlotHits::signalWarning,
                     [&](const QString &w) { warnings << w; });
    const FilePlotHits hits = reader.get_hits();
    ASSERT_EQ(hits.hits.size(), 3);
    EXPECT_EQ(hits.hits[0], QVector<int64_t>{1});
    EXPECT_EQ(hits.hits[1], QVector<int64_t>{6});
    EXPECT_EQ(hits.hits[2], (QVector<int64_t>{1, 2}));
    EXPECT_EQ(warnings, QStringList{QString::fromLatin1(kPlotValuesSkipped)});

    // The worker hands on only what reads back, and an overlay keeps only that.
    OrderParams order;
    order.sort_by = QStringLiteral("DocID");
    PlotParams overlay = wordSearch(path, QStringLiteral("bird"));
    overlay.overlay = true;
    overlay.color = QStringLiteral("#abcdef");
    const PlotRun run = runPlot(overlay, order);
    ASSERT_TRUE(run.result);
    EXPECT_TRUE(run.warnings.contains(QString::fromLatin1(kPlotValuesSkipped)));
    const QString cleaned = rowFor(*run.result, a)->plot_values;
    EXPECT_TRUE(cleaned.startsWith(QStringLiteral("#00ff00:1-2,6-7;#0000FF:1-3;#abcdef:")))
        << cleaned.toStdString();

    // No plots table: a warning, no hits, no position.
    exec(path, "DROP TABLE plots");
    GetFilePlotHits gone({path, a, {1}});
    QStringList goneWarnings;
    QObject::connect(&gone, &GetFilePlotHits::signalWarning,
                     [&](const QString &w) { goneWarnings << w; });
    const FilePlotHits empty = gone.get_hits();
    EXPECT_TRUE(empty.hits.isEmpty());
    EXPECT_EQ(empty.position, -1);
    ASSERT_EQ(goneWarnings.size(), 1);
    EXPECT_TRUE(goneWarnings[0].startsWith(QString::fromLatin1(kPlotQueryFailed)));
}

// The hits of TERM (words, "+" for any word, "*" and "?" wildcards) in DOCS
// counted word by word; a hit starts on a word and lies in its document.
int64_t countedHits(const QVector<QStringList> &docs, const QString &term)
{
    QVector<QRegularExpression> words;
    for (const QString &w : term.split(' '))
        words << QRegularExpression(QRegularExpression::wildcardToRegularExpression(
            w == QLatin1String("+") ? QStringLiteral("*") : w));
    int64_t hits = 0;
    for (const QStringList &doc : docs) {
        for (int i = 0; i + words.size() <= doc.size(); ++i) {
            int k = 0;
            while (k < words.size() && words.at(k).match(doc.at(i + k)).hasMatch())
                ++k;
            hits += k == words.size();
        }
    }
    return hits;
}

// For a term whose first word is "+" or a wildcard, the statements the worker
// runs read the corpus from the later word's rows and reach each first row
// by one index search: none scans the corpus or searches a document by its
// doc_id alone once per hit. Measured in SQLite's own counts on a corpus with
// the indexer's indexes and statistics, whose documents and lexicon are long
// enough for SQLite to read the later word first: a walk of the document per
// hit costs here 500 to 3000 instructions per corpus row, the worker's
// statements fewer than 3.
TEST(SearcherPlotWork, WildcardFirstTermsAreReadFromTheirLaterWord)
{
    QTemporaryDir dir;
    const QVector<QStringList> words = bookLikeDocs();
    Docs docs;
    const QMap<QString, QByteArray> texts = textsOf(words);
    for (auto it = texts.begin(); it != texts.end(); ++it)
        docs << qMakePair(it.key(), it.value());
    const QString path = buildCorpus(dir.path(), docs);
    const Result<bool> indexed = build_corpus_indexes(path);
    ASSERT_TRUE(indexed.ok() && *indexed);
    const int64_t rows = rowOf(path, "SELECT count(*) FROM corpus").value(0).toLongLong();

    for (const char *term : {"+ the", "*ow the", "h*w the", "?ow the", "+ + dog"}) {
        SCOPED_TRACE(term);
        const CountedWork work;
        const PlotRun run = runPlot(wordSearch(path, QString::fromLatin1(term)));
        ASSERT_TRUE(run.result) << run.warnings.join('\n').toStdString();
        EXPECT_EQ(run.result->freq, countedHits(words, QString::fromLatin1(term)));
        EXPECT_TRUE(work.ran(QStringLiteral("FROM corpus AS R0")))
            << "the worker's hit statement was not seen";
        const QStringList walks = work.corpusWalks(rows, 50);
        EXPECT_TRUE(walks.isEmpty()) << walks.join('\n').toStdString();
    }
}

} // namespace
} // namespace lexmera
