// Raw-files corpus builds from small fixtures: the rows of every table against
// the numbering and counting rules, the per-file errors, row mode, headword
// lists, progress, metadata, subtitles with media, the temporary-file
// replacement of an existing corpus, and thread-count independence.
#include "corpus/create/corpus_creator.h"
#include "corpus/create/corpus_creator_temp_file.h"
#include "corpus/create/corpus_indexer.h"
#include "corpus/tables/corpus_index_state.h"

#include "../../manager/full_disk.h"
#include "../../test_files.h"
#include "../simple_build.h"
#include "base/global.h"
#include "corpus/store/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace lexmera;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct BuildRun
{
    QVector<int> progress;
    QStringList warnings;
    QStringList scrollMessages;
    QStringList scrollReports;
    QStringList processed;
    bool noFiles = false;
    std::optional<Result<CorpusBuildSummary>> result;

    bool built() const { return result && result->ok() && !(*result)->noFiles; }
};

class CreatorTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QString write(const QString &name, const QByteArray &content)
    {
        return writeTestFile(path(name), content);
    }

    CorpusCreatorParams params(const QStringList &files, bool fullText = true,
                               const QString &indexer = "simple_word_indexer")
    {
        CorpusCreatorParams p;
        p.db_name = "c.db";
        p.save_to_path = path("out");
        p.info = CorpusInfoRecord{
            {"full_name", "c"},
            {"short_name", "c"},
            {"encoding", "utf_8_sig"},
            {"token_definition", "[\\p{L}]+"},
            {"ignore_header", "False"},
            {"ignore_items", "False"},
            {"number_replace", "False"},
            {"format", "raw_files"},
            {"indexer_type", indexer == "simple_word_indexer" ? "type" : "type_pos_headword"},
            {"indexer", indexer},
            {"supports_full_regex", fullText ? 1 : 0},
            {"available_in_repo", false}};
        p.corpus_files = files;
        p.tokenizerThreads = 1;
        return p;
    }

    BuildRun build(const CorpusCreatorParams &p)
    {
        BuildRun run;
        CorpusBuildCallbacks cb;
        cb.progress = [&](int v) { run.progress.append(v); };
        cb.processedPath = [&](const QString &s) { run.processed.append(s); };
        cb.warning = [&](const QString &s) { run.warnings.append(s); };
        cb.warningNoFiles = [&] { run.noFiles = true; };
        cb.warningScroll = [&](const QString &m, const QString &r) {
            run.scrollMessages.append(m);
            run.scrollReports.append(r);
        };
        run.result = buildRawFilesCorpus(p, cb);
        return run;
    }

    QString dbPath() const { return path("out/c.db"); }

    // Rows of SQL on the built corpus, cells joined by "|", null as "NULL".
    QStringList rows(const QString &sql, const QString &file = QString())
    {
        Result<SqliteDb> db = SqliteDb::open(file.isEmpty() ? dbPath() : file);
        EXPECT_TRUE(db.ok()) << db.error().text().toStdString();
        if (!db)
            return {};
        Result<Statement> st = db->prepare(sql);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << ": " << st.error().text().toStdString();
        if (!st)
            return {};
        QStringList out;
        while (st->step() == Statement::Step::Row) {
            QStringList cells;
            for (int i = 0; i < st->columnCount(); ++i)
                cells << (st->isNull(i) ? QStringLiteral("NULL") : st->value(i).toString());
            out << cells.join('|');
        }
        return out;
    }

    QStringList tables(const QString &file = QString())
    {
        return rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", file);
    }

    QStringList outFolder() const
    {
        return QDir(path("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
};

// The worked example: blank first row, type_ws, doc_lex_token_id, full text
// and code-point offsets, including a document that begins with a token and
// one with a character outside the BMP.
TEST_F(CreatorTest, RowsOffsetsAndFullText)
{
    const QString a = write("a.txt", "Hello, world.");
    // An emoji (no letter) in the text after a token, a letter outside the
    // BMP inside one: each counts as one code point.
    const QString b = write("b.txt", "Go \xF0\x9F\x98\x80x \xF0\x9D\x90\x80now");
    const BuildRun run = build(params({a, b}));
    ASSERT_TRUE(run.built()) << run.warnings.join('\n').toStdString();

    EXPECT_EQ(rows("SELECT id, doc_id, doc_token_id, doc_lex_token_id, type_id, type, type_lc, "
                   "type_ws, pos, headword FROM corpus ORDER BY id"),
              QStringList({"0|0|0|NULL|NULL|||||", "1|0|1|0|0|Hello|hello|, ||",
                           "2|0|2|1|1|world|world|.||", "3|1|0|NULL|NULL|||||",
                           "4|1|1|0|2|Go|go| \xF0\x9F\x98\x80||", "5|1|2|1|3|x|x| ||",
                           "6|1|3|2|4|\xF0\x9D\x90\x80now|\xF0\x9D\x90\x80now|||"}));
    EXPECT_EQ(rows("SELECT * FROM docs ORDER BY doc_id"),
              QStringList({"0|a.txt|2|2|0|2", "1|b.txt|3|3|3|6"}));
    EXPECT_EQ(rows("SELECT doc_id, full_text FROM docs_fulltext ORDER BY doc_id"),
              QStringList({"0|Hello, world.", "1|Go \xF0\x9F\x98\x80x \xF0\x9D\x90\x80now"}));
    EXPECT_EQ(rows("SELECT doc_id, doc_token_id, char_start, char_end_excl FROM "
                   "doc_token_offsets ORDER BY doc_id, doc_token_id"),
              QStringList(
                  {"0|0|0|0", "0|1|0|7", "0|2|7|13", "1|0|0|0", "1|1|0|4", "1|2|4|6", "1|3|6|10"}));
    EXPECT_EQ(rows("SELECT file_count, token_count, type_count, indexed, supports_full_regex, "
                   "db_version, media_support, available_in_repo FROM corpus_info"),
              QStringList({"2|5|5|FALSE|1|2.0||FALSE"}));
    EXPECT_EQ(run.processed, QStringList({a, b}));
}

TEST_F(CreatorTest, LexiconIdsFrequenciesAndRanges)
{
    const QString a = write("a.txt", "The cat The");
    const QString b = write("b.txt", "the dog THE");
    const BuildRun run = build(params({a, b}));
    ASSERT_TRUE(run.built());
    EXPECT_EQ(rows("SELECT * FROM lexicon ORDER BY rowid"),
              QStringList({"0|The|the|||2|1|2", "1|cat|cat|||1|1|1", "2|the|the|||1|1|2",
                           "3|dog|dog|||1|1|1", "4|THE|the|||1|1|2"}));
    EXPECT_EQ(rows("SELECT doc_id, type_count, token_count FROM docs"),
              QStringList({"0|2|3", "1|3|3"}));
    EXPECT_EQ(rows("SELECT token_count, type_count FROM corpus_info"), QStringList({"6|5"}));
}

// A form with two tags is two lexicon rows and two token texts; a headword
// part does not make a new token text of the same piece.
TEST_F(CreatorTest, TaggedIndexersCountTokenTexts)
{
    const QString a = write("a.txt", "run_VB_run run_NN_run run_VB_run _SP x");
    const BuildRun run = build(params({a}, true, "simple_word_pos_headword_indexer"));
    ASSERT_TRUE(run.built()) << run.warnings.join('\n').toStdString();
    EXPECT_EQ(rows("SELECT type_id, type, pos, headword, freq, range, range_lc FROM lexicon"),
              QStringList({"0|run|VB|run|2|1|1", "1|run|NN|run|1|1|1", "2|x|||1|1|1"}));
    EXPECT_EQ(rows("SELECT type_count, token_count FROM docs"), QStringList({"3|4"}));
    EXPECT_EQ(rows("SELECT doc_token_id, doc_lex_token_id, type, type_ws FROM corpus "
                   "WHERE type = ''"),
              QStringList({"3|NULL|| "}));
    EXPECT_EQ(rows("SELECT full_text FROM docs_fulltext"), QStringList({"run run run  x"}));

    const QString t = write("t.txt", "Dogs ^NNS=dog x\nbark VBP=bark\n");
    const BuildRun tagged = build(params({t}, true, "simple_word_bibertag_indexer"));
    ASSERT_TRUE(tagged.built());
    EXPECT_EQ(rows("SELECT doc_token_id, doc_lex_token_id, type, pos, headword, type_ws "
                   "FROM corpus"),
              QStringList({"0|0|Dogs|NNS|dog| ", "1|1|bark|VBP|bark| ", "2|NULL|||| "}));
}

TEST_F(CreatorTest, UnreadableAndEmptyFilesLeaveNoGap)
{
    const QString a = write("a.txt", "one");
    const QString missing = path("missing.txt");
    const QString c = write("c.txt", "three");
    BuildRun run = build(params({a, missing, c}));
    ASSERT_TRUE(run.built());
    EXPECT_EQ(rows("SELECT doc_id, doc_file_name FROM docs"), QStringList({"0|a.txt", "1|c.txt"}));
    EXPECT_EQ(rows("SELECT file_count FROM corpus_info"), QStringList({"2"}));
    ASSERT_EQ(run.scrollMessages.size(), 1);
    EXPECT_EQ(run.scrollMessages[0],
              "The following user file could not be read.\nSee the error report below.");
    EXPECT_TRUE(run.scrollReports[0].startsWith(missing + "\n"))
        << run.scrollReports[0].toStdString();
}

// A build in which no file gives a document fails: one scrolling warning
// carries the failure and the report of the files, and the corpus of that
// name stays as it was (here, the one built just before).
TEST_F(CreatorTest, NoDocumentIsAFailedBuildThatKeepsTheExistingCorpus)
{
    ASSERT_TRUE(build(params({write("a.txt", "old words")})).built());
    const QStringList before = rows("SELECT type FROM lexicon");

    const QString punct = write("punct.txt", "... !!! ,,,");
    const QString empty = write("empty.txt", "");
    const QString latin = write("latin.txt", "caf\xe9 au lait"); // not UTF-8
    BuildRun run = build(params({punct, empty, latin}));
    ASSERT_TRUE(run.result.has_value());
    EXPECT_FALSE(run.result->ok());
    EXPECT_TRUE(run.warnings.isEmpty()) << "the report and the failure are one box";
    ASSERT_EQ(run.scrollMessages.size(), 1);
    EXPECT_EQ(run.scrollMessages[0],
              "Corpus creation failed.\n\nNone of the selected files could be used (each one "
              "could not be read, was empty or held no words), so no corpus was made. An "
              "existing corpus of this name is unchanged.\n\nThe following user files could "
              "not be read.\nSee the error report below.");
    EXPECT_TRUE(run.scrollReports[0].startsWith(
        punct + "\nError: The file contains no tokens.\n\n" + empty +
        "\nError: The file contains no data.\n\n" + latin + "\n"))
        << run.scrollReports[0].toStdString();
    EXPECT_EQ(rows("SELECT type FROM lexicon"), before);
    EXPECT_EQ(outFolder(), QStringList({"c.db"}));

    // Row mode with only blank rows collects no file error: the failure alone.
    CorpusCreatorParams rowsOnly = params({write("blank.txt", "...\n\n!!!\n")});
    rowsOnly.row_processor = true;
    run = build(rowsOnly);
    EXPECT_FALSE(run.result->ok());
    EXPECT_TRUE(run.scrollMessages.isEmpty());
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(
        run.warnings[0].startsWith("Corpus creation failed.\n\nNone of the selected files"));
    EXPECT_EQ(rows("SELECT type FROM lexicon"), before);
}

TEST_F(CreatorTest, FilterFailureIsAFileError)
{
    const QString a = write("a.txt", "<x>word</x>");
    CorpusCreatorParams p = params({a});
    p.tokens.groupBoxIgnoreNonEmbedTags = true;
    p.tokens.lineEditNonEmbedStartTag = "[";
    const BuildRun run = build(p);
    EXPECT_FALSE(run.built()) << "its only file gave no document";
    ASSERT_EQ(run.scrollReports.size(), 1);
    EXPECT_EQ(run.scrollReports[0], a + "\nError: The ignore non-embedded tag setting could not "
                                        "be processed. Please check the setting.");
}

TEST_F(CreatorTest, RowModeNamesCountDocumentsAcrossFiles)
{
    const QString a = write("a.txt", "one\r\ntwo\n\n...\nthree\n");
    const QString b = write("sub/b.txt", "four\nfive");
    CorpusCreatorParams p = params({a, b});
    p.row_processor = true;
    p.auto_metadata_docs = true;
    const BuildRun run = build(p);
    ASSERT_TRUE(run.built());
    EXPECT_EQ(rows("SELECT doc_id, doc_file_name, corpus_id_from, corpus_id_to FROM docs"),
              QStringList({"0|a_1.txt|0|1", "1|a_2.txt|2|3", "2|a_3.txt|4|5", "3|b_4.txt|6|7",
                           "4|b_5.txt|8|9"}));
    EXPECT_EQ(rows("SELECT file_count FROM corpus_info"), QStringList({"5"}));
    EXPECT_TRUE(run.scrollMessages.isEmpty());
    // Every row document of a file gets the file's stem and folder.
    const QString folder = QFileInfo(dir.path()).fileName();
    EXPECT_EQ(
        rows("SELECT doc_id, filename, auto_category FROM doc_metadata"),
        QStringList({"0|a|" + folder, "1|a|" + folder, "2|a|" + folder, "3|b|sub", "4|b|sub"}));
}

TEST_F(CreatorTest, HeadwordListReplacesHeadwords)
{
    const QString a = write("a.txt", "go went goes cat");
    const QString list = write("hw.txt", "go\twent\n  go\t->\tgoes  \n\n\tnothing\n");
    CorpusCreatorParams p = params({a});
    p.grouping_list_file = list;
    const BuildRun run = build(p);
    ASSERT_TRUE(run.built());
    EXPECT_EQ(rows("SELECT type, headword FROM corpus WHERE type <> ''"),
              QStringList({"go|go", "went|go", "goes|go", "cat|cat"}));
    EXPECT_EQ(rows("SELECT type_id, type, headword FROM lexicon"),
              QStringList({"0|go|go", "1|went|go", "2|goes|go", "3|cat|cat"}));

    // An unreadable list is reported and still in force: every headword is
    // the form itself.
    p.grouping_list_file = path("no_such_list.txt");
    const BuildRun missing = build(p);
    ASSERT_TRUE(missing.built());
    ASSERT_EQ(missing.scrollMessages.size(), 1);
    EXPECT_EQ(missing.scrollMessages[0],
              "The following headword/grouper file could not be read.\nSee the error report "
              "below.");
    EXPECT_TRUE(missing.scrollReports[0].startsWith(p.grouping_list_file + "\n\n"));
    EXPECT_EQ(rows("SELECT headword FROM corpus WHERE type <> ''"),
              QStringList({"go", "went", "goes", "cat"}));
}

TEST_F(CreatorTest, ProgressSteps)
{
    struct Case
    {
        int files;
        QVector<int> expected;
    };
    for (const Case &c : {Case{11, {0, 10, 20, 30, 40, 50, 100}}, Case{4, {0, 25, 50, 75, 100}},
                          Case{3, {0, 33, 66, 100}}}) {
        QStringList files;
        for (int i = 0; i < c.files; ++i)
            files << write(QStringLiteral("p%1.txt").arg(i), "word");
        const BuildRun run = build(params(files));
        ASSERT_TRUE(run.built());
        EXPECT_EQ(run.progress, c.expected) << c.files;
    }
}

TEST_F(CreatorTest, NothingToBuildFromTouchesNoFile)
{
    const BuildRun run = build(params({}));
    EXPECT_TRUE(run.noFiles);
    EXPECT_EQ(run.progress, QVector<int>({100}));
    EXPECT_FALSE(QFileInfo::exists(path("out")));
}

// A failing build, before or after it started writing, leaves the corpus
// that was there byte for byte and no temporary file.
TEST_F(CreatorTest, FailedBuildKeepsTheExistingCorpus)
{
    const QString a = write("a.txt", "old words");
    ASSERT_TRUE(build(params({a})).built());
    QFile existing(dbPath());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QByteArray before = existing.readAll();
    existing.close();

    CorpusCreatorParams badPattern = params({write("b.txt", "new words")});
    badPattern.info.set("token_definition", "[]+");
    BuildRun run = build(badPattern);
    EXPECT_FALSE(run.result->ok());
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith("Corpus creation failed.\n\nTokenDefinitionError: "))
        << run.warnings[0].toStdString();
    EXPECT_TRUE(run.progress.isEmpty());

    // The media step fails inside the transaction, after every document.
    CorpusCreatorParams badMedia = params({write("b.txt", "new words")});
    badMedia.auto_image_matches.insert(badMedia.corpus_files[0],
                                       MediaMatch{path("no_such_image.png"), QString()});
    run = build(badMedia);
    EXPECT_FALSE(run.result->ok());
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith("Corpus creation failed.\n\nMediaError: "));

    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), before);
    EXPECT_EQ(outFolder(), QStringList({"c.db"}));
}

TEST_F(CreatorTest, RebuildReplacesTheWholeFile)
{
    ASSERT_TRUE(build(params({write("a.txt", "old words")})).built());
    {
        Result<SqliteDb> db = SqliteDb::open(dbPath());
        ASSERT_TRUE(db->exec("CREATE TABLE kwic (x)").ok());
    }
    QFile::copy(dbPath(), dbPath() + "-journal"); // a stale journal of the old file
    const BuildRun run = build(params({write("b.txt", "new")}, false));
    ASSERT_TRUE(run.built());
    EXPECT_EQ(tables(), QStringList({"corpus", "corpus_info", "docs", "iav_assets",
                                     "iav_doc_mapping", "iav_segments", "lexicon", "spans"}));
    EXPECT_EQ(rows("SELECT type FROM lexicon"), QStringList({"new"}));
    EXPECT_EQ(rows("SELECT supports_full_regex FROM corpus_info"), QStringList({"0"}));
    EXPECT_EQ(outFolder(), QStringList({"c.db"}));
}

TEST_F(CreatorTest, MetadataFilesAndDerivedCategories)
{
    const QString a = write("texts/a.txt", "alpha");
    const QString b = write("texts/b.txt", "beta");
    const QString meta = write("meta.csv", "filename,genre\na.txt,news\nzzz,none\n");
    CorpusCreatorParams p = params({a, b});
    p.metadata_files = QStringList{meta};
    p.auto_metadata_docs = true;
    const BuildRun run = build(p);
    ASSERT_TRUE(run.built()) << run.warnings.join('\n').toStdString();
    EXPECT_EQ(rows("SELECT doc_id, filename, genre, auto_category FROM doc_metadata"),
              QStringList({"0|a.txt|news|texts", "1|b|NULL|texts"}));
    EXPECT_TRUE(run.scrollMessages.isEmpty()) << run.scrollReports.join('\n').toStdString();
}

// A subtitle file with its audio: the document is the rendered text under the
// SRT file's name, and every segment is tied to its tokens.
TEST_F(CreatorTest, SubtitlesWithAudioGiveSegments)
{
    const QString srt = write("talk.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello\nworld\n\n"
                                          "2\n00:00:03,000 --> 00:00:04,000\nBye now\n");
    const QString audio = write("talk.mp3", "audio bytes");
    const QString text = write("plain.txt", "plain");
    CorpusCreatorParams p = params({text, srt});
    AutoSrtDocument doc;
    doc.media.source_audio_path = audio;
    p.auto_srt_documents.insert(srt, doc);
    const BuildRun run = build(p);
    ASSERT_TRUE(run.built()) << run.warnings.join('\n').toStdString();
    EXPECT_EQ(rows("SELECT doc_id, doc_file_name FROM docs"),
              QStringList({"0|plain.txt", "1|talk.srt"}));
    EXPECT_EQ(run.processed, QStringList({text, srt}));
    EXPECT_EQ(rows("SELECT full_text FROM docs_fulltext WHERE doc_id = 1"),
              QStringList({"Hello world\nBye now"}));
    EXPECT_EQ(rows("SELECT doc_id, segment_ordinal, token_start, token_end, time_start, time_end "
                   "FROM iav_segments ORDER BY segment_id"),
              QStringList({"1|1|1|2|1|2.5", "1|2|3|4|3|4"}));
    EXPECT_EQ(rows("SELECT media_support FROM corpus_info"), QStringList({"iav"}));
    EXPECT_TRUE(QFileInfo::exists(path("out/c_iav/audio/talk.mp3")));

    // The same transcript with full text off is refused before any file.
    QDir(path("out")).removeRecursively();
    p.info.set("supports_full_regex", 0);
    const BuildRun refused = build(p);
    EXPECT_FALSE(refused.result->ok());
    ASSERT_EQ(refused.warnings.size(), 1);
    EXPECT_TRUE(refused.warnings[0].startsWith("Corpus creation failed.\n\nMediaError: "));
    EXPECT_FALSE(QFileInfo::exists(path("out")));
}

// Tokenising on several threads gives exactly the single-threaded corpus.
TEST_F(CreatorTest, ParallelTokenisingGivesTheSameCorpus)
{
    QStringList files;
    for (int i = 0; i < 40; ++i) {
        QByteArray text;
        for (int w = 0; w < 200 + 37 * i; ++w)
            text += "w" + QByteArray::number((w * 7 + i * 13) % (50 + i)) +
                    (w % 5 ? " " : (w % 3 ? ". " : "\n"));
        text.replace('0', "ö").replace('1', "Ö");
        files << write(QStringLiteral("f%1.txt").arg(i), i == 17 ? QByteArray(".") : text);
    }
    const QStringList queries = {"SELECT * FROM corpus ORDER BY id",
                                 "SELECT * FROM docs ORDER BY doc_id",
                                 "SELECT * FROM lexicon ORDER BY type_id",
                                 "SELECT * FROM corpus_info",
                                 "SELECT * FROM docs_fulltext ORDER BY doc_id",
                                 "SELECT * FROM doc_token_offsets ORDER BY doc_id, doc_token_id"};
    QVector<QStringList> results[2];
    QStringList reports[2];
    for (int threads : {1, 4}) {
        CorpusCreatorParams p = params(files);
        p.tokenizerThreads = threads;
        p.batchSize = 7;
        const BuildRun run = build(p);
        ASSERT_TRUE(run.built());
        for (const QString &q : queries)
            results[threads > 1].append(rows(q));
        reports[threads > 1] = run.scrollReports;
    }
    EXPECT_GT(results[0][0].size(), 10000);
    for (int q = 0; q < queries.size(); ++q)
        EXPECT_EQ(results[0][q], results[1][q]) << queries[q].toStdString();
    EXPECT_EQ(reports[0], reports[1]);
}

// The build failed for want of memory, naming FILE.
void expectMemoryErrorNaming(const BuildRun &run, const QString &file)
{
    EXPECT_FALSE(run.result->ok());
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings[0].startsWith("Corpus creation failed.\n\nMemoryError: "))
        << run.warnings[0].toStdString();
    EXPECT_TRUE(run.warnings[0].contains(file)) << run.warnings[0].toStdString();
}

// Every table of the built corpus, row by row.
QVector<QStringList> corpusTables(const std::function<QStringList(const QString &)> &rows,
                                  bool fullText)
{
    QStringList queries = {"SELECT * FROM corpus ORDER BY id", "SELECT * FROM docs ORDER BY doc_id",
                           "SELECT * FROM lexicon ORDER BY type_id", "SELECT * FROM corpus_info",
                           "SELECT doc_id, filename, auto_category FROM doc_metadata"};
    if (fullText)
        queries << "SELECT * FROM docs_fulltext ORDER BY doc_id"
                << "SELECT * FROM doc_token_offsets ORDER BY doc_id, doc_token_id";
    QVector<QStringList> out;
    for (const QString &q : queries)
        out.append(rows(q));
    return out;
}

// A document far longer than a batch, in every indexer, file and row mode:
// the tokenisers hand it on in pieces of a few rows, the writer joins them,
// and the corpus is the one written from whole documents. What is held
// between the two halves stays within a few batches per thread. Lines of
// blank rows only, longer than a batch, are no documents.
TEST_F(CreatorTest, LongDocumentsAreWrittenInBoundedPieces)
{
    QByteArray words, tagged, lines;
    for (int w = 0; w < 600; ++w) {
        const QByteArray word = "w" + QByteArray::number((w * 7) % 97);
        words += word + (w % 9 ? " " : ", ") + (w % 50 ? "" : "\xC3\xB6\xF0\x9D\x90\x80 ");
        tagged += word + "_T" + QByteArray::number(w % 3) + (w % 4 ? " " : "__SP ");
        lines += word + " ^t=" + QByteArray::number(w % 5) + "\n";
    }
    QByteArray blankLine;
    for (int i = 0; i < 40; ++i)
        blankLine += "_SP ";
    struct Case
    {
        const char *name;
        QString indexer;
        bool rowMode;
        QByteArray first, second;
    };
    const Case cases[] = {
        {"one long line", "simple_word_indexer", false, words, "short text"},
        {"long lines of tagged words, one of blanks", "simple_word_pos_headword_indexer", true,
         tagged + "\n" + blankLine + "\nx_A\n" + tagged, blankLine + "\n" + blankLine},
        {"many tagged lines", "simple_word_bibertag_indexer", false, lines, "a ^b=c"},
    };
    constexpr int kTinyBatch = 7;
    for (const Case &c : cases) {
        const QStringList files = {write("first.txt", c.first), write("second.txt", c.second)};
        QVector<QStringList> whole;
        for (int threads : {1, 1, 3}) {
            CorpusCreatorParams p = params(files, true, c.indexer);
            p.row_processor = c.rowMode;
            p.auto_metadata_docs = true;
            p.tokenizerThreads = threads;
            p.batchSize = 5;
            const bool pieces = !whole.isEmpty();
            if (pieces)
                p.rowsPerBatch = kTinyBatch;
            const BuildRun run = build(p);
            ASSERT_TRUE(run.built()) << c.name << run.warnings.join('\n').toStdString();
            const QVector<QStringList> tables =
                corpusTables([&](const QString &q) { return rows(q); }, true);
            if (!pieces) {
                whole = tables;
                EXPECT_GT(whole[0].size(), 600) << c.name;
                continue;
            }
            for (int t = 0; t < tables.size(); ++t)
                EXPECT_EQ(tables[t], whole[t])
                    << c.name << " threads " << threads << " table " << t;
            EXPECT_TRUE(run.scrollReports.isEmpty()) << c.name;
            // One batch at a time on the build's thread; with tokenising
            // threads, at most three batches for each input the window holds
            // (2 * threads + 2) and each thread.
            const qint64 bound = threads == 1 ? kTinyBatch : (3 * threads + 2) * 3 * kTinyBatch;
            EXPECT_LE((*run.result)->peakRowsHeld, bound) << c.name << " threads " << threads;
        }
    }
}

// A file that fails after some of its batches were written is passed over
// as a whole: its rows and counts are taken back and the corpus is the one
// built without it. Running out of memory there fails the build, naming it.
TEST_F(CreatorTest, FileFailingAfterSomeBatchesIsTakenBack)
{
    QByteArray longText;
    for (int w = 0; w < 300; ++w)
        longText += "new" + QByteArray::number(w % 40) + " and old ";
    const QString a = write("a.txt", "old words and more");
    const QString b = write("b.txt", longText);
    const QString c = write("c.txt", "words after it");
    for (const QString &indexer :
         QStringList{"simple_word_indexer", "simple_word_pos_headword_indexer"}) {
        CorpusCreatorParams without = params({a, c}, true, indexer);
        without.auto_metadata_docs = true;
        ASSERT_TRUE(build(without).built());
        const QVector<QStringList> expected =
            corpusTables([&](const QString &q) { return rows(q); }, true);
        for (int threads : {1, 4}) {
            CorpusCreatorParams p = without;
            p.corpus_files = QStringList{a, b, c};
            p.tokenizerThreads = threads;
            p.rowsPerBatch = 16;
            p.beforeHandingOnBatch = [&](const QString &logical, int batch) {
                if (logical == b && batch == 5)
                    throw std::runtime_error("the disk went away");
            };
            const BuildRun run = build(p);
            ASSERT_TRUE(run.built()) << run.warnings.join('\n').toStdString();
            EXPECT_EQ(run.scrollReports, QStringList({b + "\nError: the disk went away"}));
            EXPECT_EQ(run.processed, QStringList({a, c}));
            const QVector<QStringList> tables =
                corpusTables([&](const QString &q) { return rows(q); }, true);
            for (int t = 0; t < tables.size(); ++t)
                EXPECT_EQ(tables[t], expected[t])
                    << indexer.toStdString() << " threads " << threads << " table " << t;

            p.beforeHandingOnBatch = [&](const QString &logical, int batch) {
                if (logical == b && batch == 5)
                    throw std::bad_alloc();
            };
            expectMemoryErrorNaming(build(p), b);
        }
    }
}

// Running out of memory while a file is tokenised, on the build's own thread
// or on a tokenising thread, fails the build naming the file; the old corpus
// and no temporary file remain. Another error of a tokenising thread is that
// file's error in the report, with its name.
TEST_F(CreatorTest, TokenisingFailuresNameTheFile)
{
    const QString a = write("a.txt", "old words");
    const QString b = write("b.txt", "new words");
    const QString c = write("c.txt", "more words");
    for (int threads : {1, 4}) {
        ASSERT_TRUE(build(params({a})).built());
        QFile existing(dbPath());
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        const QByteArray before = existing.readAll();
        existing.close();

        CorpusCreatorParams p = params({a, b, c});
        p.tokenizerThreads = threads;
        p.beforeReadingInput = [&](const QString &logical) {
            if (logical == b)
                throw std::bad_alloc();
        };
        expectMemoryErrorNaming(build(p), b);
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), before);
        existing.close();
        EXPECT_EQ(outFolder(), QStringList({"c.db"}));

        p.beforeReadingInput = [&](const QString &logical) {
            if (logical == b)
                throw std::runtime_error("the disk went away");
        };
        const BuildRun passedOver = build(p);
        ASSERT_TRUE(passedOver.built());
        ASSERT_EQ(passedOver.scrollReports.size(), 1);
        EXPECT_EQ(passedOver.scrollReports[0], b + "\nError: the disk went away");
    }
}

// A killed build leaves its hidden temporary file: the next build of that
// corpus removes it, and removeStaleTemporaryFiles removes any in a folder
// that no running build holds. No "*.db" filter sees a build's file.
TEST_F(CreatorTest, LeftoversOfKilledBuildsAreRemoved)
{
    const QString leftover = write("out/.c.db.building-0badc0de", "half a corpus");
    write("out/.c.db.building-0badc0de-journal", "its journal");
    const QString other = write("out/.d.db.building-00c0ffee", "another corpus's leftover");
    ASSERT_TRUE(build(params({write("a.txt", "words")})).built());
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(outFolder(), QStringList({".d.db.building-00c0ffee", "c.db"}));

    Result<TemporaryCorpusFile> running = TemporaryCorpusFile::createBeside(path("out/e.db"));
    ASSERT_TRUE(running.ok()) << running.error().text().toStdString();
    EXPECT_TRUE(QFileInfo(running->path()).fileName().startsWith(".e.db.building-"));
    EXPECT_EQ(QDir(path("out")).entryList({"*.db"}, QDir::Files | QDir::Hidden),
              QStringList({"c.db"}));
    EXPECT_EQ(removeStaleTemporaryFiles(path("out")), QStringList({other}));
    EXPECT_TRUE(QFileInfo::exists(running->path()));
}

// A search that is writing into the corpus while it is rebuilt is not broken
// by the rename: the build waits for it, then is refused with the corpus kept.
TEST_F(CreatorTest, RebuildOfACorpusInUseIsRefused)
{
    ASSERT_TRUE(build(params({write("a.txt", "old words")})).built());
    std::optional<SqliteDb> search;
    CorpusCreatorParams p = params({write("b.txt", "new words")});
    // The search starts writing after the build's first check.
    p.beforeReadingInput = [&](const QString &) {
        search = std::move(SqliteDb::open(dbPath()).value());
        ASSERT_TRUE(search->exec("BEGIN IMMEDIATE").ok());
        ASSERT_TRUE(search->exec("CREATE TABLE kwic (x); INSERT INTO kwic VALUES (1)").ok());
    };
    const BuildRun run = build(p);
    EXPECT_FALSE(run.result->ok());
    ASSERT_EQ(run.warnings.size(), 1);
    // The search's connection holds the file for its work: refused in the
    // words the builder page gives a running search of this program.
    EXPECT_EQ(run.warnings[0], "The corpus \"c.db\" is used by a running search and cannot be "
                               "replaced. Wait for the search to finish.");
    EXPECT_TRUE(search->exec("INSERT INTO kwic VALUES (2); COMMIT").ok())
        << search->errorMessage().toStdString();
    search.reset();
    EXPECT_EQ(rows("SELECT type FROM lexicon"), QStringList({"old", "words"}));
    EXPECT_EQ(rows("SELECT x FROM kwic"), QStringList({"1", "2"}));
    EXPECT_EQ(outFolder(), QStringList({"c.db"}));
}

// Every table of FILE row for row (its name first), and every schema entry
// but its root page.
QStringList dumpOfEveryTable(const std::function<QStringList(const QString &)> &rows)
{
    QStringList out = rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    for (const QString &table :
         rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        out << "-- " + table;
        out << rows("SELECT * FROM \"" + table + "\" ORDER BY rowid");
    }
    return out;
}

// With index building on, the build makes the required indexes itself: those
// led by id or doc_id and those of docs and lexicon as the rows are written,
// the two led by type_id once the rows are in. The corpus is then, table for
// table and row for row, the one built without indexes and indexed by the
// indexer alone, for every indexer, with and without the options that change
// the rows (token pattern, text filters, row mode, headword list, full text),
// on several threads, with a file taken back after some of its rows were
// written, and with enough rows that the sort spills to temporary files; so
// is the corpus whose type_id indexes are left to the indexer.
// SQLite's integrity check, which holds every index against its table, passes
// on each.
TEST_F(CreatorTest, IndexesBuiltByTheBuildEqualThoseOfTheIndexer)
{
    QByteArray longText, taggedText, taggedLines;
    for (int w = 0; w < 400; ++w) {
        const QByteArray word = "w" + QByteArray::number((w * 7) % 61);
        longText += (w % 11 ? word : word.toUpper()) + (w % 9 ? " " : ", 19" + word + " ") +
                    (w % 40 ? "" : "<i>tag</i>\n");
        taggedText += word + "_T" + QByteArray::number(w % 3) + (w % 4 ? "_h " : "  __SP ");
        taggedLines += word + " ^t" + QByteArray::number(w % 5) + "=" + word + "\n";
    }
    const QStringList plain = {
        write("a.txt", "<teiHeader>head</teiHeader>The cat sat, the CAT sat 2024 times.\n"
                       "Der Hund \xC3\xA4ndert \xF0\x9D\x90\x80lles."),
        write("b.txt", longText), write("c.txt", "... !!!"), write("d.txt", "the end\n\n")};
    const QStringList tagged = {write("t1.txt", taggedText),
                                write("t2.txt", "  be_VB is_VBZ __SP are_VBP _x_NN\n"),
                                write("t3.txt", taggedText.left(900))};
    const QStringList lines = {write("l1.txt", taggedLines), write("l2.txt", "is ^v=be\n\nx\n"),
                               write("l3.txt", taggedLines.left(700))};
    const QString headwords = write("heads.txt", "be\tis\t->\tare\nw1\tW1\n");
    // Enough rows that the sort of the type_id indexes writes runs to its
    // temporary files and merges them on several threads.
    QByteArrayList manyWords;
    for (int w = 0; w < 300000; ++w)
        manyWords << "m" + QByteArray::number(qint64(w) * 7919 % 5003) + (w % 1000 ? "" : ".");
    const QStringList many = {write("m1.txt", manyWords.join(' ')),
                              write("m2.txt", manyWords.mid(0, 900).join(' ')),
                              write("m3.txt", "the end")};

    struct Case
    {
        const char *name;
        QString indexer;
        QStringList files;
        bool fullText;
        bool rowMode;
        int threads;
        std::function<void(CorpusCreatorParams &)> options;
    };
    const Case cases[] = {
        {"defaults", "simple_word_indexer", plain, true, false, 1, nullptr},
        {"own pattern, filters, row mode, no full text, threads", "simple_word_indexer", plain,
         false, true, 3,
         [](CorpusCreatorParams &p) {
             p.info.set("token_definition", "[\\p{L}\\p{N}]+");
             p.tokens.groupBoxIgnoreHeader = true;
             p.tokens.groupBoxIgnoreNonEmbedTags = true;
             p.tokens.groupBoxNumbers = true;
             p.tokens.groupBoxReplaceNumbers = true;
             p.tokens.radioButtonNumEachDigit = false;
             p.tokens.radioButtonNumAllDigits = true;
             p.rowsPerBatch = 7;
         }},
        {"part-of-speech and headword, headword list", "simple_word_pos_headword_indexer", tagged,
         true, false, 1, [&](CorpusCreatorParams &p) { p.grouping_list_file = headwords; }},
        {"tagged lines, a file taken back, threads", "simple_word_bibertag_indexer", lines, true,
         false, 4,
         [&](CorpusCreatorParams &p) {
             p.rowsPerBatch = 5;
             p.beforeHandingOnBatch = [&](const QString &logical, int batch) {
                 if (logical == lines[2] && batch == 3)
                     throw std::runtime_error("the disk went away");
             };
         }},
        {"many rows", "simple_word_indexer", many, false, false, 4,
         [](CorpusCreatorParams &p) { p.batchSize = 500; }},
    };
    const QString indexQuery =
        "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name IN ('corpus', 'docs', "
        "'lexicon') ORDER BY name";
    // The build without indexes and the indexer's sort for all; the build's
    // own indexes; the build's own without the two led by type_id, which the
    // indexer adds.
    enum Route { IndexerAlone, BuildAll, BuildInWriteOrder };
    for (const Case &c : cases) {
        QStringList dumps[3];
        for (const Route route : {IndexerAlone, BuildAll, BuildInWriteOrder}) {
            CorpusCreatorParams p = params(c.files, c.fullText, c.indexer);
            p.save_to_path = path(QString::number(route));
            p.row_processor = c.rowMode;
            p.auto_metadata_docs = true;
            p.tokenizerThreads = c.threads;
            p.batchSize = 5;
            if (c.options)
                c.options(p);
            p.index_while_writing = route != IndexerAlone;
            p.typeIdIndexesByTheIndexer = route == BuildInWriteOrder;
            const BuildRun run = build(p);
            ASSERT_TRUE(run.built()) << c.name << run.warnings.join('\n').toStdString();
            if (p.beforeHandingOnBatch) {
                EXPECT_TRUE(run.scrollReports.join('\n').contains("\nError: the disk went away"))
                    << c.name;
            }
            const QString file = p.save_to_path + "/c.db";
            const auto rowsOf = [&](const QString &q) { return rows(q, file); };
            QStringList made = RAW_REQUIRED_INDEX_NAMES;
            if (route != BuildAll)
                made = made.filter(QRegularExpression("^(?!corpus_type_id_)"));
            if (route == IndexerAlone)
                made.clear();
            made.sort();
            EXPECT_EQ(rowsOf(indexQuery), made) << c.name << " route " << route;
            EXPECT_EQ(rowsOf("PRAGMA integrity_check"), QStringList({"ok"})) << c.name;
            CorpusIndexer indexer(file);
            indexer.run();
            EXPECT_EQ(rowsOf("SELECT indexed FROM corpus_info"), QStringList({"TRUE"})) << c.name;
            EXPECT_EQ(rowsOf("PRAGMA integrity_check"), QStringList({"ok"})) << c.name;
            dumps[route] = dumpOfEveryTable(rowsOf);
        }
        EXPECT_GT(dumps[IndexerAlone].size(), 100) << c.name;
        EXPECT_EQ(dumps[BuildAll], dumps[IndexerAlone]) << c.name;
        EXPECT_EQ(dumps[BuildInWriteOrder], dumps[IndexerAlone]) << c.name;
    }
}

TEST_F(CreatorTest, WorkerObjectSignals)
{
    CorpusCreator creator(params({write("a.txt", "word")}));
    QStringList order;
    QObject::connect(&creator, &CorpusCreator::signalProgress,
                     [&](int v) { order << QString::number(v); });
    QObject::connect(&creator, &CorpusCreator::signalResult,
                     [&](const QString &p) { order << "result " + p; });
    QObject::connect(&creator, &CorpusCreator::signalFinished, [&] { order << "finished"; });
    creator.create_corpus();
    EXPECT_EQ(order, QStringList({"0", "100", "result " + dbPath(), "finished"}));

    CorpusCreator empty(params({}));
    QStringList emptyOrder;
    QObject::connect(&empty, &CorpusCreator::signalWarningNoFiles, [&] { emptyOrder << "none"; });
    QObject::connect(&empty, &CorpusCreator::signalResult, [&] { emptyOrder << "result"; });
    QObject::connect(&empty, &CorpusCreator::signalFinished, [&] { emptyOrder << "finished"; });
    empty.create_corpus();
    EXPECT_EQ(emptyOrder, QStringList({"none", "finished"}));
}

TEST(BatchSizeSetting, WholeNumbersAtLeastOne)
{
    EXPECT_EQ(batchSizeFromSetting(500), 500);
    EXPECT_EQ(batchSizeFromSetting(" 250 "), 250);
    EXPECT_EQ(batchSizeFromSetting(0), 1);
    EXPECT_EQ(batchSizeFromSetting("many"), 1000);
    EXPECT_EQ(batchSizeFromSetting(2.5), 1000);

    Global::resetToDefaults();
    Global::set("Files", "batchSize", "20");
    Global::set("Files", "radioButtonShowEncodingErrors", false);
    CorpusCreatorParams p;
    takeBuildSettings(p);
    EXPECT_EQ(p.batchSize, 20);
    EXPECT_FALSE(p.strictDecoding);
    Global::resetToDefaults();
}

// A corpus built by the real creator at FOLDER/c.db from one text; false when
// the build fails.
bool buildEarlierCorpus(const QString &folder, const QByteArray &text)
{
    const QString file = writeTestFile(folder + "/earlier.txt", text);
    const bool built = buildRawFilesCorpus(simpleBuildParams(folder, {file}), {}).ok();
    QFile::remove(file);
    return built;
}

// The rows of a table of the corpus at PATH and its integrity check.
QStringList corpusCheck(const QString &path)
{
    QStringList out;
    Result<SqliteDb> db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    if (!db)
        return {db.error().text()};
    for (const char *sql :
         {"SELECT type || ' ' || freq FROM lexicon ORDER BY type_id", "PRAGMA integrity_check"}) {
        Result<Statement> st = db->prepare(sql);
        if (!st)
            return {st.error().text()};
        while (st->step() == Statement::Step::Row)
            out << st->text(0);
    }
    return out;
}

// What the creator worker says of a build: its warnings, and whether it gave
// a result.
struct WorkerRun
{
    QStringList warnings;
    bool result = false;
};

WorkerRun runCreatorWorker(const CorpusCreatorParams &p)
{
    WorkerRun run;
    CorpusCreator creator(p);
    QObject::connect(&creator, &CorpusCreator::signalWarning,
                     [&](const QString &m) { run.warnings << m; });
    QObject::connect(&creator, &CorpusCreator::signalResult, [&] { run.result = true; });
    creator.create_corpus();
    return run;
}

// The folder of SQLite's temporary files, where its sorts spill, as SQLite
// gives it for a database in FOLDER.
QString sqliteTemporaryFolder(const QString &folder)
{
    Result<SqliteDb> db = SqliteDb::open(folder + "/probe.db", SqliteDb::Mode::ReadWriteCreate);
    if (!db)
        return QString();
    char *name = nullptr;
    sqlite3_file_control(db->handle(), "main", SQLITE_FCNTL_TEMPFILENAME, &name);
    const QString temporary = name ? QFileInfo(QString::fromUtf8(name)).absolutePath() : QString();
    sqlite3_free(name);
    return temporary;
}

// A full disk under the corpus folder, with index building off and on: the
// creator worker warns naming the disk and the corpus path, gives no result,
// and leaves the earlier corpus of that name as it was and no temporary
// build file behind.
TEST(CreatorFullDisk, AFullCorpusDiskIsNamedWithTheCorpusPath)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    QTemporaryDir dir;
    const QString text = writeTestFile(dir.filePath("new.txt"), "the new words");
    struct Case
    {
        const char *name;
        bool indexes;
        const char *message; // the failing step's own words
    };
    const Case cases[] = {
        {"index building off (full at the commit)", false, "A database statement failed."},
        {"index building on (full when the rows are written out before the index sort)", true,
         "Could not write corpus."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString disk = dir.filePath(QString::number(c.indexes));
        ASSERT_TRUE(mountSmallDisk(disk, 1024));
        ASSERT_TRUE(buildEarlierCorpus(disk, "earlier words"));
        const QString corpus = disk + "/c.db";
        const QStringList earlier = corpusCheck(corpus);
        ASSERT_EQ(earlier, QStringList({"earlier 1", "words 1", "ok"}));
        fillSmallDisk(disk);

        CorpusCreatorParams p = simpleBuildParams(disk, {text});
        p.index_while_writing = c.indexes;
        const WorkerRun run = runCreatorWorker(p);
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.warnings, QStringList({QString("Corpus creation failed.\n\nDatabaseError: ") +
                                             c.message + "\nThe disk is full: " + corpus}));
        EXPECT_EQ(corpusCheck(corpus), earlier);
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({"c.db", "filler"}));
        ::umount(QFile::encodeName(disk).constData());
    }
}

// With index building on, the sort of the two indexes led by type_id spills
// into SQLite's temporary folder. A full disk there fails the build naming
// that folder beside the corpus path; the earlier corpus stays as it was and
// no temporary build file is left.
TEST(CreatorFullDisk, AFullTemporaryFolderIsNamedWithTheCorpusPath)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    QString temporary;
    {
        QTemporaryDir probe;
        temporary = sqliteTemporaryFolder(probe.path());
    }
    ASSERT_FALSE(temporary.isEmpty());
    // 16 KiB for the temporary folder, and inside it a disk with room for the
    // texts and the corpus.
    ASSERT_TRUE(mountSmallDisk(temporary, 16));
    const QString work = temporary + "/work";
    ASSERT_TRUE(mountSmallDisk(work, 128 * 1024));
    fillSmallDisk(temporary);
    ASSERT_TRUE(buildEarlierCorpus(work, "earlier words"));
    const QString corpus = work + "/c.db";
    const QStringList earlier = corpusCheck(corpus);
    ASSERT_EQ(earlier.last(), "ok");

    // Enough rows that the sort spills.
    QByteArray words;
    for (int i = 0; i < 300000; ++i)
        words += "w" + QByteArray::number(i % 1000) + " ";
    CorpusCreatorParams p = simpleBuildParams(work, {writeTestFile(work + "/a.txt", words)});
    p.index_while_writing = true;
    const WorkerRun run = runCreatorWorker(p);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.warnings,
              QStringList({"Corpus creation failed.\n\nDatabaseError: A database statement "
                           "failed.\nThe disk is full: " +
                           corpus + " (or the temporary folder " + temporary + ")"}));
    EXPECT_EQ(corpusCheck(corpus), earlier);
    EXPECT_EQ(QDir(work).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.txt", "c.db"}));
    ::umount(QFile::encodeName(work).constData());
    ::umount(QFile::encodeName(temporary).constData());
}
} // namespace
