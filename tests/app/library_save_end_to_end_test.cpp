// Save in a row of the corpus library of the real main window writes a copy
// of the corpus where the user chooses. The copy is read out through SQLite:
// a corpus that a killed writer left half written is saved whole, with its
// contents from before that write, over an existing file whose journal is
// not played into it. A file that is no database is copied as it is; a save
// that fails (also on a full disk) leaves the existing file and its side
// files as they were and no temporary file. The target corpus is never saved
// over, nor is a corpus that another running program uses (as its target
// corpus, for a search, or as any SQLite reader of a corpus in WAL mode), and
// another program's Save does not replace this window's target corpus. A
// quit stops the copy of a large AI model at once. What a killed Save leaves
// is removed by the library listing, and what a killed export leaves in a
// folder by the next Save into it, while a file another running program
// writes, and the user's files of similar names, stay.
#include "app/main_window.h"
#include "corpus/store/corpus_use_lock.h"

#include "../corpus/killed_writer.h"
#include "../manager/full_disk.h"
#include "../manager/killed_replacement.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../test_watchdog.h"
#include "../tools/kwic/ui/corpus_lock_holder.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../widgets/file_dialog_answer.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_corpus_manager.h"
#include "older_corpus.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace lexmera {
namespace {

// A corpus at PATH whose words are not those of buildLibraryTestCorpus.
QString buildBirdCorpus(const QString &path)
{
    QTemporaryDir texts;
    CorpusCreatorParams params = simpleBuildParams(
        QFileInfo(path).absolutePath(),
        {writeTestFile(texts.filePath("birds.txt"), "A bird flew over the house.")});
    params.db_name = QFileInfo(path).fileName();
    EXPECT_TRUE(buildRawFilesCorpus(params, {}).ok());
    return path;
}

// The refusals, in the words this program gives its own, naming the other.
const QString kOtherProgramsTarget =
    "The corpus \"story.db\" is the target or reference corpus of another running Lexmera and "
    "cannot be replaced. Choose another corpus for that role in that program first.";
const QString kOtherProgramsSearch =
    "The corpus \"story.db\" is used by a running search or write of another running Lexmera "
    "and cannot be replaced. Wait for it to finish.";

class LibrarySaveTest : public LibraryWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LibraryWindowTest::SetUp());
        ASSERT_TRUE(QDir().mkpath(savedFolder()));
    }

    QString savedFolder() const { return dir.filePath("saved"); }

    // Clicks Save in the row of the user's corpus FILE_NAME, chooses TARGET
    // in the save dialog (whose caption goes to `caption`) and answers the
    // question about replacing it with Yes; gives the boxes seen.
    QStringList clickSave(const QString &fileName, const QString &target)
    {
        TreeWidgetLibrary *tree = page->tree_widget;
        return clickSave(tree, tree->rowForTreePath("user/" + fileName), target);
    }

    // Clicks Save in ROW of TREE; the busy box of the copy stays.
    QStringList clickSave(TreeWidgetLibrary *tree, QTreeWidgetItem *row, const QString &target)
    {
        if (!row) {
            ADD_FAILURE() << "no row for " << target.toStdString();
            return {};
        }
        UserAnswers answers({"Yes"});
        answers.onDialog = [this, target](QDialog *dialog) {
            if (qobject_cast<WidgetCorpusManager *>(dialog) ||
                qobject_cast<WidgetAIModelManager *>(dialog) ||
                qobject_cast<QProgressDialog *>(dialog))
                return;
            if (auto *chooser = qobject_cast<QFileDialog *>(dialog)) {
                caption = chooser->windowTitle();
                chooser->setDirectory(QFileInfo(target).absolutePath());
                typeFileName(chooser, QFileInfo(target).fileName());
                QTimer::singleShot(0, chooser, &QDialog::accept);
            } else {
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
        };
        QTest::mouseClick(tree->actionCell(row)->control("Save"), Qt::LeftButton);
        return answers.seen;
    }

    QString caption;
};

// The existing file at the target is another corpus, itself left with a hot
// journal: played into the copy, that journal would damage it.
TEST_F(LibrarySaveTest, AHalfWrittenCorpusIsSavedWholeOverAFileWithAStaleJournal)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString target = savedFolder() + "/story.db";
    buildLibraryTestCorpus(target, false);
    execSql(target, "UPDATE corpus_info SET full_name = 'old'");
    leaveHotJournal(target);
    openLibrary();
    const QStringList before = leaveHotJournal(story);

    const QStringList seen = clickSave("story.db", target);
    EXPECT_EQ(caption, "Save Corpus");
    EXPECT_EQ(seen.filter("Corpus Saved: ").join('|'), "Corpus Saved: Corpus saved to: " + target)
        << seen.join('|').toStdString();
    EXPECT_EQ(sideFilesOf(target), QStringList());
    EXPECT_EQ(QDir(savedFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"story.db"}))
        << "no temporary file is left";
    EXPECT_EQ(integrityCheck(target), QStringList({"ok"}));
    EXPECT_EQ(databaseContents(target), before) << "the unfinished write was undone in the copy";
    window->corpusManager->accept();
}

TEST_F(LibrarySaveTest, AFileThatIsNoDatabaseIsCopiedAndAFailedSaveLeavesTheExistingFile)
{
    writeTestFile(userFolder + "/junk.db", "just some bytes");
    const QString gone = buildLibraryTestCorpus(userFolder + "/gone.db", false);
    openLibrary();

    const QString junkTarget = savedFolder() + "/junk.db";
    EXPECT_EQ(clickSave("junk.db", junkTarget).filter("Corpus Saved: ").join('|'),
              "Corpus Saved: Corpus saved to: " + junkTarget);
    EXPECT_EQ(readTestFile(junkTarget), "just some bytes");

    // The corpus goes after it was listed: the save fails.
    ASSERT_TRUE(QFile::remove(gone));
    const QString goneTarget = writeTestFile(savedFolder() + "/gone.db", "the user's file");
    writeTestFile(goneTarget + "-journal", "its journal");
    const QString goneBox = clickSave("gone.db", goneTarget).filter("Corpus Error: ").join('|');
    EXPECT_TRUE(goneBox.startsWith("Corpus Error: The Corpus could not be saved to: " + goneTarget +
                                   "\n\n"))
        << "the box gives the reason: " << goneBox.toStdString();
    EXPECT_EQ(readTestFile(goneTarget), "the user's file");
    EXPECT_EQ(readTestFile(goneTarget + "-journal"), "its journal");
    EXPECT_EQ(hiddenFilesBelow(savedFolder()), QStringList()) << "no temporary file is left";
    window->corpusManager->accept();
}

// A full disk where the copy is written: nothing of the existing file, nor
// of the side files beside it, is touched before the copy is complete.
TEST_F(LibrarySaveTest, ASaveThatFillsTheDiskLeavesTheTargetAndItsSideFiles)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    writeTestFile(userFolder + "/junk.db", QByteArray(20000, 'j'));
    openLibrary();
    if (!mountSmallDisk(savedFolder(), 64))
        GTEST_SKIP() << "no mount here";
    const QString target = writeTestFile(savedFolder() + "/junk.db", "the user's file");
    writeTestFile(target + "-journal", "its journal");
    writeTestFile(target + "-wal", "its log");
    fillSmallDisk(savedFolder());

    const QString box = clickSave("junk.db", target).filter("Corpus ").join('|');
    EXPECT_TRUE(
        box.startsWith("Corpus Error: The Corpus could not be saved to: " + target + "\n\n"))
        << box.toStdString();
    EXPECT_TRUE(box.contains("No space left on device") || box.contains("The disk is full"))
        << "the box names the full disk: " << box.toStdString();
    EXPECT_EQ(readTestFile(target), "the user's file");
    EXPECT_EQ(readTestFile(target + "-journal"), "its journal");
    EXPECT_EQ(readTestFile(target + "-wal"), "its log");
    EXPECT_EQ(hiddenFilesBelow(savedFolder()), QStringList()) << "no temporary file is left";
    window->corpusManager->accept();
}

// The target corpus is what the tools search: a Save over it is refused
// with the reason, and it stays as it was.
TEST_F(LibrarySaveTest, ASaveOverTheTargetCorpusIsRefused)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString other = buildLibraryTestCorpus(userFolder + "/other.db", true);
    execSql(other, "UPDATE corpus_info SET full_name = 'other'");
    openLibrary();
    TreeWidgetLibrary *tree = page->tree_widget;
    QTest::mouseClick(tree->actionCell(tree->rowForTreePath("user/story.db"))->control("Tar"),
                      Qt::LeftButton);
    ASSERT_EQ(window->tar_corpus_path, story);
    const QStringList before = databaseContents(story);

    EXPECT_EQ(clickSave("other.db", story).filter("Corpus ").join('|'),
              "Corpus Error: The Corpus could not be saved to: " + story +
                  "\n\nThe corpus \"story.db\" is the target or reference corpus and cannot be "
                  "replaced. Choose another corpus for that role first.");
    EXPECT_EQ(databaseContents(story), before);
    EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    EXPECT_EQ(window->tar_corpus_path, story);
    window->corpusManager->accept();
}

// Another running program's Save over this window's target corpus is
// refused, also when that program was started in another environment (from
// a shell without a login session, by su or cron: no XDG_RUNTIME_DIR, or
// another one, another TMPDIR and HOME, or those of another user), which
// says nothing about it; the window's next search still finds what the
// corpus held. The holds are kept where nothing but the corpus itself can
// take them away: a cleaner has first removed every other file of the
// test's own folders (its runtime, temporary and home folders) and what
// lies beside the corpus.
TEST_F(LibrarySaveTest, AnotherProgramsSaveDoesNotReplaceTheTargetCorpusOfThisWindow)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString birds = buildBirdCorpus(savedFolder() + "/birds.db");
    openLibrary();
    TreeWidgetLibrary *tree = page->tree_widget;
    QTest::mouseClick(tree->actionCell(tree->rowForTreePath("user/story.db"))->control("Tar"),
                      Qt::LeftButton);
    ASSERT_EQ(window->tar_corpus_path, story);
    window->corpusManager->accept();
    const QStringList before = databaseContents(story);

    // The cleaner: every entry of the test program's own scratch folder, and
    // everything beside the corpus that is no corpus.
    const QString scratch = qEnvironmentVariable("LEXMERA_TEST_SCRATCH");
    ASSERT_FALSE(scratch.isEmpty());
    // Made again afterwards for the tests that follow.
    QStringList folders;
    for (const QString &entry : everythingBelow(scratch)) {
        if (QFileInfo(scratch + '/' + entry).isDir())
            folders << scratch + '/' + entry;
    }
    struct Remade
    {
        const QStringList &folders;
        ~Remade()
        {
            for (const QString &folder : folders)
                QDir().mkpath(folder);
            const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    } remade{folders};
    for (const QString &name : QDir(scratch).entryList(QDir::AllEntries | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot)) {
        QFileInfo entry(scratch + '/' + name);
        ASSERT_TRUE(entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                        : QFile::remove(entry.filePath()))
            << name.toStdString();
    }
    for (const QFileInfo &entry : QDir(userFolder)
                                      .entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != "story.db") {
            ASSERT_TRUE(entry.isDir() ? QDir(entry.filePath()).removeRecursively()
                                      : QFile::remove(entry.filePath()));
        }
    }

    // The other program's folders, another user's where this test can give
    // them away (as root), else folders it cannot write.
    QProcessEnvironment taken = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"TMPDIR", "HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = dir.filePath(QStringLiteral("taken/") + variable);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray encoded = QFile::encodeName(folder);
        ASSERT_EQ(::chmod(encoded.constData(), 0500), 0);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(encoded.constData(), 65534, 65534), 0);
        }
        taken.insert(variable, folder);
    }

    const QProcessEnvironment same = QProcessEnvironment::systemEnvironment();
    ASSERT_TRUE(same.contains("XDG_RUNTIME_DIR"));
    QProcessEnvironment noRuntime = same;
    noRuntime.remove("XDG_RUNTIME_DIR");
    noRuntime.insert("TMPDIR", dir.filePath("other/tmp"));
    noRuntime.insert("HOME", dir.filePath("other/home"));
    QProcessEnvironment otherRuntime = same;
    otherRuntime.insert("XDG_RUNTIME_DIR", dir.filePath("other/runtime"));
    for (const char *folder : {"other/tmp", "other/home", "other/runtime"})
        ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("other/runtime"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const struct
    {
        const char *name;
        QProcessEnvironment environment;
    } cases[] = {{"the same environment", same},
                 {"no XDG_RUNTIME_DIR, another TMPDIR and HOME", noRuntime},
                 {"another XDG_RUNTIME_DIR", otherRuntime},
                 {"the folders of another user", taken}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ReplacementChild other({"save", birds, story});
        other.setEnvironment(c.environment);
        ASSERT_TRUE(other.start());
        ASSERT_TRUE(other.waitForEnd());
        EXPECT_EQ(QString::fromUtf8(other.output()), "ended: " + kOtherProgramsTarget + "\n");
        EXPECT_EQ(QString::fromLocal8Bit(other.errorOutput()), "")
            << "nothing about its environment";
        EXPECT_EQ(databaseContents(story), before);
        EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    }
    EXPECT_EQ(QDir(userFolder)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList({"story.db"}))
        << "nothing beside the corpus";

    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    kwic->kwicController()->comboBoxSearchTerm->setEditText("dog");
    UserAnswers answers;
    kwic->startButton()->click();
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic, 60000));
    EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "1");
    EXPECT_EQ(answers.seen, QStringList()) << "no \"No hits found!\"";
}

// A corpus that another running program uses, as its target corpus or
// through a connection (a search), is not saved over: the box gives the
// refusal, naming the other program, and the corpus stays as it was.
TEST_F(LibrarySaveTest, ASaveOverACorpusThatAnotherProgramUsesIsRefused)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    buildBirdCorpus(userFolder + "/birds.db");
    openLibrary();
    const QStringList before = databaseContents(story);
    const struct
    {
        const char *use;
        QString refusal;
    } cases[] = {{"role", kOtherProgramsTarget}, {"work", kOtherProgramsSearch}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.use);
        ReplacementChild other({c.use, story});
        ASSERT_TRUE(other.startUntilReady());
        EXPECT_EQ(clickSave("birds.db", story).filter("Corpus ").join('|'),
                  "Corpus Error: The Corpus could not be saved to: " + story + "\n\n" + c.refusal);
        EXPECT_EQ(databaseContents(story), before);
        ASSERT_TRUE(other.closeInputAndWait());
    }
    window->corpusManager->accept();
}

// Programs that held a corpus and were killed leave nothing behind, and
// their holds end with them: a Save over the corpus then goes through.
TEST_F(LibrarySaveTest, HoldsOfKilledProgramsLeaveNothingAndEndWithThem)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    buildBirdCorpus(userFolder + "/birds.db");
    const QString scratch = qEnvironmentVariable("LEXMERA_TEST_SCRATCH");
    ASSERT_FALSE(scratch.isEmpty());
    openLibrary();
    const QStringList besideBefore = everythingBelow(userFolder);
    const QStringList scratchBefore = everythingBelow(scratch);

    for (const char *use : {"role", "work", "role", "work"}) {
        SCOPED_TRACE(use);
        ReplacementChild holder({use, story});
        ASSERT_TRUE(holder.startUntilReady());
        ASSERT_TRUE(holder.kill());
    }
    EXPECT_EQ(everythingBelow(userFolder), besideBefore);
    EXPECT_EQ(everythingBelow(scratch), scratchBefore);

    EXPECT_EQ(clickSave("birds.db", story).filter("Corpus ").join('|'),
              "Corpus Saved: Corpus saved to: " + story);
    EXPECT_EQ(databaseContents(story), databaseContents(userFolder + "/birds.db"));
    window->corpusManager->accept();
}

// Where the corpus file cannot be locked (a file system that keeps no
// locks), whether another program uses it cannot be told: a Save over it is
// refused in words, and the corpus stays as it was.
TEST_F(LibrarySaveTest, ASaveOverACorpusThatCannotBeLockedIsRefusedInWords)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    buildBirdCorpus(userFolder + "/birds.db");
    openLibrary();
    const QStringList before = databaseContents(story);
    struct NoLocks
    {
        NoLocks() { setCorpusFileLockErrorForTesting(ENOLCK); }
        ~NoLocks() { setCorpusFileLockErrorForTesting(0); }
    } noLocks;
    EXPECT_EQ(clickSave("birds.db", story).filter("Corpus ").join('|'),
              "Corpus Error: The Corpus could not be saved to: " + story +
                  "\n\nThe corpus \"story.db\" cannot be replaced: its file cannot be locked, "
                  "so whether another running Lexmera uses it cannot be told (" +
                  QString::fromLocal8Bit(std::strerror(ENOLCK)) + ").");
    EXPECT_EQ(databaseContents(story), before);
    window->corpusManager->accept();
}

// Any SQLite program reading a corpus in WAL mode keeps a Save off it as a
// writer does: the Save waits for it and is refused, the corpus stays, and
// the reader's later write is kept.
TEST_F(LibrarySaveTest, ASaveOverACorpusInWalModeThatAnotherProgramReadsIsRefused)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    buildBirdCorpus(userFolder + "/birds.db");
    execSql(story, "PRAGMA journal_mode=WAL");
    openLibrary();
    const QStringList before = databaseContents(story);

    CorpusLockHolder reader(story, CorpusLockHolder::Reader);
    ASSERT_TRUE(reader.start());
    EXPECT_EQ(clickSave("birds.db", story).filter("Corpus ").join('|'),
              "Corpus Error: The Corpus could not be saved to: " + story +
                  "\n\nThe corpus file is in use: " + story +
                  "\n\nA search or an indexing run is using this corpus. Wait for it to finish, "
                  "then try again.");
    EXPECT_EQ(databaseContents(story), before);
    ASSERT_TRUE(reader.release());
    EXPECT_EQ(databaseContents(story, {"reader_note"}), QStringList({"table reader_note", "kept"}));
    EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    window->corpusManager->accept();
}

// A model of some GB copied while the program quits: the copy ends at its
// next chunk and leaves neither the target nor a temporary file. The model
// here is a pipe that the test fills for as long as the copy reads it.
TEST_F(LibrarySaveTest, AQuitStopsTheSaveOfAModel)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(120));
    const Result<QString> models =
        window->getBaseNames.get_application_support_path("ai_models/user");
    ASSERT_TRUE(models);
    const QString model = writeTestFile(*models + "/big.gguf", "gguf");
    window->findChild<QAction *>("actionOpen_AIModelManager")->trigger();
    TreeWidgetLibrary *tree = window->AIModelManager->manager->tree_widget;
    tree->update_tree(); // listed afresh, as after an import
    QTreeWidgetItem *row = tree->rowForLocalPath(model);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QFile::remove(model));
    ASSERT_EQ(::mkfifo(QFile::encodeName(model).constData(), 0600), 0);

    constexpr qint64 kStartedAt = qint64(4) << 20;
    constexpr qint64 kWholeModel = qint64(512) << 20;
    std::atomic<qint64> written{0};
    const auto oldPipeHandler = ::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(model).constData(), O_WRONLY);
        if (fd < 0)
            return;
        const std::string chunk(64 * 1024, 'm');
        bool quitting = false;
        while (written < kWholeModel) {
            const ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n <= 0)
                break; // the copy has closed the pipe
            written += n;
            if (quitting) {
                // The rest comes as from a slow disk.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else if (written >= kStartedAt) {
                quitting = true;
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            }
        }
        ::close(fd);
    });

    const QString target = savedFolder() + "/big.gguf";
    QStringList seen;
    QTimer::singleShot(0, [&] { seen = clickSave(tree, row, target); });
    QCoreApplication::exec();
    // A writer still waiting for a reader (the copy never started) is let go.
    const int release = ::open(QFile::encodeName(model).constData(), O_RDONLY | O_NONBLOCK);
    if (release >= 0)
        ::close(release);
    writer.join();
    ::signal(SIGPIPE, oldPipeHandler);

    EXPECT_GE(written, kStartedAt);
    EXPECT_LT(written, kWholeModel) << "the copy went on after the quit";
    EXPECT_EQ(seen.filter("Ai_Model").join('|'), "") << "no result box once the program quits";
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(savedFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Files of the user's that are named much like the program's temporary
// files, in the library: none of them is the program's to remove.
QStringList leaveLookAlikes(const QString &folder)
{
    QStringList made = {
        writeTestFile(folder + "/.notes.building-cafe", "notes"),
        writeTestFile(folder + "/.plan.building-deadbeef.db", "plan"),
        writeTestFile(folder + "/.x.db.building-12345678-journal", "a journal without its file"),
        writeTestFile(folder + "/.q.db.replacing-1234abcd-wal", "a log without its file"),
        writeTestFile(folder + "/sub/.hiddenfolder/.c.db.replacing-0badc0de", "in a hidden folder"),
    };
    const QString linked = writeTestFile(folder + "/linked.txt", "a file with two names");
    const QString link = folder + "/.linked.txt.replacing-0badf00d";
    EXPECT_EQ(::link(QFile::encodeName(linked).constData(), QFile::encodeName(link).constData()),
              0);
    return made << link;
}

// A Save killed while it waits for the corpus it copies leaves its
// temporary file beside the target; the listing removes it, but not the
// file of another program still writing a copy of that name, nor the user's
// files named like such files.
TEST_F(LibrarySaveTest, WhatAKilledSaveLeavesIsRemovedByTheListing)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString copy = userFolder + "/copy.db";
    ReplacementChild running({"hold", copy});
    ASSERT_TRUE(running.startUntilReady());
    const QStringList lookAlikes = leaveLookAlikes(userFolder);
    const QStringList before = QDir(userFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_TRUE(killWhileCorpusIsLocked(story, {"save", story, copy}, userFolder, before, 1));
    ASSERT_EQ(ReplacementChild::newFiles(userFolder, before).size(), 1);

    openLibrary();
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name), before)
        << "the killed Save's file is gone, the running program's file stays";
    for (const QString &lookAlike : lookAlikes)
        EXPECT_TRUE(QFileInfo::exists(lookAlike)) << lookAlike.toStdString();
    EXPECT_NE(page->tree_widget->rowForTreePath("user/story.db"), nullptr);
    EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    window->corpusManager->accept();
}

// An archive export killed while it reads a corpus leaves, in the folder the
// user chose, the archive it was writing and its copy of the whole corpus.
// The next Save into that folder removes them, whatever their names; the
// user's look-alikes stay.
TEST_F(LibrarySaveTest, ASaveIntoAFolderRemovesWhatAKilledExportLeftThere)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString folder = savedFolder();
    const QStringList lookAlikes = leaveLookAlikes(folder);
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_TRUE(killWhileCorpusIsLocked(
        story, {"export", page->tree_widget->path_to_library, folder + "/library.zip"}, folder,
        before, 2));
    const QStringList left = ReplacementChild::newFiles(folder, before);
    ASSERT_EQ(left.filter(QRegularExpression("^\\.library\\.zip\\.(exporting|replacing)-")).size(),
              2)
        << left.join(' ').toStdString();

    openLibrary();
    const QString target = folder + "/story.db";
    EXPECT_EQ(clickSave("story.db", target).filter("Corpus Saved: ").join('|'),
              "Corpus Saved: Corpus saved to: " + target);
    EXPECT_EQ(ReplacementChild::newFiles(folder, before), QStringList({"story.db"}))
        << "what the killed export left is gone";
    for (const QString &lookAlike : lookAlikes)
        EXPECT_TRUE(QFileInfo::exists(lookAlike)) << lookAlike.toStdString();
    EXPECT_EQ(integrityCheck(target), QStringList({"ok"}));
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
