/*
 * Tests the two word-list importers: CorpusCreatorFromSimpleWordList reads one delimited file, and
 * CorpusCreatorFromComplexWordList reads a corpus info, a wordlist info and a word-list file. Both
 * are run through create_corpus and observed only through their signals and the SQLite file they
 * leave behind. The fixture writes the inputs into a temporary folder, runs one import, gathers
 * every signal into an Outcome, and then reads the tables back read-only. Checks cover schema and
 * stored values, the exact error reports, the absence of leftovers after a refusal, the
 * media-folder cleanup, and running on a worker thread.
 */
#include "corpus/create/wordlist_creator.h"

#include "../../test_files.h"
#include "../statement_rows.h"
#include "corpus/create/media_folder_removal.h"
#include "corpus/store/sqlite_db.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace lexmera;
using namespace std::string_literals;

namespace {

// What one import reported, in the order of its signals.
struct Outcome
{
    // Every percentage reported, in arrival order.
    QVector<int> progress;
    QStringList warnings;
    // signalWarningScroll gives a short message and a long report; the two lists stay
    // index-aligned.
    QStringList scrollMessages;
    QStringList scrollReports;
    QString result;
    QStringList order; // "result" and "finished" as they came
    bool finished = false;
    bool success = false;

    // Joins all three kinds with a visible separator, so that a failed assertion prints everything
    // the import said.
    QString allWarnings() const
    {
        return (warnings + scrollMessages + scrollReports).join(QStringLiteral("\n---\n"));
    }
};

// The creator lives on this thread, so the connections are direct. All signals have arrived by the
// time create_corpus returns, and out is complete when it is returned.
Outcome runCreator(WordListCorpusCreator &creator)
{
    Outcome out;
    QObject::connect(&creator, &WordListCorpusCreator::signalProgress,
                     [&](int p) { out.progress.append(p); });
    QObject::connect(&creator, &WordListCorpusCreator::signalWarning,
                     [&](const QString &m) { out.warnings.append(m); });
    QObject::connect(&creator, &WordListCorpusCreator::signalWarningScroll,
                     [&](const QString &m, const QString &r) {
                         out.scrollMessages.append(m);
                         out.scrollReports.append(r);
                     });
    QObject::connect(&creator, &WordListCorpusCreator::signalResult, [&](const QString &path) {
        out.result = path;
        out.order.append("result");
    });
    QObject::connect(&creator, &WordListCorpusCreator::signalFinished, [&](bool ok) {
        out.finished = true;
        out.success = ok;
        out.order.append("finished");
    });
    creator.create_corpus();
    return out;
}

// The short message every refused input file sends through signalWarningScroll; the details go in
// the report argument.
const QString kSummary = QStringLiteral(
    "The following errors occurred and the corpus cannot be created.\nSee the error report below.");

// The line a report adds under faulty counts.
const QString kCountHint = QStringLiteral(
    "A count is written with the digits 0 to 9 alone: no sign, decimal point, exponent or digit "
    "group separator.");

// Word lists with faulty entries below the column names "type\tpos\tfreq\trange" and a
// good first entry (line 2): the columns of both the simple and the complex word-list file,
// and enough of them for the complex import's header test to take the first line as names.
struct BadEntries
{
    const char *name;
    std::string entries; // from line 3 on
    QStringList report;  // the lines of the error report
};

const std::vector<BadEntries> &badEntries()
{
    static const std::vector<BadEntries> cases = {
        {"a word",
         "cat\tNN\tabc\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"abc\".", kCountHint}},
        {"an empty value",
         "cat\tNN\t\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not an empty value.",
          kCountHint}},
        {"negative",
         "cat\tNN\t-5\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"-5\".", kCountHint}},
        {"a fraction",
         "cat\tNN\t2.5\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"2.5\".", kCountHint}},
        {"an exponent",
         "cat\tNN\t1e300\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"1e300\".", kCountHint}},
        {"a plus sign",
         "cat\tNN\t+5\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"+5\".", kCountHint}},
        {"digit groups",
         "cat\tNN\t1 000\t1\n",
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"1 000\".", kCountHint}},
        {"far too large",
         "cat\tNN\t99999999999999999999999\t1\n",
         {"Entry 2 (line 3): \"freq\" must be at most 9007199254740991, the largest count that "
          "fits, not \"99999999999999999999999\".",
          kCountHint}},
        {"one too large",
         "cat\tNN\t9007199254740992\t1\n",
         {"Entry 2 (line 3): \"freq\" must be at most 9007199254740991, the largest count that "
          "fits, not \"9007199254740992\".",
          kCountHint}},
        {"a sum too large",
         "cat\tNN\t9007199254740000\t1\ndog\tNN\t891\t1\nowl\tNN\t1\t1\n",
         {"Entry 4 (line 5): with this entry the values of \"freq\" add up to more than "
          "9007199254740991, the largest count that fits."}},
        {"a range that is no count",
         "cat\tNN\t5\tall\n",
         {"Entry 2 (line 3): \"range\" must be a whole number from 0, not \"all\".", kCountHint}},
        {"a NUL inside a word",
         "th\0e\tNN\t5\t1\n"s,
         {"Entry 2 (line 3): \"type\" holds a NUL character (a zero byte), which no value may "
          "hold: \"th<NUL>e\"."}},
        {"several, empty lines between",
         "cat\tNN\t-1\t1\n\ndog\tNN\t3\t1\n\nowl\tN\0N\t0.5\t2\n"s,
         {"Entry 2 (line 3): \"freq\" must be a whole number from 0, not \"-1\".",
          "Entry 4 (line 7): \"pos\" holds a NUL character (a zero byte), which no value may "
          "hold: \"N<NUL>N\".",
          "Entry 4 (line 7): \"freq\" must be a whole number from 0, not \"0.5\".", kCountHint}},
    };
    return cases;
}

QByteArray badList(const BadEntries &c)
{
    // The good first entry also counts toward sums, as in the sum case.
    return QByteArray::fromStdString("type\tpos\tfreq\trange\nthe\tDT\t100\t1\n" + c.entries);
}

class WordListCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        return writeTestFile(dir.filePath(name), content);
    }

    QString corpusPath(const QString &name = "wl") const { return dir.filePath(name + ".db"); }

    // The list is always written as list.csv, so a second import in one test replaces the input.
    // The corpus file is the name plus ".db" in the same folder.
    Outcome importSimple(const QByteArray &content, const QString &name = "wl",
                         DecodeErrors mode = DecodeErrors::Strict)
    {
        WordListImportParams params;
        params.db_name = name + ".db";
        params.save_to_path = dir.path();
        params.wordlist_path = writeFile("list.csv", content);
        CorpusCreatorFromSimpleWordList creator(params, mode);
        return runCreator(creator);
    }

    Outcome importComplex(const QByteArray &corpusInfo, const QByteArray &wordlistInfo,
                          const QByteArray &wordlist, const QString &name = "wl")
    {
        WordListImportParams params;
        params.db_name = name + ".db";
        params.save_to_path = dir.path();
        params.corpus_info_path = writeFile("corpus_info.csv", corpusInfo);
        params.wordlist_info_path = writeFile("wordlist_info.csv", wordlistInfo);
        params.wordlist_path = writeFile("wordlist.csv", wordlist);
        // The complex importer takes no decode-mode argument here.
        CorpusCreatorFromComplexWordList creator(params);
        return runCreator(creator);
    }

    // Rows of SQL on the corpus, cells as text ("NULL" for null).
    QVector<QStringList> rows(const QString &sql, const QString &name = "wl")
    {
        // The corpus is opened read-only so a check cannot change it. On failure the error is
        // recorded and no rows are returned.
        auto db = SqliteDb::open(corpusPath(name), SqliteDb::Mode::ReadOnly);
        EXPECT_TRUE(db.ok()) << db.error().text().toStdString();
        if (!db)
            return {};
        auto stmt = db->prepare(sql);
        EXPECT_TRUE(stmt.ok()) << stmt.error().text().toStdString();
        return stmt ? statementRows(*stmt) : QVector<QStringList>();
    }

    // "name type" of every column of TABLE, in order.
    QStringList columns(const QString &table, const QString &name = "wl")
    {
        QStringList out;
        // The table name goes straight into the SQL; the callers pass only fixed table names.
        for (const QStringList &row : rows(
                 QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table), name))
            out.append(row.at(0) + ' ' + row.at(1));
        return out;
    }

    // The first row of TABLE as column name -> text.
    QMap<QString, QString> firstRow(const QString &table, const QString &name = "wl")
    {
        QMap<QString, QString> out;
        // Column names are cut at the first space of "name type". Together with SELECT * below,
        // this relies on both queries listing columns in the same order.
        const QStringList names = [&] {
            QStringList n;
            for (const QString &c : columns(table, name))
                n.append(c.section(' ', 0, 0));
            return n;
        }();
        // Without ORDER BY, the first row is whichever SQLite returns first; the tables read this
        // way hold one row.
        const QVector<QStringList> r = rows(QStringLiteral("SELECT * FROM %1").arg(table), name);
        if (r.isEmpty())
            return out;
        for (int i = 0; i < names.size(); ++i)
            out.insert(names.at(i), r.first().at(i));
        return out;
    }

    // Files in the folder other than the inputs this fixture writes.
    QStringList corpusFolderFiles() const
    {
        // Only files are listed, so a "_iav" media folder never appears. Once the inputs are
        // removed, anything left, such as a partial or journal file, was made by the import.
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        for (const char *input :
             {"list.csv", "corpus_info.csv", "wordlist_info.csv", "wordlist.csv"})
            files.removeAll(input);
        return files;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(WordListCreatorTest, SimpleImportWritesTheListAndBothDescriptions)
{
    // Doc_Freq is taken as range, and the column named with a quote is kept as a text column of
    // that name. The quoted field keeps its comma, and an empty last value is accepted.
    const Outcome out = importSimple("Type,POS,Frequency,Doc_Freq,we\"ird\n"
                                     "the,DT,10,3,a\n"
                                     "\"run, ran\",VB,5,7,b\n"
                                     "cat,NN,1,1,\n");
    ASSERT_TRUE(out.success) << out.allWarnings().toStdString();
    EXPECT_EQ(out.result, corpusPath());
    // The result is signalled before finished.
    EXPECT_EQ(out.order, (QStringList{"result", "finished"}));
    // Five steps of 20, then a second 100 with the final report.
    EXPECT_EQ(out.progress, (QVector<int>{20, 40, 60, 80, 100, 100}));
    EXPECT_TRUE(out.allWarnings().isEmpty());

    // headword is created even though the file lacks it and stays empty. freq and range are
    // INTEGER, and the extra column is TEXT.
    EXPECT_EQ(columns("wordlist"), (QStringList{"type TEXT", "pos TEXT", "headword TEXT",
                                                "freq INTEGER", "range INTEGER", "we\"ird TEXT"}));
    EXPECT_EQ(rows("SELECT type, pos, headword, freq, typeof(freq), range, \"we\"\"ird\" FROM "
                   "wordlist ORDER BY rowid"),
              (QVector<QStringList>{{"the", "DT", "", "10", "integer", "3", "a"},
                                    {"run, ran", "VB", "", "5", "integer", "7", "b"},
                                    {"cat", "NN", "", "1", "integer", "1", ""}}));

    const auto info = firstRow("wordlist_info");
    EXPECT_EQ(info.value("search_with_case"), "0");
    // type_count is the number of entries (3), token_count the freq sum 10 + 5 + 1 = 16, and
    // file_count the largest range among 3, 7 and 1, which is 7.
    EXPECT_EQ(info.value("type_count"), "3");
    EXPECT_EQ(info.value("token_count"), "16");
    EXPECT_EQ(info.value("file_count"), "7");
    EXPECT_EQ(info.value("is_imported"), "1");
    // list_type names only the columns the file gave, so the empty headword column does not appear
    // in it.
    EXPECT_EQ(info.value("list_type"), "type+pos");

    EXPECT_EQ(columns("corpus_info"),
              (QStringList{"type_count INTEGER", "token_count INTEGER", "full_name TEXT",
                           "short_name TEXT", "encoding TEXT", "indexer_type TEXT", "format TEXT",
                           "file_count INTEGER", "db_version TEXT", "available_in_repo TEXT"}));
    const auto corpus = firstRow("corpus_info");
    EXPECT_EQ(corpus.value("type_count"), "3");
    EXPECT_EQ(corpus.value("token_count"), "16");
    EXPECT_EQ(corpus.value("full_name"), "wl");
    EXPECT_EQ(corpus.value("short_name"), "wl");
    // The encoding is recorded the same way whatever the input had; the next test's file with a
    // BOM imports through the same path.
    EXPECT_EQ(corpus.value("encoding"), "utf-8-sig");
    EXPECT_EQ(corpus.value("indexer_type"), "type_pos");
    EXPECT_EQ(corpus.value("format"), "word_list");
    EXPECT_EQ(corpus.value("file_count"), "7");
    EXPECT_EQ(corpus.value("db_version"), "2.0");
    EXPECT_EQ(corpus.value("available_in_repo"), "FALSE");
    EXPECT_EQ(corpusFolderFiles(), QStringList{"wl.db"});
}

TEST_F(WordListCreatorTest, SimpleImportListTypeAndIndexerTypeFollowTheColumns)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        QString listType;
        QString indexerType;
        QString fileCount;
    };
    // list_type always lists type, pos and headword in that fixed order, while indexer_type
    // follows the file's column order: "headword;type" gives headword_type. Without a range column
    // file_count is 1; otherwise it is the largest range. Tab, semicolon and comma are all
    // detected as delimiters, and the BOM and spaces after commas are dropped.
    const Case cases[] = {
        {"type and freq only", "type,freq\na,2\nb,3\n", "type", "type", "1"},
        {"type pos freq, tab", "type\tpos\tfreq\na\tNN\t2\n", "type+pos", "type_pos", "1"},
        {"headword before type", "headword;type;freq\nbe;a;2\n", "type+headword", "headword_type",
         "1"},
        {"all three, doc_frequency", "pos,headword,type,freq,doc_frequency\nNN,a,a,2,4\n",
         "type+pos+headword", "pos_headword_type", "4"},
        {"byte-order mark, spaces after commas", "\xEF\xBB\xBFtype, freq\na, 2\n", "type", "type",
         "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = importSimple(c.content);
        ASSERT_TRUE(out.success) << out.allWarnings().toStdString();
        EXPECT_EQ(firstRow("wordlist_info").value("list_type"), c.listType);
        EXPECT_EQ(firstRow("corpus_info").value("indexer_type"), c.indexerType);
        EXPECT_EQ(firstRow("corpus_info").value("file_count"), c.fileCount);
        // Also shows range holds an integer in every case, even when the file had no range column.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM wordlist WHERE type = 'a' AND freq = 2 AND "
                       "typeof(range) = 'integer'"),
                  (QVector<QStringList>{{"1"}}));
    }
}

TEST_F(WordListCreatorTest, SimpleImportFailuresReportAndLeaveNothingBehind)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        QString inReport; // a text the report must hold
    };
    // A header alone counts as no entries. An entry with fewer values than names is refused for
    // the first column it misses, while an empty value was accepted above. One column leaves no
    // delimiter to detect. "freq" and "frequency" name the same column, so together they are a
    // duplicate.
    const Case cases[] = {
        // Word is no type column: refused before the first entry is written.
        {"no type column", "Word,Frequency,Doc_Freq\nthe,10,2\n",
         "No column names the word: that column must be named \"type\"."},
        {"empty file", "", "The file is empty."},
        {"header without entries", "type,freq\n", "no entries below its column names"},
        {"short entry misses freq", "type,freq\nthe,1\nof\n",
         "Entry 2 (line 3) has no value for the column \"freq\", which every entry needs."},
        {"short entry misses a column of its own", "type,freq,gloss\nthe,1,a\nof,2\n",
         "Entry 2 (line 3) has no value for the column \"gloss\""},
        {"more values than names", "type,freq\nthe,1\nof,2,3\n",
         "Entry 2 (line 3) has 3 values, but there are only 2 column names."},
        {"one column", "type\nthe\nof\n", "Could not determine delimiter"},
        {"two spellings of freq", "type,freq,frequency\na,1,1\n",
         "The column name \"freq\" occurs more than once."},
        {"not UTF-8", "type,freq\nca\xff,1\n",
         "The file does not appear to be encoded as UTF-8. Please save the file as UTF-8 or "
         "UTF-8 with BOM and try again.\n\nError report:\nDecodeError"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = importSimple(c.content);
        EXPECT_TRUE(out.finished);
        EXPECT_FALSE(out.success);
        EXPECT_TRUE(out.result.isEmpty());
        // A refused import never signals a result.
        EXPECT_EQ(out.order, QStringList{"finished"});
        // Progress still reaches 100 when the import is refused.
        EXPECT_EQ(out.progress.last(), 100);
        ASSERT_EQ(out.scrollMessages, QStringList{kSummary}) << out.allWarnings().toStdString();
        EXPECT_TRUE(out.scrollReports.first().startsWith(
            "The following word list file could not be read.\n" + dir.filePath("list.csv")))
            << out.scrollReports.first().toStdString();
        EXPECT_TRUE(out.scrollReports.first().contains(c.inReport))
            << out.scrollReports.first().toStdString();
        // No raw database constraint text reaches the user; the check runs on the input, not on
        // what SQLite refuses.
        EXPECT_FALSE(out.scrollReports.first().contains("constraint"))
            << out.scrollReports.first().toStdString();
        // Nothing at all is left beside the inputs, not even a partial corpus.
        EXPECT_TRUE(corpusFolderFiles().isEmpty()) << corpusFolderFiles().join(',').toStdString();
    }
}

// A list without a line of column names loses its first entry to them; the
// report says so in words, names what is missing and how to write the file.
TEST_F(WordListCreatorTest, AListWithoutColumnNamesIsRefusedInWords)
{
    // The guidance every such report ends with, given verbatim below.
    const QString help =
        "Accepted column names, in upper or lower case: \"type\" and \"freq\" (or "
        "\"frequency\") are required; \"pos\", \"headword\" and \"range\" (or \"doc_freq\", "
        "\"doc_frequency\") are optional; any other column is kept as text.\n"
        "A file of this form, its columns separated by tabs (commas or semicolons do as well), "
        "begins:\ntype\tfreq\nthe\t100\nof\t50";
    struct Case
    {
        const char *name;
        QByteArray content;
        QString report;
    };
    // The quoted first line joins two names with "and" and three with commas and "and". Upper-case
    // TYPE and POS are accepted, so only the missing frequency is named.
    const Case cases[] = {
        {"one line", "the\t100",
         "The first line of the file is taken as the column names, and it reads: \"the\" and "
         "\"100\".\nNo column names the word: that column must be named \"type\".\nNo column "
         "names the frequency: that column must be named \"freq\" or \"frequency\".\n" +
             help},
        {"several lines, commas", "the,100\nof,50\nand,20\n",
         "The first line of the file is taken as the column names, and it reads: \"the\" and "
         "\"100\".\nNo column names the word: that column must be named \"type\".\nNo column "
         "names the frequency: that column must be named \"freq\" or \"frequency\".\n" +
             help},
        {"only the frequency named otherwise", "TYPE\tPOS\tcount\nthe\tDT\t100\n",
         "The first line of the file is taken as the column names, and it reads: \"TYPE\", "
         "\"POS\" and \"count\".\nNo column names the frequency: that column must be named "
         "\"freq\" or \"frequency\".\n" +
             help},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = importSimple(c.content);
        EXPECT_FALSE(out.success);
        ASSERT_EQ(out.scrollMessages, QStringList{kSummary}) << out.allWarnings().toStdString();
        // The whole report is a title, the path, a blank line, "Error report:" and the details,
        // with nothing after them.
        EXPECT_EQ(out.scrollReports.first(), "The following word list file could not be read.\n" +
                                                 dir.filePath("list.csv") + "\n\nError report:\n" +
                                                 c.report);
        // The refusal comes only through the scroll signal, never as a plain warning too.
        EXPECT_TRUE(out.warnings.isEmpty()) << out.allWarnings().toStdString();
        EXPECT_TRUE(corpusFolderFiles().isEmpty()) << corpusFolderFiles().join(',').toStdString();
    }
}

// Frequencies that are no counts, sums beyond the largest count and NUL
// characters: the whole report on the file lists every faulty entry with its
// line, and nothing is written.
TEST_F(WordListCreatorTest, SimpleImportRefusesValuesThatAreNoCounts)
{
    for (const BadEntries &c : badEntries()) {
        SCOPED_TRACE(c.name);
        const Outcome out = importSimple(badList(c));
        EXPECT_FALSE(out.success);
        EXPECT_EQ(out.order, QStringList{"finished"});
        ASSERT_EQ(out.scrollMessages, QStringList{kSummary}) << out.allWarnings().toStdString();
        EXPECT_EQ(out.scrollReports.first(), "The following word list file could not be read.\n" +
                                                 dir.filePath("list.csv") + "\n\nError report:\n" +
                                                 c.report.join('\n'));
        EXPECT_TRUE(out.warnings.isEmpty()) << out.allWarnings().toStdString();
        EXPECT_TRUE(corpusFolderFiles().isEmpty()) << corpusFolderFiles().join(',').toStdString();
    }
}

// The report names a column as the file writes it and lists a hundred
// faulty entries at most.
TEST_F(WordListCreatorTest, ManyFaultyEntriesAreCountedBeyondAHundred)
{
    // 150 entries, each with a frequency that is no count.
    QByteArray list = "Type,Frequency\n";
    for (int i = 1; i <= 150; ++i)
        list += "w" + QByteArray::number(i) + ",x" + QByteArray::number(i) + "\n";
    const Outcome out = importSimple(list);
    EXPECT_FALSE(out.success);
    ASSERT_EQ(out.scrollReports.size(), 1) << out.allWarnings().toStdString();
    const QStringList lines = out.scrollReports.first().split('\n');
    const int first = lines.indexOf("Error report:") + 1;
    ASSERT_GT(first, 0) << out.scrollReports.first().toStdString();
    // 100 listed entries, a line counting the rest, and the hint give 102 lines.
    ASSERT_EQ(lines.size() - first, 102) << out.scrollReports.first().toStdString();
    // The column is named as the file writes it, "Frequency", not by its stored name freq.
    EXPECT_EQ(lines.at(first),
              "Entry 1 (line 2): \"Frequency\" must be a whole number from 0, not \"x1\".");
    EXPECT_EQ(lines.at(first + 99),
              "Entry 100 (line 101): \"Frequency\" must be a whole number from 0, not \"x100\".");
    // 150 faulty entries minus the 100 listed leaves 50.
    EXPECT_EQ(lines.at(first + 100), "50 further errors are not listed.");
    EXPECT_EQ(lines.at(first + 101), kCountHint);
    EXPECT_TRUE(corpusFolderFiles().isEmpty());
}

// Whole numbers from 0, leading zeros and spaces around them allowed, up to
// a token count of 2^53 - 1, are stored as the numbers they write.
TEST_F(WordListCreatorTest, CountsWrittenPlainlyAreStoredAsNumbers)
{
    // The freq sum is 0 + 7 + 12 + 9007199254740972 = 9007199254740991, exactly the largest count,
    // so it is still accepted.
    const Outcome out = importSimple("type\tfreq\trange\n"
                                     "a\t0\t1\n"
                                     "b\t007\t0002\n"
                                     "c\t 12 \t1\n"
                                     "d\t9007199254740972\t3\n");
    ASSERT_TRUE(out.success) << out.allWarnings().toStdString();
    EXPECT_EQ(rows("SELECT type, freq, typeof(freq), range, typeof(range) FROM wordlist ORDER BY "
                   "rowid"),
              (QVector<QStringList>{{"a", "0", "integer", "1", "integer"},
                                    {"b", "7", "integer", "2", "integer"},
                                    {"c", "12", "integer", "1", "integer"},
                                    {"d", "9007199254740972", "integer", "3", "integer"}}));
    EXPECT_EQ(firstRow("wordlist_info").value("token_count"), "9007199254740991");
    EXPECT_EQ(firstRow("corpus_info").value("token_count"), "9007199254740991");
    // file_count is the largest range here, 3 from d.
    EXPECT_EQ(firstRow("corpus_info").value("file_count"), "3");
}

TEST_F(WordListCreatorTest, UndecodableBytesAreDroppedWhenErrorsAreIgnored)
{
    // In Ignore mode the byte that is not UTF-8 is removed from "ca\xfft", leaving "cat".
    const Outcome out = importSimple("type,freq\nca\xfft,1\n", "wl", DecodeErrors::Ignore);
    ASSERT_TRUE(out.success) << out.allWarnings().toStdString();
    EXPECT_EQ(rows("SELECT type FROM wordlist"), (QVector<QStringList>{{"cat"}}));
}

TEST_F(WordListCreatorTest, FailedImportKeepsTheOldCorpusByteForByte)
{
    ASSERT_TRUE(importSimple("type,freq\nold,1\n").success);
    QFile before(corpusPath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = before.readAll();
    before.close();

    // Refused because no column is named type; the old file must keep its very bytes.
    const Outcome failed = importSimple("Word,Frequency\nnew,2\n");
    EXPECT_FALSE(failed.success);
    QFile after(corpusPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), oldBytes);
    after.close();
    // A refusal leaves no other file next to the old corpus either.
    EXPECT_EQ(corpusFolderFiles(), QStringList{"wl.db"});

    // A successful import over it replaces it whole.
    ASSERT_TRUE(importSimple("type,freq\nnew,2\nnewer,3\n").success);
    // Only the new rows are present, so the old table was replaced, not appended to.
    EXPECT_EQ(rows("SELECT type FROM wordlist ORDER BY rowid"),
              (QVector<QStringList>{{"new"}, {"newer"}}));
    EXPECT_EQ(corpusFolderFiles(), QStringList{"wl.db"});
}

TEST_F(WordListCreatorTest, CorpusNameWithAFolderIsRefused)
{
    // The corpus name must not reach outside the chosen folder. This refusal comes as one plain
    // warning, not as a file report.
    const Outcome out = importSimple("type,freq\na,1\n", "../escape");
    EXPECT_FALSE(out.success);
    ASSERT_EQ(out.warnings.size(), 1);
    EXPECT_TRUE(out.warnings.first().startsWith("The data could not be processed."));
    EXPECT_FALSE(QFile::exists(dir.filePath("../escape.db")));
}

// As a build from files: the media folder that a Delete of a corpus of the
// name marked and left goes; a folder of that name without the mark stays,
// and a marked one holding the word list refuses the import in words.
TEST_F(WordListCreatorTest, AMarkedLeftoverMediaFolderGoesAsWithABuildFromFiles)
{
    // The media folder of a corpus is its name plus "_iav" beside the .db.
    // markMediaFolderForRemoval flags wl_iav, so a successful import of wl removes it.
    writeFile("wl_iav/images/old.png", "old media");
    ASSERT_TRUE(markMediaFolderForRemoval(corpusPath()));
    writeFile("mine_iav/holiday.jpg", "the user's picture");
    ASSERT_TRUE(importSimple("type,freq\na,1\n").success);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("wl_iav")));
    // mine_iav has no mark, so importing mine leaves the picture in place.
    ASSERT_TRUE(importSimple("type,freq\na,1\n", "mine").success);
    EXPECT_EQ(readTestFile(dir.filePath("mine_iav/holiday.jpg")), "the user's picture");

    WordListImportParams params;
    params.db_name = "held.db";
    params.save_to_path = dir.path();
    // The list itself is inside the marked held_iav folder, so removing the folder would delete
    // the input the import must read.
    params.wordlist_path = writeFile("held_iav/list.csv", "type,freq\na,1\n");
    ASSERT_TRUE(markMediaFolderForRemoval(corpusPath("held")));
    CorpusCreatorFromSimpleWordList creator(params);
    const Outcome refused = runCreator(creator);
    EXPECT_FALSE(refused.success);
    // With no separator in it, this text arrived through a single signal. It names the folder and
    // then the file kept inside it.
    EXPECT_EQ(refused.allWarnings().toStdString(),
              ("The data could not be processed.\nSee the error report below.\n\nThe media "
               "folder " +
               dir.filePath("held_iav") +
               " is not removed, because it holds files that are to be read from it. Move them "
               "out of it first.\n\nlist.csv")
                  .toStdString());
    // The refusal leaves the input as it was and creates no corpus.
    EXPECT_EQ(readTestFile(params.wordlist_path), "type,freq\na,1\n");
    EXPECT_FALSE(QFileInfo::exists(corpusPath("held")));
}

TEST_F(WordListCreatorTest, ComplexImportTakesTheFilesColumnsAsGiven)
{
    // Only the first entry of the corpus info is used. Its extra language column is kept, and its
    // format is replaced by word_list. The wordlist info keeps its extra source column.
    const Outcome out =
        importComplex("full_name,short_name,type_count,token_count,format,language\n"
                      "My Corpus,mc,2,7,raw_files,en\n"
                      "ignored,ignored,0,0,raw_files,xx\n",
                      "search_with_case\ttype_count\ttoken_count\tfile_count\tlist_type\tsource\n"
                      "1\t2\t7\t3\ttype+pos\tBNC-like\n",
                      "type;pos;freq;range;Gloss\n"
                      "\"a;b\";NN;4;2;first\n"
                      "c;VB;3;1;second\n");
    ASSERT_TRUE(out.success) << out.allWarnings().toStdString();
    // Three steps of about a third, then a second 100 with the final report.
    EXPECT_EQ(out.progress, (QVector<int>{33, 66, 100, 100}));
    EXPECT_EQ(out.order, (QStringList{"result", "finished"}));

    EXPECT_EQ(columns("corpus_info"),
              (QStringList{"type_count INTEGER", "token_count INTEGER", "full_name TEXT",
                           "short_name TEXT", "encoding TEXT", "indexer_type TEXT", "format TEXT",
                           "file_count INTEGER", "db_version TEXT", "available_in_repo TEXT",
                           "language TEXT"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM corpus_info"), (QVector<QStringList>{{"1"}}));
    const auto corpus = firstRow("corpus_info");
    EXPECT_EQ(corpus.value("full_name"), "My Corpus");
    EXPECT_EQ(corpus.value("short_name"), "mc");
    EXPECT_EQ(corpus.value("format"), "word_list");
    EXPECT_EQ(corpus.value("language"), "en");
    // indexer_type names headword even though the list has no headword column.
    EXPECT_EQ(corpus.value("indexer_type"), "type_pos_headword");
    EXPECT_EQ(corpus.value("db_version"), "2.0");

    const auto info = firstRow("wordlist_info");
    EXPECT_EQ(info.value("search_with_case"), "1");
    EXPECT_EQ(info.value("file_count"), "3");
    EXPECT_EQ(info.value("is_imported"), "1");
    EXPECT_EQ(info.value("list_type"), "type+pos");
    EXPECT_EQ(info.value("source"), "BNC-like");

    // Unlike the simple import, freq comes right after type; the missing headword is still added,
    // and Gloss goes last as TEXT.
    EXPECT_EQ(columns("wordlist"), (QStringList{"type TEXT", "freq INTEGER", "pos TEXT",
                                                "headword TEXT", "range INTEGER", "Gloss TEXT"}));
    EXPECT_EQ(rows("SELECT * FROM wordlist ORDER BY rowid"),
              (QVector<QStringList>{{"a;b", "4", "NN", "", "2", "first"},
                                    {"c", "3", "VB", "", "1", "second"}}));
}

TEST_F(WordListCreatorTest, ComplexImportWithoutAFormatColumnStillIsAWordList)
{
    ASSERT_TRUE(importComplex("type_count,token_count\n1,5\n",
                              "search_with_case,type_count,token_count,file_count\n0,1,5,1\n",
                              "type,freq\nx,5\n")
                    .success);
    EXPECT_EQ(firstRow("corpus_info").value("format"), "word_list");
    // With no full_name column, this fixed default name is stored.
    EXPECT_EQ(firstRow("corpus_info").value("full_name"), "my_wordist_corpus");
}

TEST_F(WordListCreatorTest, ComplexImportFailuresNameTheFile)
{
    const QByteArray goodCorpusInfo = "type_count,token_count\n1,5\n";
    const QByteArray goodWordlistInfo =
        "search_with_case,type_count,token_count,file_count\n0,1,5,1\n";
    const QByteArray goodWordlist = "type,freq\nx,5\n";
    struct Case
    {
        const char *name;
        QByteArray corpusInfo, wordlistInfo, wordlist;
        QString report; // the start of the report
        QString inReport;
    };
    // Each report starts by naming which of the three files failed. The complex files ask for
    // "freq" alone, without "or frequency". search_with_case must be 0 or 1, and all faults of one
    // entry are listed together before the hint.
    const Case cases[] = {
        {"corpus info without an entry", "type_count,token_count\n", goodWordlistInfo, goodWordlist,
         "The following corpus info file could not be read.", "no entries below its column names"},
        {"corpus info without token_count", "type_count,full_name\n1,abc\n", goodWordlistInfo,
         goodWordlist, "The following corpus info file could not be read.",
         "No column names the number of tokens: that column must be named \"token_count\"."},
        {"corpus info without column names", "1,5\n2,6\n", goodWordlistInfo, goodWordlist,
         "The following corpus info file could not be read.",
         "The first line of the file must hold the column names, and it does not appear to.\n"
         "Accepted column names, in upper or lower case: \"type_count\" and \"token_count\" are "
         "required;"},
        {"wordlist info without file_count", goodCorpusInfo,
         "search_with_case,type_count,token_count\n0,1,5\n", goodWordlist,
         "The following wordlist info file could not be read.",
         "it reads: \"search_with_case\", \"type_count\" and \"token_count\".\nNo column names "
         "the number of files: that column must be named \"file_count\"."},
        // SQLite compares column names without regard to case.
        {"one column named twice", goodCorpusInfo,
         "search_with_case,type_count,token_count,file_count,Search_With_Case\n0,1,5,1,0\n",
         goodWordlist, "The following wordlist info file could not be read.",
         "The column name \"Search_With_Case\" occurs more than once."},
        // The totals every tool reads are counts, the case flag is 0 or 1.
        {"corpus info values that are no counts",
         QByteArray::fromStdString(
             "type_count,token_count,file_count,full_name\nabc,-5,2.5,A\0B\n"s),
         goodWordlistInfo, goodWordlist, "The following corpus info file could not be read.",
         "Error report:\nEntry 1 (line 2): \"type_count\" must be a whole number from 0, not "
         "\"abc\".\nEntry 1 (line 2): \"token_count\" must be a whole number from 0, not "
         "\"-5\".\nEntry 1 (line 2): \"file_count\" must be a whole number from 0, not "
         "\"2.5\".\nEntry 1 (line 2): \"full_name\" holds a NUL character (a zero byte), which "
         "no value may hold: \"A<NUL>B\".\n" +
             kCountHint},
        {"wordlist info with too large a count and a case flag of 2", goodCorpusInfo,
         "search_with_case,type_count,token_count,file_count\n2,1,99999999999999999999999,1\n",
         goodWordlist, "The following wordlist info file could not be read.",
         "Error report:\nEntry 1 (line 2): \"search_with_case\" must be 0 or 1, not "
         "\"2\".\nEntry 1 (line 2): \"token_count\" must be at most 9007199254740991, the "
         "largest count that fits, not \"99999999999999999999999\".\n" +
             kCountHint},
        {"wordlist info with a case flag in words and an empty count", goodCorpusInfo,
         "search_with_case,type_count,token_count,file_count\nyes,1,5,\n", goodWordlist,
         "The following wordlist info file could not be read.",
         "Error report:\nEntry 1 (line 2): \"search_with_case\" must be 0 or 1, not "
         "\"yes\".\nEntry 1 (line 2): \"file_count\" must be a whole number from 0, not an "
         "empty value.\n" +
             kCountHint},
        {"wordlist without entries", goodCorpusInfo, goodWordlistInfo, "type,freq\n",
         "The following wordlist data file could not be read.", "no entries"},
        {"wordlist entry without freq", goodCorpusInfo, goodWordlistInfo,
         "type,freq,pos\nx,5,NN\ny,,NN\nz\n", "The following wordlist data file could not be read.",
         "Entry 3 (line 4) has no value for the column \"freq\", which every entry needs."},
        {"wordlist without column names", goodCorpusInfo, goodWordlistInfo,
         "the\t100\nof\t50\nand\t20\n", "The following wordlist data file could not be read.",
         "The first line of the file must hold the column names, and it does not appear to.\n"
         "Accepted column names, in upper or lower case: \"type\" and \"freq\" are required;"},
        {"wordlist with other column names", goodCorpusInfo, goodWordlistInfo,
         "word\tcount\nthe\t100\nof\t50\n", "The following wordlist data file could not be read.",
         "it reads: \"word\" and \"count\".\nNo column names the word: that column must be "
         "named \"type\".\nNo column names the frequency: that column must be named \"freq\"."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = importComplex(c.corpusInfo, c.wordlistInfo, c.wordlist);
        EXPECT_FALSE(out.success);
        EXPECT_TRUE(out.result.isEmpty());
        ASSERT_EQ(out.scrollMessages, QStringList{kSummary}) << out.allWarnings().toStdString();
        // Refusals of any of the three files also leave no corpus file behind.
        EXPECT_TRUE(out.scrollReports.first().startsWith(c.report))
            << out.scrollReports.first().toStdString();
        EXPECT_TRUE(out.scrollReports.first().contains(c.inReport))
            << out.scrollReports.first().toStdString();
        EXPECT_FALSE(out.scrollReports.first().contains("constraint"))
            << out.scrollReports.first().toStdString();
        EXPECT_TRUE(corpusFolderFiles().isEmpty()) << corpusFolderFiles().join(',').toStdString();
    }
}

// The complex word-list file's entries are checked as the simple list's are.
TEST_F(WordListCreatorTest, ComplexImportRefusesValuesThatAreNoCounts)
{
    for (const BadEntries &c : badEntries()) {
        SCOPED_TRACE(c.name);
        const Outcome out = importComplex(
            "type_count,token_count\n1,5\n",
            "search_with_case,type_count,token_count,file_count\n0,1,5,1\n", badList(c));
        EXPECT_FALSE(out.success);
        ASSERT_EQ(out.scrollMessages, QStringList{kSummary}) << out.allWarnings().toStdString();
        // The report names wordlist.csv, the data file, not the info files.
        EXPECT_EQ(out.scrollReports.first(),
                  "The following wordlist data file could not be read.\n" +
                      dir.filePath("wordlist.csv") + "\n\nError report:\n" + c.report.join('\n'));
        EXPECT_TRUE(out.warnings.isEmpty()) << out.allWarnings().toStdString();
        EXPECT_TRUE(corpusFolderFiles().isEmpty()) << corpusFolderFiles().join(',').toStdString();
    }
}

TEST_F(WordListCreatorTest, RunsOnItsOwnThreadAndReportsQueued)
{
    WordListImportParams params;
    params.db_name = "wl.db";
    params.save_to_path = dir.path();
    params.wordlist_path = writeFile("list.csv", "type,freq\na,1\n");
    auto *creator = new CorpusCreatorFromSimpleWordList(params);
    QThread thread;
    creator->moveToThread(&thread);
    // create_corpus starts when the thread does and runs on that thread.
    QObject::connect(&thread, &QThread::started, creator, &WordListCorpusCreator::create_corpus);
    // The creator is deleted once the thread ends, so the test never deletes it itself.
    QObject::connect(&thread, &QThread::finished, creator, &QObject::deleteLater);

    QEventLoop loop;
    QString result;
    bool success = false;
    Qt::HANDLE reportedFrom = nullptr;
    // With &loop as the context object on this thread, the signals are queued, and the lambdas run
    // here while loop.exec() spins.
    QObject::connect(creator, &WordListCorpusCreator::signalResult, &loop,
                     [&](const QString &path) { result = path; });
    QObject::connect(creator, &WordListCorpusCreator::signalFinished, &loop, [&](bool ok) {
        success = ok;
        reportedFrom = QThread::currentThreadId();
        // Ending the worker's event loop lets thread.wait() return below.
        thread.quit();
        loop.quit();
    });
    thread.start();
    loop.exec();
    thread.wait();

    EXPECT_TRUE(success);
    EXPECT_EQ(result, corpusPath());
    // The finished handler ran on the test thread, not on the worker.
    EXPECT_EQ(reportedFrom, QThread::currentThreadId());
}
