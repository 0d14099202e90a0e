/*
 * Tests the inspection and in-place upgrade of older corpus databases to the 2.0 format. Helpers
 * build legacy raw-files and word-list databases from SQL. The tests then check the upgraded
 * file's positions, corpus_info flags, required indexes and auto_vacuum mode, and compare text
 * dumps of schema and rows between the backup and the source. Each upgrade is expected to write a
 * numbered backup beside the source, report statuses and progress through CorpusUpgradeCallbacks
 * in a fixed order, and leave the source bytes unchanged when it fails or is refused. A worker
 * test checks the same run delivered as Qt signals ending in signalFinished.
 */
#include "corpus/tables/corpus_db_upgrade.h"

#include "../../test_files.h"
#include "../statement_rows.h"
#include "corpus/create/corpus_creator.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tables/corpus_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Runs SQL and reports the statement with SQLite's error text on failure. ASSERT inside a void
// helper returns only from the helper, so the calling test carries on after a failed statement.
void exec(SqliteDb &db, const QString &sql)
{
    Status s = db.exec(sql);
    ASSERT_TRUE(s.ok()) << sql.toStdString() << ": " << s.error().text().toStdString();
}

// Opens or creates a writable database at PATH and hands the connection out by move.
SqliteDb create(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(db.ok());
    return std::move(db).value();
}

// Options for makeLegacyRaw. A default value gives an unversioned corpus_info with no position
// column, no trigger and no damaged row. Tests fill it positionally, so the field order decides
// what each brace list means.
struct LegacyRaw
{
    QString version;            // null: no db_version column
    bool lexColumn = false;     // corpus already has doc_lex_token_id (with wrong values)
    bool failOnVersion = false; // a trigger that undoes the positions when the version is set
    bool wordWithoutId = false; // a damaged word row with a null id: it gets no position
};

// An older raw-files corpus: two documents with blank rows (empty and null
// `type`), a metadata table, and a corpus_info without the newer columns.
QString makeLegacyRaw(const QString &path, const LegacyRaw &options)
{
    SqliteDb db = create(path);
    // %1 takes either the NOT NULL constraint or an empty string; the id column loses the
    // constraint only when a damaged row with a null id is wanted.
    exec(db, QStringLiteral("CREATE TABLE corpus (id INTEGER %1, doc_id INTEGER NOT NULL, "
                            "doc_token_id INTEGER NOT NULL, type_id INTEGER, type TEXT, type_lc "
                            "TEXT, type_ws TEXT, pos TEXT, headword TEXT)")
                 .arg(options.wordWithoutId ? "" : "NOT NULL"));
    // The damaged row goes in first and belongs to document 1 at doc_token_id 4, after that
    // document's other rows.
    if (options.wordWithoutId)
        exec(db, "INSERT INTO corpus VALUES (NULL, 1, 4, 4, 'bird', 'bird', '', '', '')");
    // Document 1's rows are inserted as ids 7, 6, 5, 4, so numbering has to follow doc_token_id
    // rather than insertion order. Blank rows use both '' and NULL for type.
    exec(db, "INSERT INTO corpus VALUES (0, 0, 0, NULL, '', '', '', '', ''),"
             "(1, 0, 1, 0, 'The', 'the', ' ', '', ''), (2, 0, 2, NULL, '', '', ' ', '', ''),"
             "(3, 0, 3, 1, 'cat', 'cat', '.', '', ''), (7, 1, 3, NULL, NULL, NULL, '', '', ''),"
             "(6, 1, 2, 3, 'dog', 'dog', '', '', ''), (5, 1, 1, 2, 'the', 'the', ' ', '', ''),"
             "(4, 1, 0, NULL, '', '', '', '', '')");
    if (options.lexColumn) {
        // Every row gets 99, so the upgrade has to rewrite existing values and not just fill a new
        // column.
        exec(db, "ALTER TABLE corpus ADD COLUMN doc_lex_token_id INTEGER");
        exec(db, "UPDATE corpus SET doc_lex_token_id = 99");
    }
    exec(db, "CREATE TABLE docs (doc_id INTEGER, doc_file_name TEXT, type_count INTEGER, "
             "token_count INTEGER, corpus_id_from INTEGER, corpus_id_to INTEGER)");
    // corpus_id_from and corpus_id_to give each document's id range: 0 to 3 for a.txt and 4 to 7
    // for b.txt.
    exec(db, "INSERT INTO docs VALUES (0, 'a.txt', 2, 2, 0, 3), (1, 'b.txt', 2, 2, 4, 7)");
    exec(db, "CREATE TABLE lexicon (type_id INTEGER, type TEXT, type_lc TEXT, pos TEXT, "
             "headword TEXT, freq INTEGER, range INTEGER, range_lc INTEGER)");
    exec(db, "INSERT INTO lexicon VALUES (0, 'The', 'the', '', '', 1, 1, 2),"
             "(1, 'cat', 'cat', '', '', 1, 1, 1), (2, 'the', 'the', '', '', 1, 1, 2),"
             "(3, 'dog', 'dog', '', '', 1, 1, 1)");
    exec(db, "CREATE TABLE doc_metadata (doc_id INTEGER, filename TEXT, \"text type\" TEXT)");
    exec(db, "INSERT INTO doc_metadata VALUES (0, 'a', 'news'), (1, 'b', 'story')");
    // This index already exists under the same name as the first required raw index, so the
    // upgrade's index statements must cope with one that is already there.
    exec(db, "CREATE INDEX corpus_id_index ON corpus (id)");
    // A null version gives the older corpus_info without db_version or available_in_repo.
    // Otherwise the version is bound as a parameter, and the repository flag is a single blank
    // that the upgrade is expected to turn into FALSE.
    if (options.version.isNull()) {
        exec(db, "CREATE TABLE corpus_info (full_name TEXT, format TEXT, indexer_type TEXT)");
        exec(db, "INSERT INTO corpus_info VALUES ('old', 'raw_files', 'type')");
    } else {
        exec(db, "CREATE TABLE corpus_info (full_name TEXT, format TEXT, db_version TEXT, "
                 "available_in_repo TEXT)");
        auto stmt = db.prepare("INSERT INTO corpus_info VALUES ('old', 'raw_files', ?, ' ')");
        EXPECT_TRUE(stmt->bind(1, options.version).run());
    }
    // The trigger clears every position whenever db_version is updated, so positions survive only
    // if the upgrade keeps stored triggers from firing.
    if (options.failOnVersion)
        exec(db, "CREATE TRIGGER undo AFTER UPDATE OF db_version ON corpus_info BEGIN "
                 "UPDATE corpus SET doc_lex_token_id = NULL; END");
    return path;
}

// An older word-list corpus whose `wordlist` has no `range` column and whose
// `corpus_info` has no `format`.
QString makeLegacyWordList(const QString &path)
{
    SqliteDb db = create(path);
    exec(db, "CREATE TABLE corpus_info (type_count INTEGER NOT NULL, token_count INTEGER NOT "
             "NULL, db_version TEXT)");
    // Version 1.0 is stored in a corpus_info that has no format column, so inspection has to
    // recognise the word-list layout from its tables.
    exec(db, "INSERT INTO corpus_info VALUES (2, 5, '1.0')");
    exec(db, "CREATE TABLE wordlist (type TEXT NOT NULL, freq INTEGER NOT NULL, pos TEXT, "
             "headword TEXT)");
    exec(db, "INSERT INTO wordlist VALUES ('a', 3, 'DT', 'a'), ('b', 2, 'NN', 'b')");
    exec(db, "CREATE TABLE wordlist_info (search_with_case INTEGER NOT NULL)");
    exec(db, "INSERT INTO wordlist_info VALUES (0)");
    return path;
}

// Reads the whole file for byte-for-byte comparison. A file that cannot be opened gives an empty
// array and a failed expectation.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Schema and every row of every table, as text: what a backup must keep
// (the online backup rewrites the header's change counter, so bytes differ).
QStringList dumpOf(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok()) << path.toStdString();
    QStringList out;
    QStringList tables;
    // Ordering by name makes two dumps comparable whatever order the objects were created in;
    // table names are collected for the row pass.
    auto schema = db->prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    while (schema->step() == Statement::Step::Row) {
        out << schema->text(0) + " " + schema->text(1) + ": " + schema->text(2);
        if (schema->text(0) == "table")
            tables << schema->text(1);
    }
    for (const QString &table : tables) {
        // Table names are quoted before going into the SQL, and rows come in rowid order so that
        // equal tables give equal lists.
        auto rows = db->prepare("SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid");
        for (const QStringList &cells : statementRows(*rows))
            out << table + ": " + cells.join('|');
    }
    return out;
}

// doc_lex_token_id by corpus id, null as -1.
QMap<int, int> positions(const QString &path)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    auto stmt = db->prepare("SELECT id, doc_lex_token_id FROM corpus");
    QMap<int, int> out;
    while (stmt->step() == Statement::Step::Row)
        out[stmt->integer(0)] = stmt->isNull(1) ? -1 : stmt->integer(1);
    return out;
}

int pragmaOf(const QString &path, const char *pragma)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    EXPECT_TRUE(db.ok()) << path.toStdString();
    return db->scalar(QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma)))->toInt();
}

// Collects every progress value and status text in call order. The callbacks capture this, so the
// Recorder must outlive the upgrade that uses them.
struct Recorder
{
    QList<int> progress;
    QStringList statuses;
    CorpusUpgradeCallbacks callbacks()
    {
        CorpusUpgradeCallbacks c;
        c.progress = [this](int p) { progress << p; };
        c.status = [this](const QString &s) { statuses << s; };
        return c;
    }
};

} // namespace

TEST(CorpusUpgradeInspection, StoredVersions)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *stored;
        const char *status;
        const char *previous;
        const char *reason;
    };
    // Stored text is trimmed before it is judged, so " 2.0 " reports 2.0, and an empty or blank
    // value counts as unversioned legacy. Any parsed version above 2.0, including 10.0, is newer,
    // which shows the major part is compared as a number.
    const Case cases[] = {
        {"1.9", "legacy", "1.9", "The corpus can be upgraded to the current database format."},
        {"2.0", "compatible", "2.0", "The corpus database is already compatible."},
        {" 2.0 ", "compatible", "2.0", "The corpus database is already compatible."},
        {"2.1", "newer", "2.1", "The corpus was created by a newer Lexmera database format."},
        {"10.0", "newer", "10.0", "The corpus was created by a newer Lexmera database format."},
        {"2", "invalid", "2", "The corpus db_version is malformed: Malformed db version: 2"},
        {"2.x", "invalid", "2.x", nullptr},
        {"", "legacy", "legacy (unversioned)", nullptr},
        {"  ", "legacy", "legacy (unversioned)", nullptr},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Each case gets its own file, and the braces set only LegacyRaw::version.
        const QString path = makeLegacyRaw(dir.filePath(QStringLiteral("v%1.db").arg(n++)),
                                           {QString::fromLatin1(c.stored)});
        const CorpusUpgradeInspection got = inspect_corpus_for_upgrade(path);
        EXPECT_EQ(got.status, c.status);
        // Only a legacy status may be eligible, and only an eligible result names a format, raw
        // for this raw-files layout.
        EXPECT_EQ(got.eligible, got.status == "legacy");
        EXPECT_EQ(got.corpus_format, got.eligible ? "raw" : "");
        EXPECT_EQ(got.previous_version, c.previous);
        if (c.reason) {
            EXPECT_EQ(got.reason, c.reason);
        }
        // For 2.x only the prefix is fixed, because the rest is the version parser's own message.
        if (QByteArray(c.stored) == "2.x") {
            EXPECT_TRUE(got.reason.startsWith("The corpus db_version is malformed: "));
        }
    }

    // Without any db_version column the result is the same as for the empty and blank cases.
    const CorpusUpgradeInspection unversioned =
        inspect_corpus_for_upgrade(makeLegacyRaw(dir.filePath("none.db"), {}));
    EXPECT_EQ(unversioned.status, "legacy");
    EXPECT_EQ(unversioned.previous_version, "legacy (unversioned)");

    // The word-list corpus has db_version 1.0 and no format column, and is still reported as
    // word_list.
    const CorpusUpgradeInspection wordList =
        inspect_corpus_for_upgrade(makeLegacyWordList(dir.filePath("wl.db")));
    EXPECT_EQ(wordList.status, "legacy");
    EXPECT_EQ(wordList.corpus_format, "word_list");
    EXPECT_EQ(wordList.previous_version, "1.0");
}

TEST(CorpusUpgradeInspection, InvalidAndUnrecognizedFiles)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        const char *sql; // nullptr: no database made
        const char *status;
        const char *reason; // nullptr: any non-empty text
    };
    // Each case stops at a different check: no file, no corpus_info, an empty corpus_info, and two
    // table sets that match neither legacy layout. One is a corpus table lacking doc_token_id next
    // to word-list tables; the other is a wordlist without wordlist_info.
    const Case cases[] = {
        {"missing", nullptr, "invalid", "The corpus database does not exist."},
        {"no info", "CREATE TABLE corpus (id)", "invalid", "The corpus_info table is missing."},
        {"empty info", "CREATE TABLE corpus_info (format TEXT)", "invalid",
         "The corpus_info table is empty."},
        {"corpus without doc_token_id beside word-list tables",
         "CREATE TABLE corpus_info (format); INSERT INTO corpus_info VALUES ('x');"
         "CREATE TABLE corpus (id, type, doc_id); CREATE TABLE docs (doc_id);"
         "CREATE TABLE lexicon (type_id); CREATE TABLE wordlist (type);"
         "CREATE TABLE wordlist_info (x)",
         "unrecognized", "The database is not a recognized legacy Lexmera corpus format."},
        {"word list without wordlist_info",
         "CREATE TABLE corpus_info (format); INSERT INTO corpus_info VALUES ('x');"
         "CREATE TABLE wordlist (type)",
         "unrecognized", "The database is not a recognized legacy Lexmera corpus format."},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("f%1.db").arg(n++));
        // With no SQL no file is created, so the missing case also shows whether inspection
        // creates one.
        if (c.sql) {
            SqliteDb db = create(path);
            exec(db, c.sql);
        }
        const CorpusUpgradeInspection got = inspect_corpus_for_upgrade(path);
        EXPECT_EQ(got.status, c.status);
        EXPECT_FALSE(got.eligible);
        EXPECT_TRUE(got.corpus_format.isEmpty());
        EXPECT_EQ(got.reason, c.reason);
    }
    // f0.db is the missing case's path: inspection must not have created the file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f0.db")));

    // 4096 bytes of text are not a SQLite file. Only a non-empty reason is required, since the
    // wording comes from the database layer.
    const QString garbage = writeTestFile(dir.filePath("garbage.db"), QByteArray(4096, 'x'));
    const CorpusUpgradeInspection got = inspect_corpus_for_upgrade(garbage);
    EXPECT_EQ(got.status, "invalid");
    EXPECT_FALSE(got.reason.isEmpty());
}

TEST(CorpusUpgrade, RawFilesCorpusWithBackupBesideIt)
{
    struct Case
    {
        const char *name;
        LegacyRaw options;
        const char *previous;
    };
    // The braces fill version and lexColumn. One corpus has no db_version and no position column;
    // the other is at 1.9 with every position set to 99.
    const Case cases[] = {
        {"unversioned, no position column", {QString(), false}, "legacy (unversioned)"},
        {"1.9 with wrong positions", {QStringLiteral("1.9"), true}, "1.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = makeLegacyRaw(dir.filePath("old.corpus.db"), c.options);
        // Dumped before the upgrade so the backup can be compared with the original content rather
        // than its bytes.
        const QStringList original = dumpOf(path);

        Recorder rec;
        // With a default-constructed inspection the upgrade still runs, and the previous version
        // it reports is read from the file.
        const CorpusUpgradeResult result = upgrade_corpus_database(path, {}, rec.callbacks());
        ASSERT_TRUE(result.success) << result.error.toStdString();
        EXPECT_EQ(result.source_path, path);
        // The backup name puts .pre_v2_backup_1 before the last extension, so old.corpus.db gives
        // old.corpus.pre_v2_backup_1.db.
        EXPECT_EQ(result.backup_path, dir.filePath("old.corpus.pre_v2_backup_1.db"));
        EXPECT_EQ(result.previous_version, c.previous);
        EXPECT_EQ(result.new_version, "2.0");
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(dumpOf(result.backup_path), original);
        // The backup is written under a .tmp name first, and none may remain after success.
        EXPECT_FALSE(QFileInfo::exists(result.backup_path + ".tmp"));

        // Non-blank rows numbered per document in doc_token_id order.
        const QMap<int, int> expected = {{0, -1}, {1, 0}, {2, -1}, {3, 1},
                                         {4, -1}, {5, 0}, {6, 1},  {7, -1}};
        // In document 0, The gets 0 and cat gets 1, while the '' rows get -1. Document 1 was
        // inserted as ids 7 to 4 but is numbered by doc_token_id, so "the" at 1 gets 0 and dog at
        // 2 gets 1, and the NULL type at 3 gets -1.
        EXPECT_EQ(positions(path), expected);

        auto info = readCorpusInfo(path);
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info->text("db_version"), "2.0");
        EXPECT_EQ(info->text("indexed"), "TRUE");
        EXPECT_EQ(info->text("available_in_repo"), "FALSE");
        // Eleven fixed raw indexes plus one for each doc_metadata column (doc_id, filename and
        // "text type") make 14. The blank in the column name becomes an underscore in the index
        // name.
        const QStringList required = get_required_index_names("raw_files", path);
        EXPECT_EQ(required.size(), 14);
        EXPECT_TRUE(required.contains("doc_metadata_text_type_idx"));
        // The index state is true here, so every required index exists after the upgrade.
        EXPECT_TRUE(inspect_corpus_index_state(path));
        EXPECT_EQ(inspect_corpus_for_upgrade(path).status, "compatible");

        // The status texts are compared as a whole list, so adding, dropping or reordering a step
        // breaks this check.
        EXPECT_EQ(rec.statuses,
                  QStringList(
                      {"Checking that the corpus database is writable and unlocked...",
                       "Backing up old.corpus.db...", "Upgrading the corpus database...",
                       "Generating lexical token positions...", "Building corpus indexes...",
                       "Validating the upgraded corpus database...",
                       "Compacting the corpus database...", "Corpus database upgrade completed."}));
        // Progress reaches 30, 90 and 100 at fixed points, with -1 reported twice in between.
        EXPECT_EQ(rec.progress, QList<int>({30, -1, 90, -1, 100}));
        // Rewritten into the mode of new corpora; the backup keeps the old one.
        EXPECT_TRUE(result.warning.isEmpty()) << result.warning.toStdString();
        // The rewritten source uses auto_vacuum 2 (incremental) while the backup keeps 0, so
        // compaction rewrites the source and not the backup.
        EXPECT_EQ(pragmaOf(path, "auto_vacuum"), 2);
        EXPECT_EQ(pragmaOf(result.backup_path, "auto_vacuum"), 0);
    }
}

TEST(CorpusUpgrade, WordListCorpusGetsItsIndexes)
{
    QTemporaryDir dir;
    // A file name with no extension, to check how the backup name is formed.
    const QString path = makeLegacyWordList(dir.filePath("words"));
    const CorpusUpgradeResult result = upgrade_corpus_database(path);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    // A name without extension gets a backup without one.
    EXPECT_EQ(result.backup_path, dir.filePath("words.pre_v2_backup_1"));
    EXPECT_TRUE(QFileInfo::exists(result.backup_path));
    EXPECT_EQ(result.previous_version, "1.0");
    // The word list was made without a range column, so only four of the five word-list indexes
    // are required.
    const QStringList required = get_required_index_names("word_list", path);
    EXPECT_EQ(required, QStringList({"wordlist_type_idx", "wordlist_pos_idx",
                                     "wordlist_headword_idx", "wordlist_freq_idx"}));
    EXPECT_EQ(pragmaOf(path, "auto_vacuum"), 2);
    auto info = readCorpusInfo(path);
    EXPECT_EQ(info->text("format"), "word_list");
    // info was read before this call, so its TRUE shows the flag was already set by the upgrade
    // and not by this sync.
    EXPECT_TRUE(sync_indexed_flag(path));
    EXPECT_EQ(info->text("db_version"), "2.0");
    EXPECT_EQ(info->text("indexed"), "TRUE");
    EXPECT_EQ(info->text("available_in_repo"), "FALSE");
}

TEST(CorpusUpgrade, BackupTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    const QString path = makeLegacyRaw(dir.filePath("c.db"), {});
    // Backup 1 exists and so does backup 2's temporary name, so numbers 1 and 2 are both skipped
    // and 3 is used. The stray files must keep their contents.
    for (const char *taken : {"c.pre_v2_backup_1.db", "c.pre_v2_backup_2.db.tmp"})
        writeTestFile(dir.filePath(taken), "left over");
    const CorpusUpgradeResult result = upgrade_corpus_database(path);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_EQ(result.backup_path, dir.filePath("c.pre_v2_backup_3.db"));
    EXPECT_EQ(bytesOf(dir.filePath("c.pre_v2_backup_1.db")), "left over");
    EXPECT_EQ(bytesOf(dir.filePath("c.pre_v2_backup_2.db.tmp")), "left over");
}

TEST(CorpusUpgrade, FailureHalfWayLeavesTheOriginalUntouched)
{
    QTemporaryDir dir;
    // A word row without an id gets no position, so the validation after the
    // indexes fails inside the transaction.
    const QString path =
        makeLegacyRaw(dir.filePath("c.db"), {QStringLiteral("1.9"), false, false, true});
    // Taken before the upgrade so that any lasting write to the source shows in the byte
    // comparison.
    const QByteArray original = bytesOf(path);
    Recorder rec;
    const CorpusUpgradeResult result = upgrade_corpus_database(path, {}, rec.callbacks());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, "One or more lexical tokens have no lexical position.");
    EXPECT_TRUE(result.new_version.isEmpty());
    EXPECT_EQ(result.previous_version, "1.9");
    EXPECT_EQ(result.backup_path, dir.filePath("c.pre_v2_backup_1.db"));
    // The backup is still written before the failure, and its content equals the untouched source.
    EXPECT_EQ(dumpOf(result.backup_path), dumpOf(path));
    EXPECT_EQ(bytesOf(path), original);
    // No rollback journal may be left beside the source.
    EXPECT_FALSE(QFileInfo::exists(path + "-journal"));
    EXPECT_TRUE(rec.statuses.contains("Validating the upgraded corpus database..."));
    // After the failed run the file is still legacy, so it can be upgraded again.
    EXPECT_EQ(inspect_corpus_for_upgrade(path).status, "legacy");
}

// Another program makes a file under the backup's ".tmp" name while an
// upgrade runs that then fails: its file is never written over or removed.
// While the backup is written, the name is the upgrade's own.
TEST(CorpusUpgrade, AnotherProgramsFileUnderTheTemporaryNameStays)
{
    const struct
    {
        const char *status; // when the other program tries
        bool nameFree;
    } cases[] = {{"Backing up c.db...", false}, {"Upgrading the corpus database...", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        QTemporaryDir dir;
        const QString path =
            makeLegacyRaw(dir.filePath("c.db"), {QStringLiteral("1.9"), false, false, true});
        const QString tmp = dir.filePath("c.pre_v2_backup_1.db.tmp");
        bool made = false;
        CorpusUpgradeCallbacks callbacks;
        // The status callback runs inside the upgrade, so the file is created between two of its
        // steps. NewOnly makes the open fail if the name already exists.
        callbacks.status = [&](const QString &status) {
            QFile other(tmp);
            if (status == c.status && other.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                made = other.write("another program's") > 0;
        };
        const CorpusUpgradeResult result = upgrade_corpus_database(path, {}, callbacks);
        EXPECT_EQ(result.error, "One or more lexical tokens have no lexical position.");
        EXPECT_EQ(result.backup_path, dir.filePath("c.pre_v2_backup_1.db"));
        // made records whether the other program's file was created at all.
        EXPECT_EQ(made, c.nameFree);
        if (made) {
            EXPECT_EQ(bytesOf(tmp), "another program's");
        }
    }
}

// A trigger stored in the corpus never runs during the upgrade: this one
// would wipe the positions when the version is written.
TEST(CorpusUpgrade, TriggersInTheFileDoNotRun)
{
    QTemporaryDir dir;
    // The braces set version 1.9 and failOnVersion, adding the trigger that nulls every
    // doc_lex_token_id when db_version is updated.
    const QString path = makeLegacyRaw(dir.filePath("c.db"), {QStringLiteral("1.9"), false, true});
    const CorpusUpgradeResult result = upgrade_corpus_database(path);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    auto db = SqliteDb::open(path);
    // The legacy corpus has four non-blank rows, so four positions mean the trigger did not clear
    // them.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM corpus WHERE doc_lex_token_id IS NOT NULL")->toInt(),
              4);
}

// A view standing in for a corpus table, or a folder, is no corpus to upgrade.
TEST(CorpusUpgrade, ViewsAndFoldersAreRefused)
{
    QTemporaryDir dir;
    const QString path = makeLegacyRaw(dir.filePath("c.db"), {QStringLiteral("1.9")});
    {
        auto db = SqliteDb::open(path);
        // lexicon is renamed, and a view with the old name selects from it, so looking the name up
        // alone would still find it.
        exec(*db, "ALTER TABLE lexicon RENAME TO lexicon_data");
        exec(*db, "CREATE VIEW lexicon AS SELECT * FROM lexicon_data");
    }
    const CorpusUpgradeInspection view = inspect_corpus_for_upgrade(path);
    EXPECT_EQ(view.status, "invalid");
    EXPECT_EQ(view.reason, "The corpus database is damaged: lexicon is a view, not a table.");
    // The temporary directory itself is passed as the database path.
    const CorpusUpgradeInspection folder = inspect_corpus_for_upgrade(dir.path());
    EXPECT_EQ(folder.status, "invalid");
    EXPECT_EQ(folder.reason, "The corpus database path is a folder, not a file.");
}

TEST(CorpusUpgrade, RefusedBeforeAnyFileIsWritten)
{
    QTemporaryDir dir;
    const QString path = makeLegacyRaw(dir.filePath("c.db"), {QStringLiteral("1.9")});
    const QByteArray original = bytesOf(path);

    // Not eligible: the inspection's reason, nothing touched.
    CorpusUpgradeInspection compatible;
    // A hand-made inspection with status compatible. The upgrade uses the one it is given,
    // reporting its reason and its 2.0 rather than the file's 1.9.
    compatible.status = "compatible";
    compatible.previous_version = "2.0";
    compatible.reason = "The corpus database is already compatible.";
    CorpusUpgradeResult result = upgrade_corpus_database(path, compatible);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, compatible.reason);
    EXPECT_EQ(result.previous_version, "2.0");
    EXPECT_TRUE(result.backup_path.isEmpty());

    // Locked by another connection: SQLite's text after the short wait.
    auto holder = SqliteDb::open(path);
    // BEGIN EXCLUSIVE on another connection keeps the upgrade from reading the file. The
    // transaction ends right after the call so later checks can open it.
    exec(*holder, "BEGIN EXCLUSIVE");
    result = upgrade_corpus_database(path);
    exec(*holder, "ROLLBACK");
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.error.contains("locked")) << result.error.toStdString();
    EXPECT_TRUE(result.backup_path.isEmpty());

    // Only c.db remains in the folder, so neither refusal left a backup or temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"c.db"}));
    EXPECT_EQ(bytesOf(path), original);
}

TEST(CorpusUpgradeWorker, ReportsSuccessOrFailureThenFinished)
{
    QTemporaryDir dir;
    const QString good = makeLegacyRaw(dir.filePath("good.db"), {});
    const QString bad = dir.filePath("missing.db");
    for (const QString &path : {good, bad}) {
        // The worker takes the inspection up front. For the missing file the inspection is
        // invalid, and the worker reports failure without any progress.
        CorpusUpgradeWorker worker(path, inspect_corpus_for_upgrade(path));
        QStringList log;
        CorpusUpgradeResult got;
        QObject::connect(&worker, &CorpusUpgradeWorker::signalSuccess,
                         [&](const CorpusUpgradeResult &r) {
                             log << "success";
                             got = r;
                         });
        QObject::connect(&worker, &CorpusUpgradeWorker::signalFailure,
                         [&](const CorpusUpgradeResult &r) {
                             log << "failure";
                             got = r;
                         });
        QObject::connect(&worker, &CorpusUpgradeWorker::signalProgress,
                         [&](int p) { log << QString::number(p); });
        QObject::connect(&worker, &CorpusUpgradeWorker::signalFinished, [&] { log << "finished"; });
        // The log is read right after start() returns, so by then every signal must already have
        // been emitted.
        worker.start();
        if (path == good) {
            // Progress comes in the same order as the direct upgrade's callbacks, followed by
            // success and then finished.
            EXPECT_EQ(log, QStringList({"30", "-1", "90", "-1", "100", "success", "finished"}));
            EXPECT_TRUE(got.success);
        } else {
            EXPECT_EQ(log, QStringList({"failure", "finished"}));
            EXPECT_EQ(got.error, "The corpus database does not exist.");
        }
    }
}

TEST(CorpusUpgrade, PositionsMatchTheCreatorsOwn)
{
    QTemporaryDir dir;
    QStringList files;
    // The third text is empty, giving a document with no words at all.
    const char *texts[] = {"Hello, world. The cat sat.", "  Leading blanks: one two  three!", ""};
    for (int i = 0; i < 3; ++i)
        files << writeTestFile(dir.filePath(QStringLiteral("t%1.txt").arg(i)), texts[i]);
    CorpusCreatorParams params;
    params.db_name = "made.db";
    params.save_to_path = dir.path();
    params.info = {{"full_name", "made"},
                   {"format", "raw_files"},
                   {"indexer_type", "type"},
                   {"indexer", "simple_word_indexer"},
                   {"token_definition", "[\\p{L}]+"},
                   {"supports_full_regex", 0}};
    params.corpus_files = files;
    params.tokenizerThreads = 1;
    // The creator writes its own positions, and these become the reference for the upgrade.
    auto built = buildRawFilesCorpus(params, {});
    ASSERT_TRUE(built.ok()) << built.error().text().toStdString();
    const QString path = built->database_path;
    const QMap<int, int> made = positions(path);
    // More than 10 rows, so the comparison covers several documents and blank rows.
    ASSERT_GT(made.size(), 10);
    {
        // Back to an older layout: no position column, an older version.
        auto db = SqliteDb::open(path);
        // Dropping the column returns the corpus to the older layout, so the upgrade must
        // recompute the same numbers the creator wrote.
        exec(*db, "ALTER TABLE corpus DROP COLUMN doc_lex_token_id");
        exec(*db, "UPDATE corpus_info SET db_version = '1.9'");
    }
    const CorpusUpgradeResult result = upgrade_corpus_database(path);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_EQ(positions(path), made);
    // The upgraded creator corpus also counts as fully indexed afterwards.
    EXPECT_TRUE(sync_indexed_flag(path));
}
