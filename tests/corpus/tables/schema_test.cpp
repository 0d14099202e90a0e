/*
 * Tests the raw-files corpus schema: the exact columns of the core tables, their creation order,
 * the dropping of existing tables, the optional full-text tables and the media-table callback and
 * its failure. It also tests the auto_vacuum mode of new corpus files. Each schema call gets
 * kQuickInfo through completeInfoRecord and an in-memory database unless a file is needed.
 */
#include "corpus/tables/schema.h"

#include "../../test_files.h"
#include "../simple_build.h"
#include "../table_info.h"
#include "corpus/create/wordlist_creator.h"
#include "corpus/tables/corpus_info.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

QStringList tablesInCreationOrder(SqliteDb &db)
{
    QStringList names;
    // Rows of sqlite_master are listed by rowid, which these tests take as the order tables were
    // created in.
    auto stmt = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    while (stmt->step() == Statement::Step::Row)
        names << stmt->text(0);
    return names;
}

SqliteDb memoryDb()
{
    auto db = SqliteDb::open(":memory:", SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(db.ok());
    // Moving the Result out hands its SqliteDb to the caller.
    return std::move(db).value();
}

// The info values mix text, integers and booleans.
const CorpusInfoRecord kQuickInfo = {
    {"full_name", "quick_corpus_1"}, {"short_name", "quick_corpus_1"},
    {"encoding", "utf_8_sig"},       {"token_definition", "[\\p{L}]+"},
    {"number_replace", "False"},     {"format", "raw_files"},
    {"indexer_type", "word"},        {"indexer", "simple_word_indexer"},
    {"supports_full_regex", 0},      {"available_in_repo", false}};

} // namespace

TEST(Schema, CoreTablesHaveExactColumns)
{
    SqliteDb db = memoryDb();
    schema::RawFilesSchemaOptions options;
    options.fullText = true;
    ASSERT_TRUE(schema::createRawFilesSchema(db, completeInfoRecord(kQuickInfo), options).ok());

    EXPECT_EQ(tableInfo(db, "corpus"),
              (QStringList{"id INTEGER NN", "doc_id INTEGER NN", "doc_token_id INTEGER NN",
                           "doc_lex_token_id INTEGER", "type_id INTEGER", "type TEXT",
                           "type_lc TEXT", "type_ws TEXT", "pos TEXT", "headword TEXT"}));
    EXPECT_EQ(tableInfo(db, "docs"),
              (QStringList{"doc_id INTEGER NN", "doc_file_name TEXT", "type_count INTEGER NN",
                           "token_count INTEGER NN", "corpus_id_from INTEGER NN",
                           "corpus_id_to INTEGER NN"}));
    EXPECT_EQ(tableInfo(db, "lexicon"),
              (QStringList{"type_id INTEGER NN", "type TEXT NN", "type_lc TEXT NN", "pos TEXT NN",
                           "headword TEXT NN", "freq INTEGER NN", "range INTEGER NN",
                           "range_lc INTEGER NN"}));
    EXPECT_EQ(tableInfo(db, "spans"),
              (QStringList{"span_category TEXT", "span_from INTEGER NN", "span_to INTEGER NN"}));
    EXPECT_EQ(tableInfo(db, "docs_fulltext"),
              (QStringList{"doc_id INTEGER PK1", "full_text TEXT NN"}));
    EXPECT_EQ(tableInfo(db, "doc_token_offsets"),
              (QStringList{"doc_id INTEGER NN PK1", "doc_token_id INTEGER NN PK2",
                           "char_start INTEGER NN", "char_end_excl INTEGER NN"}));

    QStringList indexColumns;
    auto idx = db.prepare("SELECT name FROM pragma_index_info('doc_token_offsets_doc_span_idx')");
    while (idx->step() == Statement::Step::Row)
        indexColumns << idx->text(0);
    EXPECT_EQ(indexColumns, (QStringList{"doc_id", "char_start", "char_end_excl"}));
    // No other index at creation: the indexer adds them.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT "
                        "NULL")
                  ->toInt(),
              1);

    // Statements built from the column lists fit the tables.
    auto insert = db.prepare(schema::insertSql(schema::kCorpus, schema::corpusColumns()));
    ASSERT_TRUE(insert.ok());
    // Ten values, one per corpus column: integers for the three NOT NULL ids, nulls for
    // doc_lex_token_id and type_id, and empty text for the rest.
    insert->bindAll({0, 0, 0, QVariant(), QVariant(), "", "", "", "", ""});
    EXPECT_TRUE(insert->run());
}

TEST(Schema, TablesInOrderDroppedFirstAndFullTextOptional)
{
    SqliteDb db = memoryDb();
    // Stale tables check that existing corpus and full-text tables are dropped before creation.
    ASSERT_TRUE(db.exec("CREATE TABLE corpus (old TEXT); INSERT INTO corpus VALUES ('stale');"
                        "CREATE TABLE docs_fulltext (x); CREATE TABLE doc_token_offsets (y)")
                    .ok());
    schema::RawFilesSchemaOptions options;
    // The callback drops its own table first because the schema is built twice on this database.
    options.createMediaTables = [](SqliteDb &d) {
        return d.exec("DROP TABLE IF EXISTS media_marker; CREATE TABLE media_marker (x)");
    };
    ASSERT_TRUE(schema::createRawFilesSchema(db, completeInfoRecord(kQuickInfo), options).ok());

    // Without fullText the old docs_fulltext and doc_token_offsets are gone, and media tables come
    // after lexicon.
    EXPECT_EQ(tablesInCreationOrder(db),
              (QStringList{"corpus", "corpus_info", "docs", "spans", "lexicon", "media_marker"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM corpus")->toInt(), 0);
    EXPECT_EQ(tableInfo(db, "corpus").size(), 10);

    options.fullText = true;
    ASSERT_TRUE(schema::createRawFilesSchema(db, completeInfoRecord(kQuickInfo), options).ok());
    // With fullText the two full-text tables follow the media table.
    EXPECT_EQ(tablesInCreationOrder(db).mid(5),
              (QStringList{"media_marker", "docs_fulltext", "doc_token_offsets"}));
}

TEST(Schema, FailureStopsTheBuild)
{
    SqliteDb db = memoryDb();
    schema::RawFilesSchemaOptions options;
    options.fullText = true;
    // Full-text was requested but docs_fulltext does not exist, so the media failure ends creation
    // before the full-text tables.
    options.createMediaTables = [](SqliteDb &) -> Status { return makeError("media failed"); };
    Status s = schema::createRawFilesSchema(db, completeInfoRecord(kQuickInfo), options);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, QStringLiteral("media failed"));
    EXPECT_FALSE(db.tableExists("docs_fulltext"));
}

// New corpus files can give the pages of dropped results back: the creators
// make them with incremental auto-vacuum before their first table. A file that
// already holds tables keeps its mode.
TEST(Schema, NewCorpusFilesUseIncrementalAutoVacuum)
{
    QTemporaryDir dir;
    const auto autoVacuum = [](const QString &path) {
        auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
        EXPECT_TRUE(db.ok()) << path.toStdString();
        return db->scalar("PRAGMA auto_vacuum")->toInt();
    };

    const QString text = dir.filePath("a.txt");
    writeTestFile(text, "one two three");
    CorpusCreatorParams raw = simpleBuildParams(dir.path(), {text});
    ASSERT_TRUE(buildRawFilesCorpus(raw, {}).ok());
    // simpleBuildParams with dir.path() puts the raw-files corpus at c.db.
    EXPECT_EQ(autoVacuum(dir.filePath("c.db")), 2);

    WordListImportParams words;
    words.db_name = "w.db";
    words.save_to_path = dir.path();
    words.wordlist_path = dir.filePath("words.csv");
    writeTestFile(words.wordlist_path, "type,freq\nalpha,3\nbeta,1\n");
    CorpusCreatorFromSimpleWordList creator(words);
    // The word-list creator is checked too, since it also writes a new corpus file.
    creator.create_corpus();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("w.db")));
    EXPECT_EQ(autoVacuum(dir.filePath("w.db")), 2);

    const QString old = dir.filePath("old.db");
    {
        auto db = SqliteDb::open(old, SqliteDb::Mode::ReadWriteCreate);
        // A table is made first, so the file already holds tables when the schema is created and
        // keeps mode 0.
        ASSERT_TRUE(db->exec("CREATE TABLE corpus (id INTEGER)").ok());
        ASSERT_TRUE(schema::createRawFilesSchema(*db, completeInfoRecord(kQuickInfo)).ok());
    }
    EXPECT_EQ(autoVacuum(old), 0);
}
