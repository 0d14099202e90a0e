// Builds through the real creator from input files too large to hold whole in
// memory, made sparse so that they take no disk: every reader that reads a
// whole file refuses one over the limit in words naming its size, before
// reading any of it, and a PDF of any size is read by poppler from the checked
// file, never copied into memory. The limit's two sides, a file that another
// program changes while it is read, and a word or text longer than a corpus
// row can hold, at limits lowered for the test.
#include "corpus/convert/text_codec.h"
#include "corpus/create/corpus_creator.h"

#include "../../test_files.h"
#include "../simple_build.h"
#include "corpus/store/sqlite_db.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/resource.h>

#include <string>
#include <vector>

using namespace lexmera;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

constexpr qint64 kSparseSize = 2300000000; // over the 2 GiB a QByteArray holds

struct BuildRun
{
    QStringList scrollMessages;
    QStringList scrollReports;
    QStringList warnings;
    bool built = false;
};

BuildRun build(const CorpusCreatorParams &p)
{
    BuildRun run;
    CorpusBuildCallbacks cb;
    cb.warning = [&](const QString &s) { run.warnings << s; };
    cb.warningScroll = [&](const QString &m, const QString &r) {
        run.scrollMessages << m;
        run.scrollReports << r;
    };
    const Result<CorpusBuildSummary> result = buildRawFilesCorpus(p, cb);
    run.built = result.ok() && !result->noFiles;
    return run;
}

// A file of SIZE bytes, all zeros but for HEAD at its start and TAIL at its
// end; the zeros are a hole that takes no disk.
QString writeSparse(const QString &path, qint64 size, const QByteArray &head = QByteArray(),
                    const QByteArray &tail = QByteArray())
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(f.write(head), head.size());
    EXPECT_TRUE(f.resize(size - tail.size()));
    EXPECT_TRUE(f.seek(size - tail.size()));
    EXPECT_EQ(f.write(tail), tail.size());
    return path;
}

// A PDF of SIZE bytes whose one page shows WORDS, followed by an object that
// no page uses, whose stream is a hole of zeros, and the cross-reference
// table at the end, where a PDF reader looks first.
QString writeSparsePdf(const QString &path, qint64 size, const std::string &words)
{
    const std::string content = "BT /F1 12 Tf 20 200 Td (" + words + ") Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources "
        "<< /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    std::string head = "%PDF-1.4\n";
    std::vector<qint64> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(qint64(head.size()));
        head += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    offsets.push_back(qint64(head.size()));
    const qint64 holeSize = size - qint64(head.size()) - 400;
    head += "6 0 obj\n<< /Length " + std::to_string(holeSize) + " >>\nstream\n";
    const qint64 holeEnd = qint64(head.size()) + holeSize;
    std::string tail = "\nendstream\nendobj\n";
    const qint64 xref = holeEnd + qint64(tail.size());
    tail += "xref\n0 7\n0000000000 65535 f \n";
    for (const qint64 offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
        tail += line;
    }
    tail += "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // The page's text sits before the hole, the table after it.
    return writeSparse(path, holeEnd + qint64(tail.size()), QByteArray::fromStdString(head),
                       QByteArray::fromStdString(tail));
}

QStringList column(const QString &db, const QString &sql)
{
    QStringList out;
    Result<SqliteDb> con = SqliteDb::open(db);
    EXPECT_TRUE(con.ok());
    if (!con)
        return out;
    Result<Statement> st = con->prepare(sql);
    EXPECT_TRUE(st.ok());
    while (st && st->step() == Statement::Step::Row)
        out << st->value(0).toString();
    return out;
}

// While it lives, every SQLite connection the process opens (the build's
// among them) may hold rows of at most BYTES bytes.
class RowLengthLimit
{
public:
    explicit RowLengthLimit(int bytes)
    {
        s_bytes = bytes;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&apply));
    }
    ~RowLengthLimit() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&apply)); }

private:
    static int apply(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, s_bytes);
        return SQLITE_OK;
    }
    static inline int s_bytes = 0;
};

double peakResidentMiB()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

} // namespace

// Text, CSV, HTML, XML, SRT and SUB inputs, a headword list and a metadata
// file over the limit are each listed with the size sentence, never as a
// file without data (what an empty whole-file read gives) nor as a headword
// list without headwords; the small file beside them is built.
TEST(LargeInputs, WholeFileReadersRefuseAFileOverTheLimitNamingItsSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tooLarge =
        "Exception: The file is too large to be read: it is 2.3 GB (2,300,000,000 bytes), which "
        "is over the limit of 1 GB (1,000,000,000 bytes).";
    QStringList inputs{writeTestFile(dir.filePath("ok.txt"), "small words")};
    QStringList expected;
    for (const char *suffix : {"txt", "csv", "html", "xml", "srt", "sub"}) {
        inputs << writeSparse(dir.filePath(QStringLiteral("big.") + suffix), kSparseSize);
        expected << inputs.last() + "\n" + tooLarge;
    }
    // Just over the limit: refused without reading the gigabyte before it,
    // its size in bytes alone, since "1 GB" would read as the limit itself.
    inputs << writeSparse(dir.filePath("edge.txt"), kMaxWholeFileBytes + 1);
    expected << inputs.last() +
                    "\nException: The file is too large to be read: it is 1,000,000,001 bytes, "
                    "which is over the limit of 1 GB (1,000,000,000 bytes).";

    CorpusCreatorParams p = simpleBuildParams(dir.filePath("out"), inputs);
    p.grouping_list_file = writeSparse(dir.filePath("headwords.txt"), kSparseSize);
    p.metadata_files = QStringList{writeSparse(dir.filePath("meta.tsv"), kSparseSize)};
    const BuildRun run = build(p);

    ASSERT_TRUE(run.built) << run.warnings.join("\n").toStdString();
    EXPECT_EQ(column(dir.filePath("out/c.db"), "SELECT doc_file_name FROM docs"),
              QStringList{"ok.txt"});
    ASSERT_EQ(run.scrollMessages.size(), 3) << run.scrollMessages.join("\n").toStdString();
    EXPECT_EQ(run.scrollMessages[0],
              "The following headword/grouper file could not be read.\nSee the error report "
              "below.");
    EXPECT_EQ(run.scrollReports[0], p.grouping_list_file + "\n\n" + tooLarge);
    const int user = run.scrollMessages.indexOf(
        "The following user files could not be read.\nSee the error report below.");
    ASSERT_GE(user, 0) << run.scrollMessages.join("\n").toStdString();
    EXPECT_EQ(run.scrollReports[user].split("\n\n"), expected);
    const int metadata = run.scrollMessages.indexOf(
        "The following metadata file could not be read.\nSee the error report below.");
    ASSERT_GE(metadata, 0) << run.scrollMessages.join("\n").toStdString();
    EXPECT_TRUE(run.scrollReports[metadata].contains(tooLarge))
        << run.scrollReports[metadata].toStdString();
}

// PDFs of 1.2 GB and 2.3 GB are read, the second past what a copy in one
// QByteArray could hold, and neither is copied into memory.
TEST(LargeInputs, PdfIsReadFromTheCheckedFileWithoutACopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList inputs{
        writeSparsePdf(dir.filePath("a.pdf"), 1200000000, "twelve hundred megabytes"),
        writeSparsePdf(dir.filePath("b.pdf"), kSparseSize, "two point three gigabytes")};
    const double peakBefore = peakResidentMiB();
    const BuildRun run = build(simpleBuildParams(dir.filePath("out"), inputs));
    const double peakGrowth = peakResidentMiB() - peakBefore;

    ASSERT_TRUE(run.built) << run.warnings.join("\n").toStdString();
    EXPECT_TRUE(run.scrollReports.isEmpty()) << run.scrollReports.join("\n").toStdString();
    EXPECT_EQ(
        column(dir.filePath("out/c.db"), "SELECT type FROM corpus WHERE type <> '' "
                                         "ORDER BY id"),
        QStringList({"twelve", "hundred", "megabytes", "two", "point", "three", "gigabytes"}));
    // A copy of the first file alone would take over 1,100 MiB.
    EXPECT_LT(peakGrowth, 256.0);
}

// A file under the limit whose text is one blank run of some 750 million
// characters (a file of zeros) is read and refused as holding no tokens, with
// no crash: three bytes a character for the run's UTF-8 would pass what its
// buffer can hold. The file is read whole here, on purpose: some 2 GiB at
// the peak.
TEST(LargeInputs, LongBlankRunUnderTheLimitIsNoCrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zeros = writeSparse(dir.filePath("zeros.txt"), 750000000);
    const BuildRun run = build(simpleBuildParams(
        dir.filePath("out"), {writeTestFile(dir.filePath("ok.txt"), "small words"), zeros}));
    ASSERT_TRUE(run.built) << run.warnings.join("\n").toStdString();
    EXPECT_EQ(run.scrollReports, QStringList{zeros + "\nError: The file contains no tokens."});
}

// The limit's two sides, at a small limit (the sentence above names the
// program's): a file of exactly the limit is read, one byte more refused,
// by every reader that reads a file whole.
TEST(LargeInputs, FileOfExactlyTheLimitIsReadAndOneByteMoreIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kLimit = 64;
    struct Case
    {
        const char *name;
        QByteArray content; // "%" is padded with spaces to the file's size
        const char *word;
    };
    const Case cases[] = {{"t.txt", "plain%", "plain"},
                          {"h.html", "<p>html%</p>", "html"},
                          {"x.xml", "<r>xml%</r>", "xml"},
                          {"s.srt", "1\n00:00:01,000 --> 00:00:02,000\nsrt%\n", "srt"},
                          {"u.sub", "{1}{2}sub words%", "sub"}};
    const auto padded = [](QByteArray content, int size) {
        const int at = content.indexOf('%');
        return content.replace(at, 1, QByteArray(size - (content.size() - 1), ' '));
    };
    QStringList inputs{writeTestFile(dir.filePath("small.txt"), "small")};
    QStringList words{"small"};
    QStringList expectedReport;
    for (const Case &c : cases) {
        inputs << writeTestFile(dir.filePath(QStringLiteral("exact/") + c.name),
                                padded(c.content, kLimit));
        EXPECT_EQ(QFileInfo(inputs.last()).size(), kLimit);
        words << c.word;
        inputs << writeTestFile(dir.filePath(QStringLiteral("over/") + c.name),
                                padded(c.content, kLimit + 1));
        expectedReport << inputs.last() +
                              "\nException: The file is too large to be read: it is 65 bytes, "
                              "which is over the limit of 64 bytes.";
    }
    CorpusCreatorParams p = simpleBuildParams(dir.filePath("out"), inputs);
    p.inputFileRead.maxBytes = kLimit;
    const BuildRun run = build(p);

    ASSERT_TRUE(run.built) << run.warnings.join("\n").toStdString();
    const QStringList built = column(dir.filePath("out/c.db"), "SELECT type FROM corpus WHERE "
                                                               "type <> '' AND type <> 'words' "
                                                               "ORDER BY id");
    EXPECT_EQ(built, words);
    ASSERT_EQ(run.scrollReports.size(), 1) << run.scrollReports.join("\n").toStdString();
    EXPECT_EQ(run.scrollReports[0].split("\n\n"), expectedReport);
}

// Another program empties, shortens, lengthens or rewrites an input between
// its size check and its read (here a shell, run at that moment): the file is
// listed with the change in words, with the sizes it had when the read began
// and ended, never read in part or as a file without data; a rewrite to the
// same size is told by the file's modification time, which the test sets
// back a day first. A file left alone beside them is built.
TEST(LargeInputs, FileChangedWhileItIsReadIsRefusedInWords)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray words = "words that another program rewrites\n"; // 36 bytes
    const QString changed = "\nException: The file changed while it was being read (another "
                            "program may be writing it): it had 36 bytes ";
    const QString tryAgain = ". Try again once it is no longer being written.";
    const QString sizes = "when the read began and %1 bytes when it ended";
    const QString sameSize =
        "both when the read began and when it ended, but was written over in between";
    struct Case
    {
        const char *name;
        const char *command; // run with the file as $1
        QString change;
    };
    const Case cases[] = {
        {"emptied.txt", ": > \"$1\"", sizes.arg(0)},
        {"shortened.txt", "truncate -s 10 \"$1\"", sizes.arg(10)},
        {"lengthened.txt", "printf 'more words\\n' >> \"$1\"", sizes.arg(47)},
        {"much longer.txt", "head -c 100000 /dev/zero >> \"$1\"", sizes.arg("100,036")},
        {"emptied.html", ": > \"$1\"", sizes.arg(0)},
        {"written over.txt", "printf 'WORDS THAT' 1<> \"$1\"", sameSize},
        {"rewritten.txt", "printf 'other words, the same length again.\\n' > \"$1\"", sameSize}};
    QStringList inputs{writeTestFile(dir.filePath("steady.txt"), "steady words")};
    QStringList expectedReport;
    QHash<QString, QString> commands;
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const Case &c : cases) {
        inputs << writeTestFile(dir.filePath(c.name), words);
        QFile written(inputs.last());
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(yesterday, QFileDevice::FileModificationTime));
        commands.insert(inputs.last(), QString::fromLatin1(c.command));
        expectedReport << inputs.last() + changed + c.change + tryAgain;
    }
    CorpusCreatorParams p = simpleBuildParams(dir.filePath("out"), inputs);
    p.inputFileRead.afterSizeCheck = [&](const QString &path) {
        if (commands.contains(path)) {
            EXPECT_EQ(QProcess::execute("/bin/sh", {"-c", commands.value(path), "sh", path}), 0);
        }
    };
    const BuildRun run = build(p);

    ASSERT_TRUE(run.built) << run.warnings.join("\n").toStdString();
    EXPECT_EQ(column(dir.filePath("out/c.db"), "SELECT doc_file_name FROM docs"),
              QStringList{"steady.txt"});
    ASSERT_EQ(run.scrollReports.size(), 1) << run.scrollReports.join("\n").toStdString();
    EXPECT_EQ(run.scrollReports[0].split("\n\n"), expectedReport);
}

// A word, or a stretch between words, whose row would pass what SQLite lets
// a corpus row take, and (with full text kept) a text whose full-text row
// would: the creator's worker lists the file, saying which and why, and
// builds the rest, where SQLite's "string or blob too big" used to fail the
// whole build naming no file. The limit is lowered to 8,192 bytes for the
// test (the program's is SQLite's, 1,000,000,000 bytes).
TEST(LargeInputs, WordLongerThanACorpusRowIsNamedWithItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RowLengthLimit limit(8192);
    const QString good = writeTestFile(dir.filePath("good.txt"), "good words");
    const QString longWord =
        writeTestFile(dir.filePath("long.txt"), "before " + QByteArray(5000, 'x') + " after");
    const QString stretch =
        writeTestFile(dir.filePath("stretch.txt"), "one " + QByteArray(9000, '-') + " two");
    const QString longText =
        writeTestFile(dir.filePath("text.txt"), "a line\n" + QByteArray("word ").repeated(2000));
    const QString rowTooLong =
        QStringLiteral("would take more than 8,192 bytes, the most a row may take.");
    struct Case
    {
        const char *name;
        bool fullText;
        bool rowMode;
        QStringList files;
        QStringList expectedReport;
    };
    const Case cases[] = {
        {"rows",
         false,
         false,
         {good, longWord, stretch},
         {longWord +
              "\nError: The file contains a word longer than a corpus can store: "
              "\"xxxxxxxxxxxxxxxxxxxx\u2026\", of 5,000 characters. Its row in the corpus "
              "(the word with its lower-case form and the text up to the next word, in "
              "UTF-8) " +
              rowTooLong,
          stretch +
              "\nError: The file contains a stretch of 9,002 characters between words "
              "(spaces, punctuation and other characters that are not part of a word), "
              "longer than a corpus can store: its row in the corpus " +
              rowTooLong}},
        {"full text",
         true,
         false,
         {good, longText},
         {longText + "\nError: The file's text is longer than a corpus can store with \"Store "
                     "full text for Full Regex\": its row in the corpus would take more than "
                     "8,192 bytes, the most a row may take. Build without that option, or split "
                     "the file."}},
        {"full text, a document a line",
         true,
         true,
         {good, longText},
         {longText + "\nError: A line of the file is longer than a corpus can store with \"Store "
                     "full text for Full Regex\": its row in the corpus would take more than "
                     "8,192 bytes, the most a row may take. Build without that option, or split "
                     "the file."}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        CorpusCreatorParams p = simpleBuildParams(out, c.files);
        p.info.set("supports_full_regex", c.fullText ? 1 : 0);
        p.row_processor = c.rowMode;
        CorpusCreator creator(p);
        QStringList warnings, reports;
        QString result;
        QObject::connect(&creator, &CorpusCreator::signalWarning,
                         [&](const QString &m) { warnings << m; });
        QObject::connect(&creator, &CorpusCreator::signalWarningScroll,
                         [&](const QString &, const QString &r) { reports << r; });
        QObject::connect(&creator, &CorpusCreator::signalResult,
                         [&](const QString &path) { result = path; });
        creator.create_corpus();

        ASSERT_EQ(result, out + "/c.db") << warnings.join("\n").toStdString();
        EXPECT_EQ(column(result, "SELECT group_concat(type, ' ') FROM corpus WHERE type <> ''"),
                  QStringList{"good words"});
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].split("\n\n"), c.expectedReport);
    }
}
