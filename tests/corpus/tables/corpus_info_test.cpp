/*
 * Tests the corpus_info helpers: building columns from a record, creating the table, inserting one
 * row with file, token and type counts, and reading it back from a path or an open database.
 * Records go through completeInfoRecord before table creation, which adds db_version and
 * media_support and rewrites available_in_repo. readCorpusInfo returns the stored row as an
 * ordered record, and flag helpers inspect that record and the schema. The tests use an in-memory
 * database or files in a temporary directory, and the failure test checks that reading leaves a
 * missing or foreign file unchanged.
 */
#include "corpus/tables/corpus_info.h"

#include "../../test_files.h"
#include "../table_info.h"
#include "corpus/tables/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace lexmera;

namespace {

// The record of the raw-files builder page, in its key order.
CorpusInfoRecord builderInfo()
{
    // Key order matters here, because the table's columns follow the record's order with the
    // reserved count and indexed columns placed after short_name. The booleans land in TEXT
    // columns.
    return {{"full_name", "A corpus of twenty c"},
            {"short_name", "A corpus of twen"},
            {"encoding", "utf_8_sig"},
            {"token_definition", "\\s+"},
            {"ignore_header", false},
            {"ignore_items", true},
            {"number_replace", false},
            {"format", "raw_files"},
            {"indexer_type", "type_pos_headword"},
            {"indexer", "simple_word_pos_headword_indexer"},
            {"supports_full_regex", 1},
            {"available_in_repo", "no"}};
}

// Uses EXPECT_TRUE because gtest's ASSERT macros only work in functions that return void.
SqliteDb memoryDb()
{
    auto db = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(db.ok());
    return std::move(db).value();
}

} // namespace

TEST(CorpusInfo, BuilderPageColumns)
{
    SqliteDb db = memoryDb();
    // completeInfoRecord is what adds the trailing db_version and media_support columns expected
    // below.
    ASSERT_TRUE(createCorpusInfoTable(db, completeInfoRecord(builderInfo())).ok());
    // The expected strings show the counts and indexed as NOT NULL, with indexed defaulting to
    // 'FALSE' and supports_full_regex defaulting to 0.
    EXPECT_EQ(
        tableInfo(db, "corpus_info"),
        (QStringList{"full_name TEXT", "short_name TEXT", "file_count INTEGER NN",
                     "token_count INTEGER NN", "type_count INTEGER NN", "indexed TEXT NN ='FALSE'",
                     "encoding TEXT", "token_definition TEXT", "ignore_header TEXT",
                     "ignore_items TEXT", "number_replace TEXT", "format TEXT", "indexer_type TEXT",
                     "indexer TEXT", "supports_full_regex INTEGER NN =0", "available_in_repo TEXT",
                     "db_version TEXT", "media_support TEXT"}));
}

TEST(CorpusInfo, QuickCorpusRowRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("quick_corpus_1.db");
    // The record has no ignore_header or ignore_items, so the row has 16 columns: 10 given, plus
    // db_version and media_support, plus the three counts and indexed.
    const CorpusInfoRecord info = completeInfoRecord({{"full_name", "quick_corpus_1"},
                                                      {"short_name", "quick_corpus_1"},
                                                      {"encoding", "utf_8_sig"},
                                                      {"token_definition", "[\\p{L}]+"},
                                                      {"number_replace", false},
                                                      {"format", "raw_files"},
                                                      {"indexer_type", "word"},
                                                      {"indexer", "simple_word_indexer"},
                                                      {"supports_full_regex", 0},
                                                      {"available_in_repo", false}});
    {
        // The inner scope closes this handle before readCorpusInfo reopens the same file by path.
        auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
        ASSERT_TRUE(db.ok());
        ASSERT_TRUE(createCorpusInfoTable(*db, info).ok());
        // The three numbers are the file, token and type counts, read back below by name.
        ASSERT_TRUE(insertCorpusInfoRow(*db, info, {3, 120, 45}).ok());
        // typeof checks the SQLite storage class. The flag is stored as an integer, and
        // media_support is stored as text even when it is empty.
        EXPECT_EQ(db->scalar("SELECT typeof(supports_full_regex) FROM corpus_info")->toString(),
                  QStringLiteral("integer"));
        EXPECT_EQ(db->scalar("SELECT typeof(media_support) FROM corpus_info")->toString(),
                  QStringLiteral("text"));
    }
    auto read = readCorpusInfo(path);
    ASSERT_TRUE(read.ok()) << read.error().text().toStdString();
    EXPECT_EQ(read->size(), 16);
    EXPECT_FALSE(read->contains("ignore_header"));
    EXPECT_EQ(read->keys().mid(0, 7),
              (QStringList{"full_name", "short_name", "file_count", "token_count", "type_count",
                           "indexed", "encoding"}));
    EXPECT_EQ(read->integer(info_key::file_count), 3);
    EXPECT_EQ(read->integer(info_key::token_count), 120);
    EXPECT_EQ(read->integer(info_key::type_count), 45);
    EXPECT_EQ(read->text(info_key::indexed), QStringLiteral("FALSE"));
    // A false value given by the caller is stored as the text "False". available_in_repo shows
    // "FALSE" because completeInfoRecord rewrote it.
    EXPECT_EQ(read->text(info_key::number_replace), QStringLiteral("False"));
    EXPECT_EQ(read->value(info_key::supports_full_regex), QVariant(qlonglong(0)));
    EXPECT_EQ(read->text(info_key::available_in_repo), QStringLiteral("FALSE"));
    EXPECT_EQ(read->text(info_key::db_version), QStringLiteral("2.0"));
    // media_support defaults to an empty string, not to null.
    EXPECT_EQ(read->value(info_key::media_support), QVariant(QStringLiteral("")));
    EXPECT_EQ(read->text(info_key::indexer_type), QStringLiteral("word"));
}

TEST(CorpusInfo, CompleteRecordAddsVersionAndNormalisesRepoFlag)
{
    // available_in_repo keeps its place; db_version then media_support follow.
    CorpusInfoRecord r = completeInfoRecord(
        {{"full_name", "x"}, {"available_in_repo", " Yes "}, {"format", "raw_files"}});
    EXPECT_EQ(r.keys(), (QStringList{"full_name", "available_in_repo", "format", "db_version",
                                     "media_support"}));
    // Surrounding spaces and the word "Yes" are mapped to "TRUE".
    EXPECT_EQ(r.text("available_in_repo"), QStringLiteral("TRUE"));
    EXPECT_EQ(r.text("db_version"), QStringLiteral("2.0"));

    // Without the flag it comes last; values already present are kept.
    r = completeInfoRecord({{"full_name", "x"}, {"media_support", "iav"}, {"db_version", "1.5"}});
    EXPECT_EQ(r.keys(),
              (QStringList{"full_name", "media_support", "db_version", "available_in_repo"}));
    // A missing repo flag is added at the end as "FALSE".
    EXPECT_EQ(r.text("available_in_repo"), QStringLiteral("FALSE"));
    EXPECT_EQ(r.text("db_version"), QStringLiteral("1.5"));
    EXPECT_EQ(r.text("media_support"), QStringLiteral("iav"));
}

TEST(CorpusInfo, IntegerTakesWholeNumbersAndFallsBackOtherwise)
{
    // The record mixes value kinds so that each path of integer(key, fallback) is hit.
    const CorpusInfoRecord r{{"int", 7},       {"real", 12.0},        {"fraction", 2.5},
                             {"huge", 1e30},   {"nan", std::nan("")}, {"text", " 42 "},
                             {"word", "many"}, {"null", QVariant()}};
    const struct
    {
        const char *key;
        int64_t expected;
    } cases[] = {{"int", 7},   {"real", 12}, {"fraction", -1}, {"huge", -1},  {"nan", -1},
                 {"text", 42}, {"word", -1}, {"null", -1},     {"absent", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(r.integer(c.key, -1), c.expected) << c.key;
}

TEST(CorpusInfo, ColumnRuleEdges)
{
    // Every key names something: the counts go last.
    auto columns = corpusInfoColumns({{"full_name", "x"}, {"short_name", "y"}});
    ASSERT_TRUE(columns.ok());
    QStringList names;
    for (const auto &c : *columns)
        names << c.name;
    EXPECT_EQ(names, (QStringList{"full_name", "short_name", "file_count", "token_count",
                                  "type_count", "indexed"}));

    // indexed is reserved for the table itself, so a record that supplies it is rejected.
    EXPECT_FALSE(corpusInfoColumns({{"full_name", "x"}, {"indexed", "TRUE"}}).ok());
    // SQLite column names ignore case, so format and FORMAT would collide. The call fails.
    EXPECT_FALSE(corpusInfoColumns({{"format", "x"}, {"FORMAT", "y"}}).ok());
}

TEST(CorpusInfo, FullRegexFlag)
{
    // A raw_files format counts as full text even without the flag. The flag itself accepts 1,
    // true or "True".
    EXPECT_TRUE(storesFullText({{"format", "raw_files"}}));
    EXPECT_TRUE(storesFullText({{"supports_full_regex", 1}}));
    EXPECT_TRUE(storesFullText({{"supports_full_regex", true}}));
    EXPECT_TRUE(storesFullText({{"supports_full_regex", "True"}}));
    EXPECT_FALSE(storesFullText({{"supports_full_regex", 0}}));
    EXPECT_FALSE(storesFullText({{"supports_full_regex", "False"}}));

    // A boolean in the record still lands as the integer 1.
    SqliteDb db = memoryDb();
    const CorpusInfoRecord info = {{"full_name", "x"}, {"supports_full_regex", true}};
    ASSERT_TRUE(createCorpusInfoTable(db, info).ok());
    ASSERT_TRUE(insertCorpusInfoRow(db, info, {}).ok());
    // The boolean true is written as the integer 1, matching the column's INTEGER type.
    EXPECT_EQ(db.scalar("SELECT supports_full_regex FROM corpus_info")->toLongLong(), 1);

    // Readers need the flag and both full-text tables.
    auto row = readCorpusInfo(db);
    ASSERT_TRUE(row.ok());
    // The flag alone is not enough. offersFullRegex also needs the tables that
    // createFullTextTables adds.
    EXPECT_FALSE(offersFullRegex(db, *row));
    ASSERT_TRUE(schema::createFullTextTables(db).ok());
    EXPECT_TRUE(offersFullRegex(db, *row));
    // With the tables present, a record lacking the flag or holding 0 still gives false.
    EXPECT_FALSE(offersFullRegex(db, {{"full_name", "x"}}));
    EXPECT_FALSE(offersFullRegex(db, {{"supports_full_regex", 0}}));
    // hasMediaSupport is true only when media_support is present and not empty.
    EXPECT_TRUE(hasMediaSupport({{"media_support", "iav"}}));
    EXPECT_FALSE(hasMediaSupport({{"media_support", ""}}));
    EXPECT_FALSE(hasMediaSupport({}));
}

TEST(CorpusInfo, ReadFailures)
{
    QTemporaryDir dir;

    const QString missing = dir.filePath("missing.db");
    EXPECT_FALSE(readCorpusInfo(missing).ok());
    // Reading a missing path must not leave an empty database file behind.
    EXPECT_FALSE(QFileInfo::exists(missing));

    QByteArray bytes;
    // The loop fills 4096 bytes from a fixed formula, which SQLite rejects as not being a
    // database.
    for (int i = 0; i < 4096; ++i)
        bytes.append(char((i * 7919 + 13) % 251));
    const QString notDb = writeTestFile(dir.filePath("random.db"), bytes);
    auto r = readCorpusInfo(notDb);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, QStringLiteral("file is not a database"));
    // The unchanged size shows the failed read wrote nothing to the file.
    EXPECT_EQ(QFileInfo(notDb).size(), 4096);

    const QString noTable = dir.filePath("empty.db");
    {
        auto db = SqliteDb::open(noTable, SqliteDb::Mode::ReadWriteCreate);
        // The file is a valid database but has no corpus_info table.
        ASSERT_TRUE(db->exec("CREATE TABLE docs (x)").ok());
    }
    r = readCorpusInfo(noTable);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, QStringLiteral("no such table: corpus_info"));

    {
        auto db = SqliteDb::open(noTable);
        // The table now exists with no row inserted, giving the third distinct error.
        ASSERT_TRUE(createCorpusInfoTable(*db, {{"full_name", "x"}}).ok());
    }
    r = readCorpusInfo(noTable);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, QStringLiteral("corpus_info is empty"));
}
