// The library page and its row controls: the corpus details dialog (a built
// corpus, a dropped index, an empty corpus_info, a non-database), the index
// control (a run, and a control destroyed while its run waits), the progress
// ring, file imports with their report (and the locks of the program's own
// connections to an imported file kept), and the library archive actions
// with their questions.
#include "manager/ui/widget_library_manager.h"

#include "../../app/older_corpus.h"
#include "../../corpus/killed_writer.h"
#include "../../corpus/zip_entries.h"
#include "../../test_files.h"
#include "../../tools/kwic/ui/corpus_lock_holder.h"
#include "../full_disk.h"
#include "../library_test_corpus.h"
#include "manager/library_archive.h"
#include "manager/ui/circle_progress_widget.h"
#include "manager/ui/thread_keeper.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_viewer.h"
#include "manager/ui/widget_indexer.h"
#include "user_answers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Tests WidgetCorpusViewer, WidgetIndexer, CircleProgressWidget and WidgetLibraryManager on
// corpora built by buildLibraryTestCorpus in temporary folders. UserAnswers gives queued answers
// such as "Yes" to the message boxes and records each box's text in seen, so import and archive
// results are checked as whole strings, often split into lines. The LibraryPageTest fixture sets
// up a corpus page with a per-user root inside its temporary folder and defers the first tree
// fill, so each test decides when the tree is built. Imports go through import_files and
// import_library; the checks then look at the user library folder, the tree rows, the report and
// SQLite's integrity check.
QStringList column(QTableWidget *table, int col)
{
    // Every cell of the column must hold an item, since its text is read without a null check.
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, col)->text();
    return out;
}

// The expectations pin the rule: underscores separate words, each word gets one capital and
// lowercase after it, and a letter after a digit starts a word, so "ABC2def" becomes "Abc2Def".
TEST(CorpusViewerTest, TitlesFollowTheWordRule)
{
    EXPECT_EQ(WidgetCorpusViewer::format_title("supports_full_regex"), "Supports Full Regex");
    EXPECT_EQ(WidgetCorpusViewer::format_title("db_version"), "Db Version");
    EXPECT_EQ(WidgetCorpusViewer::format_title("ABC2def"), "Abc2Def");
}

TEST(CorpusViewerTest, DetailsOfABuiltCorpusOfADroppedIndexAndOfOtherFiles)
{
    QTemporaryDir dir;
    // Built with the flag true, so the Indexed row reads TRUE.
    const QString corpus = buildLibraryTestCorpus(dir.filePath("c.db"), true);
    {
        WidgetCorpusViewer viewer(corpus);
        ASSERT_TRUE(viewer.add_corpus_info());
        const QStringList categories = column(viewer.table(), 0);
        ASSERT_GE(categories.size(), 6);
        // The first six categories come in a fixed order, which puts Indexed at row 5 for the
        // value checks below.
        EXPECT_EQ(categories.mid(0, 6), QStringList({"Full Name", "Short Name", "File Count",
                                                     "Token Count", "Type Count", "Indexed"}));
        EXPECT_EQ(column(viewer.table(), 1).value(5), "TRUE");
        EXPECT_EQ(viewer.nameLine()->text(), "c.db");
    }
    {
        auto db = SqliteDb::open(corpus);
        ASSERT_TRUE(db);
        // Dropping one required index makes the corpus count as not indexed, and the viewer must
        // see that instead of the stored flag.
        ASSERT_TRUE(db->exec("DROP INDEX " + RAW_REQUIRED_INDEX_NAMES.first()));
    }
    {
        WidgetCorpusViewer viewer(corpus);
        ASSERT_TRUE(viewer.add_corpus_info());
        EXPECT_EQ(column(viewer.table(), 1).value(5), "FALSE") << "the flag is brought up to date";
    }
    {
        auto db = SqliteDb::open(corpus);
        // With corpus_info emptied, the viewer still lists its categories but with no values.
        ASSERT_TRUE(db && db->exec("DELETE FROM corpus_info"));
    }
    {
        WidgetCorpusViewer viewer(corpus);
        ASSERT_TRUE(viewer.add_corpus_info());
        EXPECT_EQ(column(viewer.table(), 0).value(0), "Full Name");
        EXPECT_EQ(column(viewer.table(), 1).join(""), "") << "columns with empty descriptions";
    }
    // 4096 bytes that are no SQLite file: the viewer must fail with one warning box and an empty
    // table.
    const QString junk = writeTestFile(dir.filePath("junk.db"), QByteArray(4096, 'j'));
    WidgetCorpusViewer viewer(junk);
    UserAnswers answers;
    EXPECT_FALSE(viewer.add_corpus_info());
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_TRUE(answers.seen[0].startsWith("Warning: The corpus database 'info' table is not "
                                           "complete.\nMake sure the database has the "
                                           "correct format. See the error below:\n\n"));
    EXPECT_TRUE(answers.seen[0].contains("not a database"));
    EXPECT_EQ(viewer.table()->rowCount(), 0);
}

TEST(IndexControlTest, RunIndexesTheCorpusAndADestroyedControlLeavesItsThreadToTheKeeper)
{
    QTemporaryDir dir;
    // Built with the flag false so the run has indexing to do.
    const QString corpus = buildLibraryTestCorpus(dir.filePath("c.db"), false);
    {
        WidgetIndexer control;
        control.set_corpus_path(corpus);
        QSignalSpy finished(&control, &WidgetIndexer::signalFinished);
        QSignalSpy status(&control, &WidgetIndexer::signalStatus);
        QTest::mouseClick(control.startButton(), Qt::LeftButton);
        EXPECT_TRUE(control.ring()->isVisibleTo(&control));
        QTest::mouseClick(control.startButton(), Qt::LeftButton); // ignored while running
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 30000));
        EXPECT_EQ(status.value(0).value(0).toString(), "Starting corpus indexing...");
        // The finished run has left the corpus indexed.
        EXPECT_TRUE(inspect_corpus_index_state(corpus));
        EXPECT_FALSE(control.ring()->isVisibleTo(&control));
    }

    const QString second = buildLibraryTestCorpus(dir.filePath("d.db"), false);
    // A second connection in an exclusive transaction keeps the indexer below waiting on the lock.
    auto lock = SqliteDb::open(second);
    ASSERT_TRUE(lock && lock->exec("BEGIN EXCLUSIVE"));
    {
        auto control = std::make_unique<WidgetIndexer>();
        control->set_corpus_path(second);
        control->start_indexing();
        // The control is destroyed while its thread is still blocked, so the thread goes to
        // ThreadKeeper.
        ASSERT_TRUE(control->isRunning());
    } // destroyed while the indexer waits for the lock
    // Ending the transaction lets the kept thread finish, and the keeper's count then returns to
    // zero.
    lock->exec("ROLLBACK");
    lock->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadKeeper::instance().kept() == 0; }, 15000));
}

TEST(IndexControlTest, RingClampsAndDrawsClockwiseFromTwelve)
{
    CircleProgressWidget ring;
    // Values are clamped to the range 0 to 100: -5 gives 0 and 250 gives 100.
    ring.update_progress(-5);
    EXPECT_EQ(ring.progress(), 0);
    ring.update_progress(250);
    EXPECT_EQ(ring.progress(), 100);
    // In Qt's sixteenths of a degree a negative span runs clockwise: 33 percent of 5760 is 1900.8,
    // giving -1900.
    EXPECT_EQ(CircleProgressWidget::spanAngle(33), -1900);
    EXPECT_EQ(ring.size(), QSize(24, 24));
}

class LibraryPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The page is set up as the corpus page; the fixture's folder holds its per-user data.
        page.set_role("corpus");
        page.set_per_user_root(dir.filePath("data"));
        page.set_valid_types({"*.db"});
        // The first map gives each button's object name and label, the second the show-online
        // checkbox's.
        page.set_widget_names({{"btn_add_db", "Import Corpora File(s) (.db)"},
                               {"btn_add_db_dir", "Import Corpora Folder (.db)"},
                               {"btn_import_library", "Import Library"},
                               {"btn_export_library", "Export Library"}},
                              {{"checkbox_show_online", "Show online corpora"}});
        // Deferring the first fill leaves the tree empty until ensure_tree_loaded or another
        // request fills it.
        page.set_defer_initial_tree_load(true);
        page.initUI();
    }

    // The path of a file in the page's user library.
    QString user(const QString &rel) { return page.tree_widget->path_to_user_library + "/" + rel; }

    QTemporaryDir dir;
    WidgetLibraryManager page;
};

TEST_F(LibraryPageTest, DeferredFillingWaitsForTheFirstRequest)
{
    writeTestFile(user("a.db"), "a");
    // The file is there but the deferred tree is still empty.
    EXPECT_EQ(page.tree_widget->topLevelItemCount(), 0);
    page.ensure_tree_loaded();
    EXPECT_EQ(page.tree_widget->topLevelItemCount(), 1);
    writeTestFile(user("b.db"), "b");
    page.ensure_tree_loaded();
    // A second call does not refill, so a file added after the first fill has no row.
    EXPECT_EQ(page.tree_widget->rowForTreePath("user/b.db"), nullptr) << "filled once only";
}

TEST_F(LibraryPageTest, ImportReportsVanishedFilesAndSkipsACorpusInUse)
{
    const QString a = buildLibraryTestCorpus(dir.filePath("in/a.db"), false);
    const QString b = buildLibraryTestCorpus(dir.filePath("in/b.db"), false);
    // This path is never created, so its import fails.
    const QString gone = dir.filePath("in/gone.db");
    {
        UserAnswers answers;
        page.import_files({a, gone, b});
        ASSERT_EQ(answers.seen.size(), 1);
        // Imported files are listed first, then the failures, with blank lines between the two
        // parts.
        EXPECT_EQ(answers.seen[0].toStdString(),
                  QStringLiteral("Warning: Import results\nThe following files were imported:\n"
                                 "%1\n%2\n\n\nThe following file could not be imported:\n%3")
                      .arg(a, b, gone)
                      .toStdString());
    }
    ASSERT_NE(page.tree_widget->rowForTreePath("user/a.db"), nullptr)
        << "rebuilt after the message";
    const QByteArray imported = readTestFile(user("a.db"));

    // a.db becomes the target corpus: a second import must not replace it.
    QSignalSpy warnings(&page, &WidgetLibraryManager::signalWarning);
    // Giving a.db the target role makes it in use; the source a.db is then swapped for a copy of
    // b.db so a replacement would be visible.
    page.tree_widget->set_selected_role_with_path("user", "a.db", "Tar");
    ASSERT_TRUE(QFile::remove(a) && QFile::copy(dir.filePath("in/b.db"), a));
    UserAnswers answers;
    page.import_files({a});
    EXPECT_TRUE(answers.seen.value(0).startsWith(
        "Warning: Import results\nThe following file could not be imported:\n" + a + ": "))
        << answers.seen.value(0).toStdString();
    EXPECT_EQ(warnings.size(), 1);
    // The refused import also raised one signalWarning, and the library copy keeps the bytes from
    // the first import.
    EXPECT_EQ(readTestFile(user("a.db")), imported);
}

// The corpus that an import replaces goes with its side files: a journal left
// beside it by a killed writer is not played into the new file.
TEST_F(LibraryPageTest, AnImportedCorpusReplacesTheOldOneWithItsJournal)
{
    const QString old = buildLibraryTestCorpus(user("a.db"), false);
    // The old corpus is left with a journal as a killed writer would leave it.
    leaveHotJournal(old);
    const QString newer = buildLibraryTestCorpus(dir.filePath("in/a.db"), false);
    // The new corpus gets its own full name so the one found afterwards shows which file won.
    execSql(newer, "UPDATE corpus_info SET full_name = 'newer'");
    UserAnswers answers;
    page.import_files({newer});
    EXPECT_EQ(answers.seen, QStringList({"Import results: All files imported."}));
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(old + suffix)) << suffix;
    // No side file of the old corpus remains and the result passes the integrity check with the
    // new name.
    EXPECT_EQ(integrityCheck(old), QStringList({"ok"}));
    auto db = SqliteDb::open(old, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db->scalar("SELECT full_name FROM corpus_info")->toString(), "newer");
}

// The check and the copy run beside the interface thread: here the file stays
// locked by another connection until the interface thread lets it go, which
// it can only do while the import is still on.
TEST_F(LibraryPageTest, TheInterfaceRunsWhileAFileIsCheckedAndCopied)
{
    const QString corpus = buildLibraryTestCorpus(dir.filePath("in/c.db"), false);
    auto holder = SqliteDb::open(corpus, SqliteDb::Mode::ReadWrite);
    // The exclusive transaction keeps the file locked against the import's check and copy.
    ASSERT_TRUE(holder && holder->exec("BEGIN EXCLUSIVE"));
    bool released = false;
    // The timer can only fire on the interface thread, so released ends up true only if that
    // thread kept running events during import_files.
    QTimer::singleShot(200, [&] {
        released = bool(holder->exec("COMMIT"));
        holder->close();
    });
    UserAnswers answers;
    page.import_files({corpus});
    EXPECT_TRUE(released);
    EXPECT_EQ(answers.seen.value(0).toStdString(), "Import results: All files imported.");
    EXPECT_EQ(readTestFile(user("c.db")), readTestFile(corpus));
}

// A corpus that a connection of the program is reading is imported without
// dropping that connection's lock, so another program still cannot write it
// meanwhile.
TEST_F(LibraryPageTest, AnImportKeepsTheLockOfAConnectionReadingTheFile)
{
    const QString corpus = buildLibraryTestCorpus(dir.filePath("in/c.db"), false);
    auto reader = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    // The read transaction with a query keeps a read lock that the import has to leave in place.
    ASSERT_TRUE(reader && reader->exec("BEGIN") &&
                reader->scalar("SELECT count(*) FROM corpus_info"));
    UserAnswers answers;
    page.import_files({corpus});
    EXPECT_EQ(answers.seen.value(0).toStdString(), "Import results: All files imported.");

    CorpusLockHolder writer(corpus);
    // The writer, standing in for another program, cannot get its lock because the reader's lock
    // is still held.
    const ::testing::AssertionResult locked = writer.start();
    EXPECT_FALSE(locked) << "another program took the write lock while this one reads";
    EXPECT_THAT(locked.message(), ::testing::HasSubstr("database is locked"));
    // The reader's connection is still usable after the import.
    EXPECT_TRUE(reader->exec("COMMIT"));
}

// Each file is checked before it is copied: what is no sound corpus is
// listed with its reason and never reaches the library; an older corpus,
// which the upgrade takes when it gets a role, and a sound one are imported.
TEST_F(LibraryPageTest, ImportRefusesFilesThatAreNoSoundCorpus)
{
    // Nineteen bytes of text, far too short to be a database.
    const QString text = writeTestFile(dir.filePath("in/x.db"), "just nineteen bytes");
    ASSERT_EQ(QFileInfo(text).size(), 19);
    const QString sound = buildLibraryTestCorpus(dir.filePath("in/sound.db"), false);
    // Cut short, and whole with its last page overwritten: corpus_info
    // still reads there, only the integrity check finds the damage.
    const QString truncated = dir.filePath("in/truncated.db");
    const QString overwritten = dir.filePath("in/overwritten.db");
    {
        QFile whole(buildLibraryTestCorpus(dir.filePath("big/c.db"), false));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        // The truncated copy keeps the first 60 percent of the bytes.
        writeTestFile(truncated, bytes.left(bytes.size() * 6 / 10));
        // The overwritten copy keeps the full size with its last 4096 bytes replaced.
        writeTestFile(overwritten, bytes.left(bytes.size() - 4096) + QByteArray(4096, '\x55'));
    }
    const QString plain = dir.filePath("in/plain.db");
    {
        // A valid SQLite file that has no corpus_info table.
        auto db = SqliteDb::open(plain, SqliteDb::Mode::ReadWriteCreate);
        ASSERT_TRUE(db && db->exec("CREATE TABLE notes (t TEXT); INSERT INTO notes VALUES ('x')"));
    }
    const QString newer = buildLibraryTestCorpus(dir.filePath("in/newer.db"), false);
    // A db_version that no supported version matches.
    execSql(newer, "UPDATE corpus_info SET db_version = '9.0'");
    const QString older =
        makeOlderCorpus(buildLibraryTestCorpus(dir.filePath("in/older.db"), false));

    QSignalSpy warnings(&page, &WidgetLibraryManager::signalWarning);
    UserAnswers answers;
    page.import_files({text, sound, truncated, plain, newer, older, overwritten});
    ASSERT_EQ(answers.seen.size(), 1);
    const QStringList lines = answers.seen[0].split('\n');
    // Twelve lines: the header, the imported heading, two files, two blanks, the refused heading
    // and five refusals.
    ASSERT_EQ(lines.size(), 12) << answers.seen[0].toStdString();
    EXPECT_EQ(lines.mid(0, 7),
              QStringList({"Warning: Import results", "The following files were imported:", sound,
                           older, "", "", "The following files could not be imported:"}));
    // Refusals follow the order the files were given in, each with a reason in words and the
    // underlying error in brackets.
    EXPECT_EQ(lines[7], text + ": The file is not a corpus database. (file is not a database)");
    const QString damaged =
        ": The corpus database is damaged. Restore the corpus from a copy or build it again.";
    EXPECT_EQ(lines[8], truncated + damaged) << "in words, not SQLite's";
    EXPECT_EQ(lines[9],
              plain + ": The file is not a corpus database. (no such table: corpus_info)");
    EXPECT_EQ(lines[10], newer + ": The corpus database version cannot be used. (Unsupported "
                                 "db version: 9.0)");
    EXPECT_TRUE(lines[11].startsWith(overwritten + damaged + " ("))
        << "found by the integrity check, which names the damage: " << lines[11].toStdString();
    // Refusals appear only in the result box, not as page warnings.
    EXPECT_TRUE(warnings.isEmpty()) << "the refusals are in the result box only";
    for (const QString &refused :
         QStringList{"x.db", "truncated.db", "plain.db", "newer.db", "overwritten.db"})
        EXPECT_FALSE(QFileInfo::exists(user(refused))) << refused.toStdString();
    EXPECT_NE(page.tree_widget->rowForTreePath("user/sound.db"), nullptr);
    EXPECT_NE(page.tree_widget->rowForTreePath("user/older.db"), nullptr);
    // Hidden files are included in the listing, so no temporary file may be left beside the two
    // imported corpora.
    EXPECT_EQ(QDir(page.tree_widget->path_to_user_library)
                  .entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"older.db", "sound.db"}));
}

// A full disk (a tmpfs of 16 KiB as the library folder) is named in the
// import box with the path, for a corpus file and for a library archive.
TEST_F(LibraryPageTest, AFullDiskIsNamedWithThePath)
{
    // Outside the full-disk run the test hands over to runInsideFullDiskNamespace and returns;
    // everything below runs only inside it.
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    const QString corpus = buildLibraryTestCorpus(dir.filePath("in/c.db"), false);
    // The corpus has to be larger than the 16 KiB disk so that copying it fails.
    ASSERT_GT(QFileInfo(corpus).size(), 16 * 1024);
    QDir().mkpath(page.tree_widget->path_to_user_library);
    // The corpus is put into the library only for the export, so the archive holds user/c.db, then
    // removed so that both imports below must write it.
    ASSERT_TRUE(QFile::copy(corpus, user("c.db")));
    ASSERT_TRUE(export_library_archive(page.tree_widget->path_to_library, dir.filePath("lib.zip")));
    QFile::remove(user("c.db"));
    if (!mountSmallDisk(page.tree_widget->path_to_library, 16))
        GTEST_SKIP() << "no mount here";

    {
        UserAnswers answers;
        page.import_files({corpus});
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen[0].toStdString(),
                  ("Warning: Import results\nThe following file could not be "
                   "imported:\n" +
                   corpus + ": The disk is full (" + user("c.db") + ")")
                      .toStdString());
    }
    // The first box is the question answered "Yes"; the second is the result.
    UserAnswers answers({"Yes"});
    page.import_library(dir.filePath("lib.zip"));
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(answers.seen[1].toStdString(), ("Warning: Not everything in the library archive was "
                                              "imported.\nThe following archive member could not "
                                              "be imported:\nuser/c.db: The disk is full (" +
                                              user("c.db") + ")")
                                                 .toStdString());
    // A failed write leaves nothing in the user library, hidden files included.
    EXPECT_EQ(QDir(page.tree_widget->path_to_user_library).entryList(QDir::Files | QDir::Hidden),
              QStringList())
        << "no partial file is left";
}

TEST_F(LibraryPageTest, ExportAsksAboutTheZipReallyWrittenAndImportMerges)
{
    buildLibraryTestCorpus(user("a.db"), false);
    // Both an unrelated .tar and an older .zip already exist.
    writeTestFile(dir.filePath("backup.tar"), "an unrelated file");
    writeTestFile(dir.filePath("backup.zip"), "old archive");
    {
        UserAnswers answers({"No"});
        // The question is about backup.zip, the file the export writes; answering "No" stops it.
        page.export_library(dir.filePath("backup.tar"));
        EXPECT_EQ(answers.seen, QStringList({"Warning: The file already exists.\nDo you want to "
                                             "overwrite the existing file?"}));
    }
    {
        UserAnswers answers({"Yes"});
        // With "Yes", seen[0] is the question and seen[1] the result.
        page.export_library(dir.filePath("backup.tar"));
        EXPECT_EQ(answers.seen.value(1), "Information: The library has been exported.");
    }
    QFile tar(dir.filePath("backup.tar"));
    ASSERT_TRUE(tar.open(QIODevice::ReadOnly));
    // The .tar given as the name is never touched; the archive goes to backup.zip.
    EXPECT_EQ(tar.readAll(), "an unrelated file");

    QFile::remove(user("a.db"));
    {
        UserAnswers answers({"Yes"});
        // Importing the exported zip brings back the deleted a.db and rebuilds its row.
        page.import_library(dir.filePath("backup.zip"));
        EXPECT_EQ(answers.seen.value(1), "Information: The library has been imported.");
        EXPECT_TRUE(QFileInfo::exists(user("a.db")));
        EXPECT_NE(page.tree_widget->rowForTreePath("user/a.db"), nullptr);
    }

    UserAnswers failing({"Yes"});
    // The .tar holds plain text, so importing it fails with the error shown in the box.
    page.import_library(dir.filePath("backup.tar"));
    EXPECT_TRUE(failing.seen.value(1).startsWith(
        "Information: The library could not be imported.\nThe error is as follows:\n"))
        << failing.seen.join("|").toStdString();
}

// Each member is judged on its own: what would replace the target corpus, a
// journal, what is no sound corpus, what cannot be written where a folder or
// a file stands or under a name too long for the file system, is refused by
// name with its reason, in a warning; the rest is imported.
TEST_F(LibraryPageTest, ArchiveImportRefusesMembersByNameAndImportsTheRest)
{
    const QString held = buildLibraryTestCorpus(user("a.db"), false);
    // A folder named like a corpus member and a file named like a member's folder block those
    // members.
    QDir().mkpath(user("clash.db"));
    writeTestFile(user("plain"), "a file where the archive has a folder");
    page.ensure_tree_loaded();
    // a.db becomes the target corpus, so the archive's a.db must not replace it.
    page.tree_widget->set_selected_role_with_path("user", "a.db", "Tar");
    const QByteArray heldBytes = readTestFile(held);

    // The a.db of the archive has a name of its own and is left half written
    // by a killed writer: its journal, played into the target corpus, would
    // give the target that name.
    const QString other = buildLibraryTestCorpus(dir.filePath("src/a.db"), false);
    execSql(other, "UPDATE corpus_info SET full_name = 'other'");
    leaveHotJournal(other);
    const QByteArray sound = readTestFile(buildLibraryTestCorpus(dir.filePath("src/b.db"), false));
    // A name longer than the 255-byte file name limit of common file systems.
    const QString longName = "user/" + QString(300, 'n') + ".db";
    writeRawZip(dir.filePath("lib.zip"), {{"user/", {}},
                                          {"user/a.db", readTestFile(other)},
                                          {"user/a.db-journal", readTestFile(other + "-journal")},
                                          {"user/b.db", sound},
                                          {"user/b_iav/", {}},
                                          {"user/b_iav/pic.png", "png"},
                                          {"user/junk.db", "just some bytes"},
                                          {"user/truncated.db", sound.left(sound.size() * 6 / 10)},
                                          {"user/clash.db", sound},
                                          {"user/plain/inner.db", sound},
                                          {longName, sound},
                                          {"user/notes.txt", "notes"}});

    UserAnswers answers({"Yes"});
    page.import_library(dir.filePath("lib.zip"));
    ASSERT_EQ(answers.seen.size(), 2) << answers.seen.join("|").toStdString();
    const QStringList lines = answers.seen[1].split('\n');
    // Nine lines: two headings and seven refused members.
    ASSERT_EQ(lines.size(), 9) << answers.seen[1].toStdString();
    EXPECT_EQ(lines.mid(0, 5),
              QStringList({"Warning: Not everything in the library archive was imported.",
                           "The following archive members could not be imported:",
                           "user/a.db: The file is in use and was not replaced.",
                           "user/a.db-journal: A database's side file is never imported.",
                           "user/junk.db: The file is not a corpus database. (file is not a "
                           "database)"}));
    EXPECT_EQ(lines[5], "user/truncated.db: The corpus database is damaged. Restore the corpus "
                        "from a copy or build it again.");
    EXPECT_TRUE(lines[6].startsWith(
        "user/clash.db: The corpus file could not be replaced: " + user("clash.db") + " ("))
        << lines[6].toStdString();
    EXPECT_TRUE(lines[7].startsWith("user/plain/inner.db: The folder could not be made: "))
        << lines[7].toStdString();
    EXPECT_TRUE(lines[8].startsWith(longName + ": ")) << lines[8].toStdString();
    EXPECT_TRUE(lines[8].contains("File name too long")) << lines[8].toStdString();

    // The target corpus keeps its bytes, gets no journal and keeps its own full name, not "other".
    EXPECT_EQ(readTestFile(held), heldBytes);
    EXPECT_FALSE(QFileInfo::exists(held + "-journal"));
    EXPECT_EQ(integrityCheck(held), QStringList({"ok"}));
    {
        auto db = SqliteDb::open(held, SqliteDb::Mode::ReadOnly);
        ASSERT_TRUE(db.ok());
        EXPECT_EQ(db->scalar("SELECT full_name FROM corpus_info")->toString(), "c");
    }
    EXPECT_EQ(readTestFile(user("b.db")), sound);
    EXPECT_EQ(integrityCheck(user("b.db")), QStringList({"ok"}));
    // Members that are not corpora, such as a picture and a text file, are imported as they are.
    EXPECT_EQ(readTestFile(user("b_iav/pic.png")), "png");
    EXPECT_EQ(readTestFile(user("notes.txt")), "notes");
    for (const char *refused : {"junk.db", "truncated.db"})
        EXPECT_FALSE(QFileInfo::exists(user(refused))) << refused;
    EXPECT_TRUE(QFileInfo(user("clash.db")).isDir());
    EXPECT_TRUE(QFileInfo(user("plain")).isFile());
    // No hidden temporary file is left anywhere under the library.
    EXPECT_EQ(hiddenFilesBelow(page.tree_widget->path_to_library), QStringList());
    EXPECT_NE(page.tree_widget->rowForTreePath("user/b.db"), nullptr) << "rebuilt";
}

// The export reads each corpus through SQLite: one left half written by a
// killed writer goes into the archive whole, without its journal, and no
// other side file goes along.
TEST_F(LibraryPageTest, ExportCarriesEachCorpusWholeWithoutSideFiles)
{
    const QString a = buildLibraryTestCorpus(user("a.db"), false);
    // leaveHotJournal returns the corpus contents from before its unfinished write, which the
    // exported copy must match.
    const QStringList before = leaveHotJournal(a);
    // Side files of a corpus that no longer exists must not go into the archive.
    writeTestFile(user("gone.db-wal"), "left by a removed corpus");
    writeTestFile(user("gone.db-shm"), "left by a removed corpus");
    {
        UserAnswers answers;
        page.export_library(dir.filePath("lib.zip"));
        EXPECT_EQ(answers.seen, QStringList({"Information: The library has been exported."}));
    }
    // Only the user folder and the corpus itself are archived; no journal, WAL or SHM file goes
    // along.
    EXPECT_EQ(zipEntryNames(dir.filePath("lib.zip")), QStringList({"user/", "user/a.db"}));

    QTemporaryDir otherDir;
    // A second page with its own folder imports the archive, so the copy is checked apart from the
    // original.
    WidgetLibraryManager other;
    other.set_role("corpus");
    other.set_per_user_root(otherDir.filePath("data"));
    other.set_defer_initial_tree_load(true);
    other.initUI();
    UserAnswers answers({"Yes"});
    other.import_library(dir.filePath("lib.zip"));
    EXPECT_EQ(answers.seen.value(1), "Information: The library has been imported.");
    const QString copy = other.tree_widget->path_to_user_library + "/a.db";
    EXPECT_EQ(integrityCheck(copy), QStringList({"ok"}));
    EXPECT_EQ(databaseContents(copy), before) << "the write was undone before the copy";
    // Exporting leaves the original corpus sound too.
    EXPECT_EQ(integrityCheck(a), QStringList({"ok"}));
}

TEST_F(LibraryPageTest, ShowOnlineClickRebuildsAndCountsAsFirstFilling)
{
    // A catalogue with one entry, r.db, in the default library.
    writeTestFile(page.tree_widget->path_to_default_library + "/available_corpora.json",
                  R"({"schema_version": 2, "library": "corpora", "resource_version": "v2",
                      "entries": [{"path": "r.db"}]})");
    // The first click counts as the first fill and turns online corpora off, so r.db has no row
    // and the saved preference is false.
    QTest::mouseClick(page.checkbox_show_online, Qt::LeftButton);
    EXPECT_TRUE(page.treeLoaded());
    EXPECT_EQ(page.tree_widget->rowForTreePath("default/r.db"), nullptr);
    EXPECT_FALSE(libraryViewPreferences("corpus").showOnline);
    // A second click turns them on again and the catalogued row appears.
    QTest::mouseClick(page.checkbox_show_online, Qt::LeftButton);
    EXPECT_NE(page.tree_widget->rowForTreePath("default/r.db"), nullptr);
}

} // namespace
} // namespace lexmera
