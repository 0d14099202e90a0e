/*
 * Tests the naming of metadata columns and the step that turns metadata files and derived
 * categories into the doc_metadata and doc_metadata_columns tables. The fixture keeps an in-memory
 * database with a docs table, whose ids are numbered from 0 in insertion order, and writes
 * metadata files into a temporary folder. run() makes a CreateMetaDataTables step over those files
 * and returns its report of unreadable files. Tests then read tables back as text rows.
 * metadataColumnsForHeader shares one list of taken names across calls, so later headers are
 * renamed against earlier ones.
 */
#include "../../test_files.h"
#include "../simple_build.h"
#include "../statement_rows.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/metadata_tables.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

// Readable failure output for texts.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A corpus database with only the documents the metadata step reads.
class MetadataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The database is in memory; dir only holds the metadata files the tests write.
        auto opened = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
        ASSERT_TRUE(opened.ok());
        db = std::move(opened.value());
        // Only the docs columns are created; addDocs fills doc_id and doc_file_name and the rest
        // take their defaults.
        ASSERT_TRUE(db.exec("CREATE TABLE docs (doc_id INTEGER NOT NULL, doc_file_name TEXT, "
                            "type_count INTEGER NOT NULL DEFAULT 0, token_count INTEGER NOT NULL "
                            "DEFAULT 0, corpus_id_from INTEGER NOT NULL DEFAULT 0, corpus_id_to "
                            "INTEGER NOT NULL DEFAULT 0)")
                        .ok());
    }

    void addDocs(const QStringList &names)
    {
        for (const QString &name : names)
            ASSERT_TRUE(db.scalar("INSERT INTO docs (doc_id, doc_file_name) VALUES "
                                  "((SELECT COUNT(*) FROM docs), ?)",
                                  {name})
                            .ok());
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        return writeTestFile(dir.filePath(name), content);
    }

    // A failed start counts as a test failure and yields an empty report, so tests see per-file
    // problems only through the report's entries. derived rows apply only when autoMetadata is
    // true, per the tests below.
    FileReadReport run(const QStringList &files, QVector<DerivedMetadataRow> derived = {},
                       bool autoMetadata = false, DecodeErrors mode = DecodeErrors::Strict)
    {
        CreateMetaDataTables step(files, db, std::move(derived), autoMetadata, mode);
        Result<FileReadReport> report = step.start();
        EXPECT_TRUE(report.ok()) << report.error().text().toStdString();
        return report.ok() ? report.value() : FileReadReport();
    }

    // Rows of a query, cells as text ("NULL" for null).
    QVector<QStringList> rows(const QString &sql)
    {
        auto stmt = db.prepare(sql);
        EXPECT_TRUE(stmt.ok()) << sql.toStdString();
        // Null cells come back as "NULL", which lets tests tell a missing value from an empty
        // string.
        return stmt ? statementRows(*stmt) : QVector<QStringList>();
    }

    QStringList metadataColumns()
    {
        QStringList names;
        for (const QStringList &r : rows("SELECT name FROM pragma_table_info('doc_metadata')"))
            names.append(r.first());
        return names;
    }

    QTemporaryDir dir;
    SqliteDb db;
};

} // namespace

TEST(MetadataColumns, NamesFollowTheRenamingRules)
{
    QStringList taken;
    const QString withNul = QString("a") + QChar(0) + "b";
    // Traced: both "filename" and "FILENAME" give no column, " Genre " is trimmed, and the empty
    // header becomes metadata_col_4. Quotes are removed, the newline and the NUL become spaces,
    // and doc"_id, which cleans to doc_id, becomes doc_id_original. Display names keep the raw
    // text, apart from the trimmed Genre.
    const auto first = metadataColumnsForHeader(
        {"filename", " Genre ", "", "say \"hi\"", "line\nbreak", "doc\"_id", "FILENAME", withNul},
        taken);
    QStringList names, displays;
    for (const auto &c : first) {
        names.append(c.second.name);
        displays.append(c.second.display_name);
    }
    EXPECT_EQ(names, QStringList({"Genre", "metadata_col_4", "say hi", "line break",
                                  "doc_id_original", "a b"}));
    EXPECT_EQ(displays, QStringList({"Genre", "metadata_col_4", "say \"hi\"", "line\nbreak",
                                     "doc\"_id", withNul}));
    // Each result pairs a column with its cell position in the header; Genre sits at position 1.
    EXPECT_EQ(first.first().first, 1); // cell positions are kept

    // A second file: exact and case-only repeats get a number, the alias of
    // doc_id is taken now, so the plain number rule applies.
    const auto second =
        metadataColumnsForHeader({"doc_id", "genre", "GENRE", "doc\"_id", "year"}, taken);
    names.clear();
    for (const auto &c : second)
        names.append(c.second.name);
    EXPECT_EQ(names, QStringList({"genre_2", "GENRE_3", "doc_id_2", "year"}));
}

TEST_F(MetadataTest, NoFilesNoCategoriesMakesNoTables)
{
    addDocs({"a.txt"});
    // Without files and with autoMetadata off, the derived category is ignored and neither table
    // is created.
    EXPECT_TRUE(run({}, {{0, "a", "texts"}}, false).isEmpty());
    EXPECT_FALSE(db.tableExists("doc_metadata"));
    EXPECT_FALSE(db.tableExists("doc_metadata_columns"));
}

TEST_F(MetadataTest, DerivedCategoriesOnly)
{
    addDocs({"a.txt", "b.pdf"});
    // Names and categories are trimmed; the third entry, for doc 1 with an empty name, adds no
    // row.
    run({}, {{0, " a ", " news "}, {1, "b", "blogs"}, {1, "", "ignored"}}, true);
    EXPECT_EQ(rows("SELECT * FROM doc_metadata"),
              QVector<QStringList>({{"0", "a", "news"}, {"1", "b", "blogs"}}));
    // The fourth column is 1 for the two fixed columns, doc_id and filename, and 0 for the derived
    // auto_category.
    EXPECT_EQ(rows("SELECT * FROM doc_metadata_columns ORDER BY ordinal"),
              QVector<QStringList>({{"doc_id", "doc_id", "0", "1"},
                                    {"filename", "filename", "1", "1"},
                                    {"auto_category", "auto_category", "2", "0"}}));
}

TEST_F(MetadataTest, FilenameLookupMatchesByNameAndStem)
{
    addDocs({"a.txt", "a.pdf", "b.docx", "c.txt", "x.y.txt"});
    // The leading UTF-8 BOM must be skipped for "filename" to be found as the lookup header.
    const QString tsv = writeFile("meta.tsv", "\xEF\xBB\xBF"
                                              "filename\tdoc_id\tgenre\tyear\textra\n"
                                              "a.txt\t99\tnews\t2001\n"           // short row
                                              "texts/b\t\tblog\t2002\t\tbeyond\n" // long row
                                              "\t\tnothing\n"                     // no lookup value
                                              "missing.txt\t\tnone\t1999\n"
                                              "X.Y\t\tdotted\t2003\n");
    EXPECT_TRUE(run({tsv}).isEmpty());
    EXPECT_EQ(metadataColumns(), QStringList({"doc_id", "filename", "genre", "year", "extra"}));
    // Traced: "a.txt" matches a.txt and, by stem, a.pdf, both rows storing the file's value
    // "a.txt". "texts/b" matches b.docx, and "X.Y" matches x.y.txt despite case. The empty lookup
    // row and missing.txt give no row, and the doc_id cell 99 is not used. The short row's extra
    // is empty, and the long row's cell past the header is dropped.
    EXPECT_EQ(rows("SELECT * FROM doc_metadata"),
              QVector<QStringList>({{"0", "a.txt", "news", "2001", ""},
                                    {"1", "a.txt", "news", "2001", ""},
                                    {"2", "texts/b", "blog", "2002", ""},
                                    {"4", "X.Y", "dotted", "2003", ""}}));
}

TEST_F(MetadataTest, DocIdLookupAndDelimiterByExtension)
{
    addDocs({"first.txt", "second.txt"});
    // The upper-case .CSV extension still selects commas. The header has a mixed-case Doc_ID, a
    // quoted comma and doubled quotes.
    const QByteArray content = "Doc_ID,\"Title, full\",\"\"\"quoted\"\"\"\n"
                               "1,\"Second, the\",q\n"
                               "x1,bad,q\n"
                               "7,none,q\n";
    const QString csv = writeFile("meta.CSV", content);
    EXPECT_TRUE(run({csv}).isEmpty());
    EXPECT_EQ(metadataColumns(), QStringList({"doc_id", "filename", "Title, full", "quoted"}));
    // Only "1" maps: "x1" is not a number and 7 has no doc. The filename column gets the doc's
    // stem "second".
    EXPECT_EQ(rows("SELECT * FROM doc_metadata"),
              QVector<QStringList>({{"1", "second", "Second, the", "q"}}));
    EXPECT_EQ(rows("SELECT display_name FROM doc_metadata_columns WHERE ordinal = 3"),
              QVector<QStringList>({{"\"quoted\""}}));

    // The same text in a file not named .csv is read as tab-separated: its
    // single header cell is no lookup column.
    const QString txt = writeFile("meta.txt", content);
    const FileReadReport report = run({txt});
    ASSERT_EQ(report.entries.size(), 1);
    EXPECT_EQ(
        report.entries.first(),
        txt + "\nError: The metadata file must contain either a 'filename' or 'doc_id' header.");
}

// Column names taken from header text are kept as data, so the SQL text becomes a column name with
// only its quote removed, and docs still exists afterwards.
TEST_F(MetadataTest, HostileColumnNamesStayData)
{
    addDocs({"a.txt"});
    const QString tsv = writeFile(
        "evil.tsv", "filename\tx\"); DROP TABLE docs; --\tGenre\tgenre\tSELECT\t\"q\"\"q\"\n"
                    "a\t1\t2\t3\t4\t5\n");
    const QString tsv2 = writeFile("more.tsv", "filename\tGENRE\tauto_CATEGORY\n"
                                               "a\t6\t\n");
    // The second file's auto_CATEGORY matches the derived column, so the derived category fills
    // it.
    EXPECT_TRUE(run({tsv, tsv2}, {{0, "a", "folder"}}, true).isEmpty());
    EXPECT_TRUE(db.tableExists("docs"));
    EXPECT_EQ(metadataColumns(),
              QStringList({"doc_id", "filename", "x); DROP TABLE docs; --", "Genre", "genre_2",
                           "SELECT", "qq", "GENRE_3", "auto_CATEGORY"}));
    // One row per file; the derived category fills the empty cell of the file
    // that brought the column and the row of the other file.
    EXPECT_EQ(
        rows("SELECT * FROM doc_metadata"),
        QVector<QStringList>({{"0", "a", "1", "2", "3", "4", "5", "NULL", "folder"},
                              {"0", "a", "NULL", "NULL", "NULL", "NULL", "NULL", "6", "folder"}}));
    // The header "q""q" reads as q"q, stored as display name, while the column name drops the
    // quote.
    EXPECT_EQ(rows("SELECT display_name FROM doc_metadata_columns WHERE column_name = 'qq'"),
              QVector<QStringList>({{"q\"q"}}));
}

TEST_F(MetadataTest, DerivedCategoryFillsOnlyEmptyCells)
{
    addDocs({"a.txt", "b.txt", "c.txt"});
    // The cell for "a" holds only a space, which counts as empty and is filled; "kept" is not
    // overwritten.
    const QString tsv = writeFile("m.tsv", "filename\tauto_category\n"
                                           "a\t \n"
                                           "b\tkept\n");
    run({tsv}, {{0, "a", "dirA"}, {1, "b", "dirB"}, {2, "c", "dirC"}}, true);
    EXPECT_EQ(metadataColumns(), QStringList({"doc_id", "filename", "auto_category"}));
    // c.txt has no row in the file but still gets one from its derived category.
    EXPECT_EQ(rows("SELECT * FROM doc_metadata"),
              QVector<QStringList>({{"0", "a", "dirA"}, {"1", "b", "kept"}, {"2", "c", "dirC"}}));
}

TEST_F(MetadataTest, FailedFilesAreReportedAndSkipped)
{
    addDocs({"a.txt"});
    const QString empty = writeFile("empty.tsv", "\n\n");
    const QString unmatched = writeFile("unmatched.tsv", "filename\tgenre\nzzz\tx\n");
    const QString latin1 = writeFile("latin1.tsv", "filename\tcity\na\tM\xFCnchen\n");
    const QString missing = dir.filePath("missing.tsv");

    // Each failure is one entry, "path\nError: …", in the order the files were given.
    const FileReadReport report = run({empty, unmatched, latin1, missing});
    ASSERT_EQ(report.entries.size(), 4);
    EXPECT_EQ(report.entries.at(0), empty + "\nError: The metadata file has no header row.");
    EXPECT_EQ(report.entries.at(1),
              unmatched +
                  "\nError: No metadata rows could be mapped to docs by filename or doc_id.");
    // 0xFC is not valid UTF-8, so strict decoding rejects the Latin-1 file.
    EXPECT_TRUE(report.entries.at(2).startsWith(latin1 + "\nError: DecodeError: "));
    EXPECT_TRUE(report.entries.at(3).startsWith(missing + "\nError: "));
    EXPECT_EQ(report.message(),
              "The following metadata files could not be read.\nSee the error report below.");
    EXPECT_EQ(report.detail(), report.entries.join("\n\n"));
    // The unmatched file's column still belongs to the tables, but no row was
    // made, so there are none.
    EXPECT_FALSE(db.tableExists("doc_metadata"));

    // With decoding errors ignored the bad byte is dropped and the file used.
    const FileReadReport lenient = run({latin1}, {}, false, DecodeErrors::Ignore);
    // The same file now reads without an error entry, and the bad byte is missing from its value.
    EXPECT_TRUE(lenient.isEmpty());
    EXPECT_EQ(rows("SELECT city FROM doc_metadata"), QVector<QStringList>({{"Mnchen"}}));
}

TEST_F(MetadataTest, UnmatchedFileKeepsItsColumnsBesideOthers)
{
    addDocs({"a.txt"});
    const QString good = writeFile("good.tsv", "filename\tyear\na\t2000\nnobody\t1\n");
    const QString bad = writeFile("bad.tsv", "filename\tyear\tgenre\nnobody\t1\tx\n");
    // good.tsv's unmatched "nobody" row is no error because another row matched; bad.tsv matched
    // none. The message is singular for one entry.
    const FileReadReport report = run({good, bad});
    EXPECT_EQ(report.entries.size(), 1);
    EXPECT_EQ(report.message(),
              "The following metadata file could not be read.\nSee the error report below.");
    // bad.tsv's columns are still added: its "year" collides with good.tsv's and becomes year_2.
    EXPECT_EQ(metadataColumns(), QStringList({"doc_id", "filename", "year", "year_2", "genre"}));
    EXPECT_EQ(rows("SELECT * FROM doc_metadata"),
              QVector<QStringList>({{"0", "a", "2000", "NULL", "NULL"}}));
}

// A second run drops the first run's tables: "old" is gone and the column table holds 3 rows, not
// 4.
TEST_F(MetadataTest, RebuildReplacesTables)
{
    addDocs({"a.txt"});
    run({writeFile("one.tsv", "filename\told\na\t1\n")});
    run({writeFile("two.tsv", "filename\tnew\na\t2\n")});
    EXPECT_EQ(metadataColumns(), QStringList({"doc_id", "filename", "new"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM doc_metadata_columns"), QVector<QStringList>({{"3"}}));
}

// A file with more columns than a table can hold is refused alone; the other
// files are used and a build through the creator goes on and reports it.
TEST_F(MetadataTest, FileWithTooManyColumnsIsRefusedAlone)
{
    // 2000 c-columns besides filename, a count the refusal message below states.
    QByteArray header = "filename";
    QByteArray values = "a.txt";
    for (int i = 0; i < 2000; ++i) {
        header += "\tc" + QByteArray::number(i);
        values += "\tv";
    }
    const QString wide = writeFile("wide.tsv", header + "\n" + values + "\n");
    const QString good = writeFile("good.tsv", "filename\tgenre\na\tpoem\n");
    const QString text = writeFile("a.txt", "some words");

    // The build runs through buildRawFilesCorpus with both metadata files, so the refusal must
    // reach warningScroll rather than warning or an error.
    CorpusCreatorParams p = simpleBuildParams(dir.filePath("out"), QStringList{text});
    p.metadata_files = QStringList{wide, good};
    QStringList messages, reports, warnings;
    CorpusBuildCallbacks cb;
    cb.warning = [&](const QString &w) { warnings << w; };
    cb.warningScroll = [&](const QString &m, const QString &r) {
        messages << m;
        reports << r;
    };
    const Result<CorpusBuildSummary> built = buildRawFilesCorpus(p, cb);
    ASSERT_TRUE(built.ok()) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              "The following metadata file could not be read.\nSee the error report below.");
    EXPECT_TRUE(reports[0].startsWith(wide + "\nError: The metadata file has too many columns: "
                                             "2000, where a corpus can hold at most 1997"))
        << reports[0].toStdString();

    auto corpus = SqliteDb::open(built->database_path);
    ASSERT_TRUE(corpus.ok());
    auto stmt = corpus->prepare("SELECT * FROM doc_metadata");
    ASSERT_TRUE(stmt.ok());
    // Only good.tsv's row is stored; the wide file added nothing.
    EXPECT_EQ(statementRows(*stmt), QVector<QStringList>({{"0", "a", "poem"}}));
}
