/*
 * Tests the lists of required indexes for raw-files and word-list corpora, the building of those
 * indexes, the TRUE or FALSE indexed flag in corpus_info, and the CorpusIndexer object that wraps
 * a build in Qt signals. Helpers make small corpora through the real schema code or hand-written
 * SQL, and the tests compare index names, flag text and file bytes with expected values. Builds
 * report through IndexBuildCallbacks and poll stop_requested between steps; a stop or an
 * interrupted statement gives an ok Result holding false. A second connection holding locks, and
 * damaged or foreign files, show what is written and what is reported.
 */
#include "corpus/create/corpus_indexer.h"
#include "corpus/tables/corpus_index_state.h"

#include "../../test_files.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/connection.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/schema.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>

using namespace lexmera;

namespace {

// Positional options for makeRawCorpus. The defaults give the full raw schema with lexical
// positions, a lexicon table and no doc_metadata.
struct RawOptions
{
    bool lexPositions = true;    // keep corpus.doc_lex_token_id
    QStringList metadataColumns; // doc_metadata columns; none: no table
    bool lexicon = true;         // create the lexicon table
};

SqliteDb openRw(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(db.ok()) << db.error().text().toStdString();
    return std::move(db).value();
}

// ASSERT in a void helper returns only from the helper, so the calling test carries on after a
// failed statement.
void exec(SqliteDb &db, const QString &sql)
{
    Status s = db.exec(sql);
    ASSERT_TRUE(s.ok()) << sql.toStdString() << ": " << s.error().text().toStdString();
}

// A corpus built from texts with the real schema and one small document.
QString makeRawCorpus(const QTemporaryDir &dir, const RawOptions &options = {},
                      const QString &name = QStringLiteral("raw.db"))
{
    const QString path = dir.filePath(name);
    SqliteDb db = openRw(path);
    // The record built from these entries drives both the schema and the corpus_info row.
    const CorpusInfoRecord info = completeInfoRecord({{"full_name", "raw"},
                                                      {"short_name", "raw"},
                                                      {"format", "raw_files"},
                                                      {"indexer_type", "type"},
                                                      {"supports_full_regex", 0}});
    Status s = schema::createRawFilesSchema(db, info);
    EXPECT_TRUE(s.ok()) << s.error().text().toStdString();
    EXPECT_TRUE(insertCorpusInfoRow(db, info, {1, 2, 2}).ok());
    // The fourth column is doc_lex_token_id. A blank row at 0 has NULL there, and Hello and world
    // get positions 0 and 1.
    exec(db, "INSERT INTO corpus VALUES (0, 0, 0, NULL, NULL, '', '', '', '', ''),"
             "(1, 0, 1, 0, 0, 'Hello', 'hello', ', ', '', ''),"
             "(2, 0, 2, 1, 1, 'world', 'world', '.', '', '')");
    // The docs row spans corpus ids 0 to 2.
    exec(db, "INSERT INTO docs VALUES (0, 'a.txt', 2, 2, 0, 2)");
    // Without doc_lex_token_id, the lexical position index leaves the required list.
    if (!options.lexPositions)
        exec(db, "ALTER TABLE corpus DROP COLUMN doc_lex_token_id");
    // Without lexicon, the statement for the lexicon index fails, which the failure tests rely on.
    if (!options.lexicon)
        exec(db, "DROP TABLE lexicon");
    // Metadata column names are quoted, so blanks and double quotes reach the table unchanged.
    if (!options.metadataColumns.isEmpty()) {
        QStringList columns;
        for (const QString &c : options.metadataColumns)
            columns << quoteIdentifier(c) + " TEXT";
        exec(db, "CREATE TABLE doc_metadata (" + columns.join(", ") + ")");
    }
    return path;
}

// A corpus imported from word lists: no `indexed` column, WORDLIST_COLUMNS.
QString makeWordListCorpus(const QTemporaryDir &dir, const QStringList &wordlistColumns)
{
    const QString path = dir.filePath("wl.db");
    SqliteDb db = openRw(path);
    // corpus_info has defaults for format and version and no indexed column, which the flag code
    // is expected to add.
    exec(db, "CREATE TABLE corpus_info (type_count INTEGER NOT NULL, token_count INTEGER NOT NULL,"
             " format TEXT DEFAULT 'word_list', db_version TEXT DEFAULT '2.0')");
    exec(db, "INSERT INTO corpus_info (type_count, token_count) VALUES (2, 5)");
    QStringList columns;
    for (const QString &c : wordlistColumns)
        columns << quoteIdentifier(c);
    // The wordlist table has exactly the listed columns, so the required set can be checked
    // against what exists.
    exec(db, "CREATE TABLE wordlist (" + columns.join(", ") + ")");
    exec(db, "CREATE TABLE wordlist_info (search_with_case INTEGER NOT NULL)");
    return path;
}

// Opened read-only so that listing never changes the file. A failed listing gives an empty list.
QStringList indexesIn(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok());
    auto names = indexNames(*db);
    EXPECT_TRUE(names.ok());
    return names.ok() ? *names : QStringList();
}

QString flagOf(const QString &path)
{
    // Gives the flag as stored, or an empty string when corpus_info cannot be read.
    auto info = readCorpusInfo(path);
    EXPECT_TRUE(info.ok()) << info.error().text().toStdString();
    return info.ok() ? info->text("indexed") : QString();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Every emission of an indexer, in order, as text.
QStringList recordRun(CorpusIndexer &indexer, const std::function<void(int)> &onProgress = {})
{
    // Lambdas without a context object are called directly on the emitting thread, so run() on
    // this thread fills the log before it returns. onProgress runs after the entry is logged.
    QStringList log;
    QObject::connect(&indexer, &CorpusIndexer::signalProgress, [&](int p) {
        log << QStringLiteral("progress %1").arg(p);
        if (onProgress)
            onProgress(p);
    });
    QObject::connect(&indexer, &CorpusIndexer::signalStatus,
                     [&](const QString &s) { log << "status " + s; });
    QObject::connect(&indexer, &CorpusIndexer::signalWarning,
                     [&](const QString &s) { log << "warning " + s; });
    QObject::connect(&indexer, &CorpusIndexer::signalResult,
                     [&](const QString &s) { log << "result " + s; });
    QObject::connect(&indexer, &CorpusIndexer::signalFinished, [&] { log << "finished"; });
    indexer.run();
    return log;
}

} // namespace

TEST(CorpusIndexState, FixedListsOfEachFormat)
{
    // There are eleven fixed raw indexes. The sixth is the lexical position index, and the last is
    // on lexicon's type_lc.
    ASSERT_EQ(RAW_REQUIRED_INDEX_NAMES.size(), 11);
    ASSERT_EQ(RAW_INDEX_SQL.size(), 11);
    // Column names are double-quoted and every statement uses IF NOT EXISTS, so running the list
    // again skips what is already there.
    EXPECT_EQ(RAW_INDEX_SQL.first(),
              QStringLiteral(R"(CREATE INDEX IF NOT EXISTS corpus_id_index ON corpus ("id"))"));
    EXPECT_EQ(RAW_INDEX_SQL.at(2),
              QStringLiteral(R"(CREATE INDEX IF NOT EXISTS )"
                             R"(corpus_type_id_id_index ON corpus ("type_id", "id"))"));
    EXPECT_EQ(RAW_REQUIRED_INDEX_NAMES.at(5), QLatin1String(kDocLexTokenIndexName));
    EXPECT_EQ(RAW_REQUIRED_INDEX_NAMES.last(), QStringLiteral("lexicon_type_lc_index"));
    // The five word-list index names follow the pattern wordlist_<column>_idx, in the same order
    // as WORD_LIST_INDEX_COLUMNS.
    EXPECT_EQ(WORD_LIST_REQUIRED_INDEX_NAMES,
              QStringList({"wordlist_type_idx", "wordlist_pos_idx", "wordlist_headword_idx",
                           "wordlist_freq_idx", "wordlist_range_idx"}));
    EXPECT_EQ(WORD_LIST_INDEX_COLUMNS, QStringList({"type", "pos", "headword", "freq", "range"}));
    EXPECT_EQ(
        WORD_LIST_INDEX_SQL.at(4),
        QStringLiteral(R"(CREATE INDEX IF NOT EXISTS wordlist_range_idx ON wordlist ("range"))"));

    // Without a path the fixed lists are returned. An unknown format such as raw, or an empty one,
    // gives none.
    EXPECT_EQ(get_required_index_names("raw_files"), RAW_REQUIRED_INDEX_NAMES);
    EXPECT_EQ(get_index_sql("word_list"), WORD_LIST_INDEX_SQL);
    EXPECT_TRUE(get_required_index_names("raw").isEmpty());
    EXPECT_TRUE(get_required_index_names("").isEmpty());
}

TEST(CorpusIndexState, RequiredSetFollowsTheFile)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        RawOptions options;
        int count;
        QString last;
    };
    // The plain schema needs 11 indexes and 10 without doc_lex_token_id. With three metadata
    // columns it needs 14, where blanks in a column name become underscores and double quotes are
    // dropped from the index name.
    const Case cases[] = {
        {"plain", {}, 11, "lexicon_type_lc_index"},
        {"no lexical positions", {false, {}}, 10, "lexicon_type_lc_index"},
        {"metadata with a blank",
         {true, {"doc_id", "filename", "speaker age"}},
         14,
         "doc_metadata_speaker_age_idx"},
        {"metadata with quotes",
         {true, {"doc_id", "filename", "say \"hi\" now"}},
         14,
         "doc_metadata_say_hi_now_idx"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeRawCorpus(dir, c.options, QStringLiteral("c%1.db").arg(n++));
        EXPECT_EQ(get_corpus_format(path), std::optional<QString>("raw_files"));
        const QStringList names = get_required_index_names("raw_files", path);
        ASSERT_EQ(names.size(), c.count);
        EXPECT_EQ(names.last(), c.last);
        // The lexical position index is required exactly when its column was kept.
        EXPECT_EQ(names.contains(QLatin1String(kDocLexTokenIndexName)), c.options.lexPositions);
        EXPECT_EQ(get_index_sql("raw_files", path).size(), c.count);
        // There is one metadata index for each doc_metadata column, and none when the table is
        // absent.
        EXPECT_EQ(get_doc_metadata_index_names(path).size(), c.options.metadataColumns.size());

        // Every statement is valid SQL and the file then counts as indexed.
        ASSERT_TRUE(build_corpus_indexes(path).value());
        EXPECT_TRUE(inspect_corpus_index_state(path));
        EXPECT_EQ(flagOf(path), "TRUE");
    }

    // The index name drops the quotes, while the column name inside the statement doubles them, as
    // SQL quoting requires.
    const QString quoted =
        makeRawCorpus(dir, {true, {"doc_id", "filename", "say \"hi\" now"}}, "q.db");
    EXPECT_EQ(get_doc_metadata_index_sql(quoted).last(),
              QStringLiteral(R"(CREATE INDEX IF NOT EXISTS "doc_metadata_say_hi_now_idx" )"
                             R"(ON doc_metadata ("say ""hi"" now"))"));
    // Metadata indexes follow the column order, starting with doc_id.
    EXPECT_EQ(get_doc_metadata_index_names(quoted).first(), "doc_metadata_doc_id_idx");
}

TEST(CorpusIndexState, MetadataColumnsSharingAnIndexName)
{
    QTemporaryDir dir;
    // "age group" and "age_group" both map to doc_metadata_age_group_idx. The column with a double
    // quote between age and group loses the quote and maps to doc_metadata_agegroup_idx.
    const QString path =
        makeRawCorpus(dir, {true, {"doc_id", "filename", "age group", "age_group", "age\"group"}});
    const QStringList names = get_doc_metadata_index_names(path);
    // The shared name appears twice in the list, yet the build succeeds and the flag becomes TRUE,
    // so one index under that name satisfies both entries.
    EXPECT_EQ(names.count("doc_metadata_age_group_idx"), 2);
    EXPECT_EQ(names.count("doc_metadata_agegroup_idx"), 1);
    ASSERT_TRUE(build_corpus_indexes(path).value());
    EXPECT_EQ(flagOf(path), "TRUE");
    // The first column listed owns the shared index.
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    auto column = db->scalar("SELECT name FROM pragma_index_info('doc_metadata_age_group_idx')");
    EXPECT_EQ(column->toString(), "age group");
}

TEST(CorpusIndexState, WordListSetHasOnlyExistingColumns)
{
    QTemporaryDir dir;
    // The wordlist has type, freq and range plus an extra note column. pos and headword are
    // absent, so their indexes are not required, and note has no index.
    const QString path = makeWordListCorpus(dir, {"type", "freq", "range", "note"});
    EXPECT_EQ(get_required_index_names("word_list", path),
              QStringList({"wordlist_type_idx", "wordlist_freq_idx", "wordlist_range_idx"}));

    // The first listing adds the flag column, answering "FALSE".
    EXPECT_FALSE(sync_indexed_flag(path));
    EXPECT_EQ(flagOf(path), "FALSE");

    // After the build all three indexes exist, and the newly added flag column reads TRUE.
    ASSERT_TRUE(build_corpus_indexes(path).value());
    EXPECT_EQ(flagOf(path), "TRUE");
    EXPECT_TRUE(indexesIn(path).contains("wordlist_range_idx"));
}

TEST(CorpusIndexState, FlagFollowsTheIndexesThatExist)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    // A fresh corpus has no indexes yet, so both the inspection and the sync answer false.
    EXPECT_FALSE(inspect_corpus_index_state(path));
    EXPECT_FALSE(sync_indexed_flag(path));

    ASSERT_TRUE(build_corpus_indexes(path).value());
    EXPECT_EQ(flagOf(path), "TRUE");
    {
        auto db = SqliteDb::open(path);
        // The planner's statistics were gathered after the build.
        EXPECT_TRUE(db->tableExists("sqlite_stat1"));
        // Dropping one required index makes the stored TRUE wrong, and the next sync must rewrite
        // it to FALSE.
        exec(*db, "DROP INDEX corpus_doc_id_index");
    }
    EXPECT_FALSE(sync_indexed_flag(path));
    EXPECT_EQ(flagOf(path), "FALSE");

    // A rebuild adds only what is missing.
    EXPECT_TRUE(build_corpus_indexes(path).value());
    EXPECT_TRUE(sync_indexed_flag(path));
    EXPECT_EQ(flagOf(path), "TRUE");
}

TEST(CorpusIndexState, MissingFileIsNeverCreated)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nothing.db");
    EXPECT_FALSE(get_corpus_format(path).has_value());
    EXPECT_TRUE(get_required_index_names("raw_files", path).isEmpty());
    EXPECT_TRUE(get_doc_metadata_index_sql(path).isEmpty());
    EXPECT_FALSE(inspect_corpus_index_state(path));
    EXPECT_FALSE(sync_indexed_flag(path));
    // On a missing file the build is not an error: it gives an ok Result holding false.
    auto built = build_corpus_indexes(path);
    ASSERT_TRUE(built.ok());
    EXPECT_FALSE(*built);
    // None of the calls above created the path.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CorpusIndexState, NothingToBuildLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("odd.db");
    {
        SqliteDb db = openRw(path);
        // The format xml has no index list, so there is nothing to build.
        exec(db, "CREATE TABLE corpus_info (format TEXT); INSERT INTO corpus_info VALUES ('xml')");
    }
    const QByteArray before = bytesOf(path);
    auto built = build_corpus_indexes(path);
    ASSERT_TRUE(built.ok());
    EXPECT_FALSE(*built);
    // The file is byte for byte unchanged: the build did not even write the flag.
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(sync_indexed_flag(path)); // adds the column, "FALSE"
    EXPECT_EQ(flagOf(path), "FALSE");
}

TEST(CorpusIndexState, LockedFileIsNotWritten)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    ASSERT_TRUE(build_corpus_indexes(path).value());
    // A second connection on the same file, used to hold locks.
    auto holder = SqliteDb::open(path);
    // Another writer's lock does not matter while the flag is right already.
    exec(*holder, "BEGIN IMMEDIATE");
    EXPECT_TRUE(sync_indexed_flag(path));
    exec(*holder, "ROLLBACK");

    // When the flag must change, the lock makes it wait out the busy timeout
    // and give false, leaving the file as it was.
    exec(*holder, "DROP INDEX corpus_doc_id_index");
    exec(*holder, "BEGIN IMMEDIATE");
    EXPECT_FALSE(sync_indexed_flag(path));
    exec(*holder, "ROLLBACK");
    // After the rollback the flag still reads TRUE, so the failed sync wrote nothing.
    EXPECT_EQ(flagOf(path), "TRUE");
    // With the lock gone, the same call writes FALSE and returns it.
    EXPECT_FALSE(sync_indexed_flag(path));
    EXPECT_EQ(flagOf(path), "FALSE");
}

// The listing's synchronisation beside another connection's lock: it never
// begins a wait. A read that the lock keeps out fails as busy and writes
// nothing; a flag that must change while the write is kept out (a writer's
// reserved lock, or a reader that keeps the commit out) is left as it is,
// with the inspection's answer given.
TEST(CorpusIndexState, TheListingsSyncNeverWaits)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    ASSERT_TRUE(build_corpus_indexes(path).value());
    // An exclusive lock makes the read fail as busy whether or not the flag is stale. An immediate
    // lock lets the read through: the answer is given, but a stale flag stays TRUE. An open read
    // transaction likewise keeps a stale flag from being written.
    const struct
    {
        const char *other;    // what the other connection runs and keeps
        bool stale;           // the flag must change (an index is gone)
        const char *expected; // "busy", or the answer and the flag after
    } cases[] = {
        {"BEGIN EXCLUSIVE", false, "busy TRUE"},
        {"BEGIN EXCLUSIVE", true, "busy TRUE"},
        {"BEGIN IMMEDIATE", false, "true TRUE"},
        {"BEGIN IMMEDIATE", true, "false TRUE"},
        {"BEGIN; SELECT count(*) FROM corpus_info", true, "false TRUE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.other) + (c.stale ? ", stale" : ""));
        auto other = SqliteDb::open(path);
        ASSERT_TRUE(other.ok());
        if (c.stale)
            exec(*other, "DROP INDEX corpus_doc_id_index");
        exec(*other, c.other);
        // busyWaitsBegun counts busy waits begun, so equal counts before and after show the call
        // never waited.
        const quint64 waits = busyWaitsBegun();
        const Result<bool> synced = sync_indexed_flag_without_waiting(path);
        EXPECT_EQ(busyWaitsBegun(), waits) << "no wait began";
        exec(*other, "ROLLBACK");
        // The answer becomes true, false, busy, or the error's own text, so an unexpected error
        // shows in the comparison.
        const QString answer = synced ? (*synced ? "true" : "false")
                               : is_database_locked_error(synced.error()) ? "busy"
                                                                          : synced.error().text();
        EXPECT_EQ((answer + " " + flagOf(path)).toStdString(), c.expected);
        // After a stale case the dropped index is rebuilt, so the next case starts from a fully
        // indexed file reading TRUE.
        if (c.stale) {
            ASSERT_TRUE(build_corpus_indexes(path).value());
        }
    }
    // Free, a stale flag is written.
    {
        auto other = SqliteDb::open(path);
        ASSERT_TRUE(other.ok());
        exec(*other, "DROP INDEX corpus_doc_id_index");
    }
    // With no other connection holding anything, the stale flag is written and the answer is
    // false.
    EXPECT_EQ(sync_indexed_flag_without_waiting(path).value(), false);
    EXPECT_EQ(flagOf(path), "FALSE");
}

TEST(CorpusIndexState, FailingStatementKeepsWhatWasBuilt)
{
    QTemporaryDir dir;
    // There is no lexicon table, so the lexicon statement fails. Indexes built before it, such as
    // docs_doc_id_index, stay, and the flag stays FALSE.
    const QString path = makeRawCorpus(dir, {true, {}, false});
    auto built = build_corpus_indexes(path);
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().text().contains("lexicon")) << built.error().text().toStdString();
    EXPECT_TRUE(indexesIn(path).contains("docs_doc_id_index"));
    EXPECT_EQ(flagOf(path), "FALSE");
}

TEST(CorpusIndexState, ProgressStatusAndStopBetweenSteps)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    QList<int> progress;
    QStringList statuses;
    IndexBuildCallbacks callbacks;
    callbacks.progress_callback = [&](int p) { progress << p; };
    callbacks.status_callback = [&](const QString &s) { statuses << s; };
    ASSERT_TRUE(build_corpus_indexes(path, callbacks).value());
    // The statistics are the last step: progress reaches 100 only after them.
    EXPECT_EQ(progress, QList<int>({8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91, 100}));
    EXPECT_EQ(statuses.first(), "Building index 1/11...");
    EXPECT_EQ(statuses.mid(statuses.size() - 2),
              QStringList({"Building index 11/11...", "Updating the index statistics..."}));

    const QString fresh = makeRawCorpus(dir, {}, "fresh.db");
    bool stop = false;
    callbacks = {};
    // A stop is requested once 25 is reported, after the third statement, and is honoured before
    // the fourth, so exactly the first three indexes exist.
    callbacks.progress_callback = [&](int p) { stop = p == 25; };
    callbacks.stop_requested = [&] { return stop; };
    auto stopped = build_corpus_indexes(fresh, callbacks);
    ASSERT_TRUE(stopped.ok());
    EXPECT_FALSE(*stopped);
    EXPECT_EQ(indexesIn(fresh),
              QStringList({"corpus_id_index", "corpus_type_id_index", "corpus_type_id_id_index"}));
    EXPECT_EQ(flagOf(fresh), "FALSE");
}

TEST(CorpusIndexState, InterruptedStatementCountsAsStop)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    // A progress handler stands in for another thread: while the first index
    // statement runs it requests a stop and interrupts the connection.
    struct Stopper
    {
        std::atomic<bool> stop{false};
        sqlite3 *db = nullptr;
    } stopper;
    IndexBuildCallbacks callbacks;
    callbacks.stop_requested = [&] { return stopper.stop.load(); };
    // connection_changed hands over the build's live connection, or null when it is released, so
    // the handler can interrupt it.
    callbacks.connection_changed = [&](SqliteDb *db) { stopper.db = db ? db->handle() : nullptr; };
    callbacks.status_callback = [&](const QString &status) {
        if (status != "Building index 1/11...")
            return;
        // The handler is installed once the first index statement is announced and is then called
        // every virtual machine step. It returns 0, so SQLite stops only because of the explicit
        // interrupt.
        sqlite3_progress_handler(
            stopper.db, 1,
            [](void *arg) {
                auto *s = static_cast<Stopper *>(arg);
                // exchange makes only the first call set the stop and interrupt.
                if (!s->stop.exchange(true))
                    sqlite3_interrupt(s->db);
                return 0;
            },
            &stopper);
    };
    auto built = build_corpus_indexes(path, callbacks);
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();
    // The interrupted statement counts as a stop: an ok false rather than an error, with no index
    // left behind.
    EXPECT_FALSE(*built);
    EXPECT_TRUE(stopper.stop.load());
    EXPECT_TRUE(indexesIn(path).isEmpty());
    EXPECT_EQ(flagOf(path), "FALSE");
}

// The statistics written without reading the corpus table are those a full
// ANALYZE gives.
TEST(CorpusIndexState, StatisticsMatchAFullAnalyze)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    {
        SqliteDb db = openRw(path);
        // Document 1 copies document 0's rows with ids 3 to 5, so the statistics cover two
        // documents.
        exec(db, "INSERT INTO corpus SELECT id + 3, 1, doc_token_id, doc_lex_token_id, type_id, "
                 "type, type_lc, type_ws, pos, headword FROM corpus");
        exec(db, "INSERT INTO docs VALUES (1, 'b.txt', 2, 2, 3, 5)");
        exec(db, "INSERT INTO lexicon VALUES (0, 'Hello', 'hello', '', '', 2, 2, 2), "
                 "(1, 'world', 'world', '', '', 2, 2, 2)");
    }
    ASSERT_TRUE(build_corpus_indexes(path).value());
    const auto stats = [](SqliteDb &db) {
        QStringList out;
        auto stmt = db.prepare("SELECT idx || ' ' || stat FROM sqlite_stat1 WHERE tbl = 'corpus' "
                               "ORDER BY idx");
        while (stmt->step() == Statement::Step::Row)
            out << stmt->text(0);
        return out;
    };
    SqliteDb db = openRw(path);
    const QStringList written = stats(db);
    // Eight rows are expected for the corpus table, and a full ANALYZE of the same file must leave
    // the same text for each.
    EXPECT_EQ(written.size(), 8);
    exec(db, "ANALYZE");
    EXPECT_EQ(written, stats(db));
}

// Corpus files are data: a trigger in the file does not run when the flag is
// written, and a view in place of a corpus table is refused.
TEST(CorpusIndexState, TriggersDoNotRunAndViewsAreRefused)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    {
        SqliteDb db = openRw(path);
        // The trigger would empty docs on any corpus_info update, including the flag write.
        exec(db, "CREATE TRIGGER wipe AFTER UPDATE ON corpus_info BEGIN DELETE FROM docs; END");
    }
    ASSERT_TRUE(build_corpus_indexes(path).value());
    EXPECT_TRUE(sync_indexed_flag(path));
    {
        SqliteDb db = openRw(path);
        // docs still has its one row, so the trigger did not run.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM docs")->toInt(), 1);
        exec(db, "ALTER TABLE docs RENAME TO docs_data");
        exec(db, "CREATE VIEW docs AS SELECT * FROM docs_data");
    }
    EXPECT_FALSE(inspect_corpus_index_state(path));
    EXPECT_FALSE(sync_indexed_flag(path));
    auto built = build_corpus_indexes(path);
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().text(), "The corpus database is damaged: docs is a view, not a table.");
}

// What is no corpus database gets the database's or the system's own words.
TEST(CorpusIndexState, NoDatabaseGetsItsOwnMessage)
{
    QTemporaryDir dir;
    const QString text = writeTestFile(dir.filePath("notes.db"), QByteArray(4096, 'x'));
    // The text file's error carries SQLite's own message for a file that is not a database.
    auto built = build_corpus_indexes(text);
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().text().contains("file is not a database"))
        << built.error().text().toStdString();
    built = build_corpus_indexes(dir.path());
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().text().contains("is a folder, not a file"))
        << built.error().text().toStdString();

    // The indexer turns the same failure into a warning, the second-to-last signal before
    // finished.
    CorpusIndexer indexer(text);
    const QStringList log = recordRun(indexer);
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.at(log.size() - 2).startsWith("warning Corpus indexing failed.\n\n"));
    EXPECT_TRUE(log.at(log.size() - 2).contains("file is not a database"));
}

// A stop cuts short the first write too: here the flag write over many
// corpus_info rows is interrupted and rolled back.
TEST(CorpusIndexState, StopInterruptsTheFlagWrite)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    {
        SqliteDb db = openRw(path);
        // Every row reads TRUE before the build. The recursive insert adds 20000 copies, giving
        // 20001 rows for the flag write to go through.
        exec(db, "UPDATE corpus_info SET indexed = 'TRUE'");
        exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                 "INSERT INTO corpus_info SELECT c.* FROM corpus_info AS c, n");
    }
    int calls = 0;
    IndexBuildCallbacks callbacks;
    // The first stop check answers false and every later one true, so the stop arrives during the
    // flag write at the start of the build.
    callbacks.stop_requested = [&] { return ++calls > 1; };
    auto built = build_corpus_indexes(path, callbacks);
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();
    EXPECT_FALSE(*built);
    EXPECT_GT(calls, 1);
    SqliteDb db = openRw(path);
    // All 20001 rows still read TRUE: the interrupted write was rolled back and no index was made.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM corpus_info WHERE indexed = 'TRUE'")->toInt(), 20001);
    EXPECT_TRUE(indexesIn(path).isEmpty());
}

TEST(CorpusIndexer, FullRunSignalsInOrder)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    CorpusIndexer indexer(path);
    const QStringList log = recordRun(indexer);
    ASSERT_GE(log.size(), 26);
    // Progress 0 comes before any status, and the first build's progress of 8 follows its status.
    EXPECT_EQ(log.mid(0, 4), QStringList({"progress 0", "status Starting corpus indexing...",
                                          "status Building index 1/11...", "progress 8"}));
    EXPECT_EQ(log.mid(log.size() - 4),
              QStringList({"progress 100", "status Corpus indexing finished.", "result " + path,
                           "finished"}));
    EXPECT_EQ(flagOf(path), "TRUE");
}

TEST(CorpusIndexer, StopBeforeTheFirstStepStillCounts)
{
    QTemporaryDir dir;
    const QStringList tail = {"status Corpus indexing cancelled.", "finished"};
    // On a corpus that was indexed before, the final check finds every index.
    const QString indexed = makeRawCorpus(dir, {}, "indexed.db");
    ASSERT_TRUE(build_corpus_indexes(indexed).value());
    const QString fresh = makeRawCorpus(dir, {}, "fresh.db");
    for (const QString &path : {indexed, fresh}) {
        CorpusIndexer indexer(path);
        // stop() before run() makes the first stop check succeed, so no statement runs.
        indexer.stop();
        const QStringList log = recordRun(indexer);
        // Both logs are identical, result included: a stop is reported as cancelled, not as a
        // warning.
        EXPECT_EQ(log,
                  QStringList({"progress 0", "status Starting corpus indexing...",
                               "status Corpus indexing cancelled.", "result " + path, "finished"}));
    }
    EXPECT_EQ(flagOf(indexed), "TRUE");
    EXPECT_EQ(flagOf(fresh), "FALSE");
    EXPECT_TRUE(indexesIn(fresh).isEmpty());
}

TEST(CorpusIndexer, StopAfterTheThirdStatement)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    CorpusIndexer indexer(path);
    // stop() is called from the progress slot when 25 is reported, after the third statement, so
    // the run ends before the fourth.
    const QStringList log = recordRun(indexer, [&](int p) {
        if (p == 25)
            indexer.stop();
    });
    EXPECT_EQ(log.mid(log.size() - 4),
              QStringList({"progress 25", "status Corpus indexing cancelled.", "result " + path,
                           "finished"}));
    EXPECT_EQ(indexesIn(path).size(), 3);
    EXPECT_EQ(flagOf(path), "FALSE");
}

TEST(CorpusIndexer, WarningsForFailureAndNothingToBuild)
{
    QTemporaryDir dir;
    // With no lexicon table a statement fails, and the indexer reports the error text as a
    // warning.
    const QString broken = makeRawCorpus(dir, {true, {}, false}, "broken.db");
    CorpusIndexer failing(broken);
    QStringList log = recordRun(failing);
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log.at(log.size() - 2).startsWith("warning Corpus indexing failed.\n\n"));
    EXPECT_TRUE(log.at(log.size() - 2).contains("lexicon"));
    EXPECT_EQ(log.last(), "finished");
    // A failed run emits no result signal at all.
    EXPECT_FALSE(log.join('|').contains("result "));

    // What was not built is said in words: a file that is gone, a corpus of
    // a kind without indexes.
    const QString missing = dir.filePath("missing.db");
    const QString notes = makeRawCorpus(dir, {}, "notes.db");
    {
        SqliteDb db = openRw(notes);
        exec(db, "UPDATE corpus_info SET format = 'notes'");
    }
    const struct
    {
        QString path;
        QString why;
    } shortfalls[] = {
        {missing, "The corpus file is no longer there: " + missing},
        {notes, "This corpus has nothing to index: it is not a corpus built from texts or word "
                "lists whose indexes Lexmera knows."},
    };
    for (const auto &c : shortfalls) {
        CorpusIndexer nothing(c.path);
        log = recordRun(nothing);
        // After progress 0 and the start status, only the warning, the result and finished follow,
        // so these runs emit a result although nothing was built.
        EXPECT_EQ(log.mid(2),
                  QStringList({"warning Corpus indexes could not be fully created.\n\n" + c.why,
                               "result " + c.path, "finished"}));
    }
}

TEST(CorpusIndexer, RunsInItsOwnThread)
{
    QTemporaryDir dir;
    const QString path = makeRawCorpus(dir);
    QThread thread;
    // Allocated on the heap because deleteLater removes it once the thread finishes.
    auto *indexer = new CorpusIndexer(path);
    indexer->moveToThread(&thread);
    QString result;
    int lastProgress = -1;
    // run starts when the thread does. The indexer's finished quits the thread, and the thread's
    // finished both deletes the indexer and ends the local event loop.
    QObject::connect(&thread, &QThread::started, indexer, &CorpusIndexer::run);
    QObject::connect(indexer, &CorpusIndexer::signalFinished, &thread, &QThread::quit);
    QObject::connect(&thread, &QThread::finished, indexer, &QObject::deleteLater);
    // With qApp as context, these lambdas are queued to the main thread and run inside loop.exec()
    // or the later processEvents().
    QObject::connect(indexer, &CorpusIndexer::signalResult, qApp,
                     [&](const QString &p) { result = p; });
    QObject::connect(indexer, &CorpusIndexer::signalProgress, qApp,
                     [&](int p) { lastProgress = p; });
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread.start();
    loop.exec();
    // wait() ensures the thread has stopped, and processEvents then delivers any queued calls
    // still pending before the checks.
    thread.wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(result, path);
    EXPECT_EQ(lastProgress, 100);
    EXPECT_EQ(flagOf(path), "TRUE");
}

TEST(CorpusIndexer, CorpusFromTheRawFilesCreator)
{
    QTemporaryDir dir;
    const QString text = writeTestFile(dir.filePath("a.txt"), "Hello, world. The cat sat.");
    // The metadata gives a.txt a "text type" column, which adds the doc_id, filename and text type
    // indexes.
    const QString meta =
        writeTestFile(dir.filePath("meta.tsv"), "filename\ttext type\na.txt\tnews\n");

    CorpusCreatorParams params;
    params.db_name = "made.db";
    params.save_to_path = dir.path();
    params.info = {{"full_name", "made"},
                   {"short_name", "made"},
                   {"encoding", "utf_8_sig"},
                   {"token_definition", "[\\p{L}]+"},
                   {"format", "raw_files"},
                   {"indexer_type", "type"},
                   {"indexer", "simple_word_indexer"},
                   {"supports_full_regex", 0}};
    params.corpus_files = QStringList{text};
    params.metadata_files = QStringList{meta};
    params.tokenizerThreads = 1;
    auto built = buildRawFilesCorpus(params, {});
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();
    const QString path = built->database_path;
    // A fresh creator corpus starts with the flag set to FALSE.
    EXPECT_EQ(flagOf(path), "FALSE");

    const QStringList required = get_required_index_names("raw_files", path);
    // The metadata index names follow the 11 fixed ones, with the blank in text type turned into
    // an underscore.
    EXPECT_EQ(required.mid(11), QStringList({"doc_metadata_doc_id_idx", "doc_metadata_filename_idx",
                                             "doc_metadata_text_type_idx"}));
    CorpusIndexer indexer(path);
    const QStringList log = recordRun(indexer);
    EXPECT_EQ(log.mid(log.size() - 3),
              QStringList({"status Corpus indexing finished.", "result " + path, "finished"}));
    // The build statuses count up to the full 14.
    EXPECT_TRUE(log.contains("status Building index 14/14..."));
    EXPECT_EQ(flagOf(path), "TRUE");
    EXPECT_TRUE(sync_indexed_flag(path));
}
