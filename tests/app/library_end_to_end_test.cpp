// A new user's road through the corpus library of the real main window, with
// the real resource tree and a fresh per-user folder: the demo corpus under
// "Official" > "00_Demos", a corpus built with "Use as target corpus" under
// "User" with Tar on, one built without indexes indexed from its row, its
// details, and its deletion once it holds no role. A corpus and its side
// files stay one thing: a library archive that names the target corpus and
// carries a journal leaves it whole for the next search, and a corpus
// deleted with a hot journal beside it takes the journal along, so that a new
// corpus of that name is whole. A quit while a library import runs (under a
// real window manager) stops the import and leaves nothing half written.
#include "app/main_window.h"

#include "../corpus/killed_writer.h"
#include "../corpus/zip_entries.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../test_watchdog.h"
#include "base/global.h"
#include "corpus/tables/corpus_index_state.h"
#include "corpus/tokens/builder_preferences.h"
#include "manager/library_archive.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_corpus_viewer.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "older_corpus.h"
#include "saved_results.h"
#include "tab_window_kit.h"
#include "tools/common/search_tool_widget.h"
#include "widgets/file_list.h"
#include "window_manager_run.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The corpus manager is itself a modal window: the answerer leaves it open
// and rejects any other dialog.
void keepManagerOpen(UserAnswers &answers)
{
    answers.onDialog = [](QDialog *dialog) {
        if (!qobject_cast<WidgetCorpusManager *>(dialog))
            QTimer::singleShot(0, dialog, &QDialog::reject);
    };
}

QString fullNameOf(const QString &corpus)
{
    auto db = SqliteDb::open(corpus, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error().text();
    auto name = db->scalar("SELECT full_name FROM corpus_info");
    return name ? name->toString() : name.error().text();
}

class LibraryRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        corpusManagerSettings().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = showMainWindowOnBundledResources(dir);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(window->corpusManager, nullptr);
        page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        ASSERT_NE(page, nullptr);
        tree = page->tree_widget;
    }
    void TearDown() override { corpusManagerSettings().resetToDefaults(); }

    // Builds NAME from two texts through the builder page, answering the
    // closing message with ANSWER.
    void build(const QString &name, bool indexes, const QString &answer)
    {
        WidgetRawFilesCorpusBuilder *builder = window->corpusManager->widgetRawFilesCorpusBuilder;
        window->corpusManager->tabs->setCurrentIndex(1);
        builder->lineEditCorpusName->setText(name);
        builder->clear_raw_files();
        builder->listWidgetFilesList->addFiles(
            {writeTestFile(dir.filePath(name + "/a.txt"), "The cat sat on the mat."),
             writeTestFile(dir.filePath(name + "/b.txt"), "A bird sang in the tree.")});
        builder->widgetRawOptions->indexerOptions->checkBoxBuildIndexes->setChecked(indexes);
        QSignalSpy created(builder, &WidgetRawFilesCorpusBuilder::corpusCreated);
        UserAnswers answers({answer});
        keepManagerOpen(answers);
        QTest::mouseClick(builder->pushButtonCreate, Qt::LeftButton);
        ASSERT_TRUE(created.wait(60000) || created.count() == 1)
            << answers.seen.join("\n").toStdString();
        // Indexing that follows a build reports to the page; wait for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !builder->isBuilding(); }, 60000));
        window->corpusManager->tabs->setCurrentIndex(0);
    }

    // Clicks Delete in the row at TREE_PATH, answering the boxes with
    // ANSWERS in turn; gives the boxes seen.
    QStringList clickDelete(const QString &treePath, const QStringList &answers)
    {
        UserAnswers answerer(answers);
        keepManagerOpen(answerer);
        QTest::mouseClick(tree->actionCell(tree->rowForTreePath(treePath))->control("Delete"),
                          Qt::LeftButton);
        return answerer.seen;
    }

    WidgetTogglePushButton *roleButton(const QString &treePath, const QString &name)
    {
        QTreeWidgetItem *row = tree->rowForTreePath(treePath);
        return row ? tree->actionCell(row)->control<WidgetTogglePushButton>(name) : nullptr;
    }

    // A Word list of the target corpus, as the user starts it.
    void searchTheTarget()
    {
        auto *word = qobject_cast<SearchToolWidget *>(window->tools.value("Word"));
        ASSERT_NE(word, nullptr);
        window->tabWidgetTools->setCurrentWidget(word);
        word->startButton()->click();
        ASSERT_TRUE(waitForIdle(*word));
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    WidgetLibraryManager *page = nullptr;
    TreeWidgetLibrary *tree = nullptr;
};

TEST_F(LibraryRoadTest, DemoBuildIndexDetailsAndDelete)
{
    QSignalSpy roles(window->corpusManager, &WidgetCorpusManager::signalCorpusRoleChanged);
    EXPECT_EQ(tree->topLevelItemCount(), 0) << "not listed before the window is shown";
    window->actionOpen_CorpusManager->trigger();
    ASSERT_TRUE(window->corpusManager->isVisible());

    // The demo corpus, copied at start, under Official > 00_Demos.
    QTreeWidgetItem *demos = tree->folderRow({"Official", "00_Demos"});
    ASSERT_NE(demos, nullptr);
    ASSERT_EQ(demos->childCount(), 1);
    const LibraryEntry demo = tree->entryOf(demos->child(0));
    EXPECT_EQ(demo.fileName(), "demo_stories.db");
    EXPECT_TRUE(demo.in_local && demo.in_cloud && demo.indexed.value_or(false));
    EXPECT_FALSE(tree->indexControl(demos->child(0))->isVisible()) << "indexed: no Index button";

    // Built with "Use as target corpus": under User with Tar on.
    build("story", true, "Use as target corpus");
    QWidget *tar = roleButton("user/story.db", "Tar");
    ASSERT_NE(tar, nullptr) << "listed under User";
    EXPECT_TRUE(roleButton("user/story.db", "Tar")->is_on());
    ASSERT_FALSE(roles.isEmpty());
    EXPECT_EQ(roles.last().at(0).toString(), "tar");
    EXPECT_EQ(roles.last().at(1).value<LibraryEntry>().fileName(), "story.db");

    // Built without indexes: its Index button indexes it and then hides.
    build("plain", false, "OK");
    QTreeWidgetItem *plainRow = tree->rowForTreePath("user/plain.db");
    ASSERT_NE(plainRow, nullptr);
    WidgetIndexer *indexer = tree->indexControl(plainRow);
    ASSERT_NE(indexer, nullptr);
    ASSERT_TRUE(indexer->isVisible());
    {
        UserAnswers ready;
        keepManagerOpen(ready);
        QTest::mouseClick(indexer->startButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ready.count("Corpus Ready: ") == 1; }, 60000));
    }
    plainRow = tree->rowForTreePath("user/plain.db");
    ASSERT_NE(plainRow, nullptr);
    EXPECT_FALSE(tree->indexControl(plainRow)->isVisible());
    EXPECT_TRUE(inspect_corpus_index_state(tree->entryOf(plainRow).local_path));

    // Info shows the details.
    {
        QStringList categories;
        UserAnswers info;
        info.onDialog = [&](QDialog *dialog) {
            if (auto *viewer = qobject_cast<WidgetCorpusViewer *>(dialog)) {
                for (int r = 0; r < viewer->table()->rowCount(); ++r)
                    categories << viewer->table()->item(r, 0)->text();
                QTimer::singleShot(0, viewer, &QDialog::reject);
            }
        };
        QTest::mouseClick(tree->actionCell(plainRow)->control("Info"), Qt::LeftButton);
        EXPECT_EQ(categories.mid(0, 2), QStringList({"Full Name", "Short Name"}));
        EXPECT_TRUE(categories.contains("Indexed"));
    }

    // Delete: refused while it is the target, done once it holds no role.
    const QString story = tree->entryOf(tree->rowForTreePath("user/story.db")).local_path;
    QSignalSpy warnings(page, &WidgetLibraryManager::signalWarning);
    EXPECT_EQ(clickDelete("user/story.db", {}), QStringList());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0][0].toString().contains("in use as the target corpus"));
    QTest::mouseClick(roleButton("user/story.db", "Tar"), Qt::LeftButton);
    EXPECT_EQ(roles.last().at(0).toString(), "none");
    EXPECT_EQ(clickDelete("user/story.db", {"Yes"}).filter("Confirm Deletion: ").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(story));
    EXPECT_EQ(tree->rowForTreePath("user/story.db"), nullptr);

    window->corpusManager->accept();
}

// The archive names the target corpus and carries a journal of another
// corpus of that name: neither is written, and the next search on the target
// finds it whole.
TEST_F(LibraryRoadTest, AnArchiveNamingTheTargetCorpusLeavesItWhole)
{
    const QString alpha = buildLibraryTestCorpus(tree->path_to_user_library + "/alpha.db", true);
    window->actionOpen_CorpusManager->trigger();
    QTest::mouseClick(roleButton("user/alpha.db", "Tar"), Qt::LeftButton);
    ASSERT_EQ(window->tar_corpus_path, alpha);

    // Another corpus of that name, with a name of its own, left half written
    // by a killed writer: its journal, played into the target, would give the
    // target that name (and pages of another file).
    const QString other = buildLibraryTestCorpus(dir.filePath("other/alpha.db"), false);
    execSql(other, "UPDATE corpus_info SET full_name = 'other'");
    leaveHotJournal(other);
    const QString zip = dir.filePath("library.zip");
    writeRawZip(zip, {{"user/", {}},
                      {"user/alpha.db", readTestFile(other)},
                      {"user/alpha.db-journal", readTestFile(other + "-journal")}});
    {
        UserAnswers answers({"Yes"});
        keepManagerOpen(answers);
        page->import_library(zip);
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_EQ(answers.seen[1].toStdString(),
                  "Warning: Not everything in the library archive was imported.\nThe following "
                  "archive members could "
                  "not be imported:\nuser/alpha.db: The file is in use and was not replaced.\n"
                  "user/alpha.db-journal: A database's side file is never imported.");
    }
    EXPECT_EQ(sideFilesOf(alpha), QStringList());
    window->corpusManager->accept();

    searchTheTarget();
    EXPECT_EQ(integrityCheck(alpha), QStringList({"ok"}));
    EXPECT_EQ(fullNameOf(alpha), "c");
}

// A corpus deleted just after a writer of it was killed: its hot journal goes
// with it, and the corpus built under its name afterwards is whole.
TEST_F(LibraryRoadTest, ADeletedCorpusTakesItsJournalAlong)
{
    const QString story = buildLibraryTestCorpus(tree->path_to_user_library + "/story.db", true);
    window->actionOpen_CorpusManager->trigger();
    ASSERT_NE(tree->rowForTreePath("user/story.db"), nullptr);
    leaveHotJournal(story);
    EXPECT_EQ(clickDelete("user/story.db", {"Yes"}).filter("Confirm Deletion: ").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(story));
    EXPECT_EQ(sideFilesOf(story), QStringList());

    build("story", true, "Use as target corpus");
    ASSERT_EQ(window->tar_corpus_path, story);
    window->corpusManager->accept();
    searchTheTarget();
    EXPECT_EQ(integrityCheck(story), QStringList({"ok"}));
    EXPECT_EQ(sideFilesOf(story), QStringList());
}

// Quitting while a library import runs behind its busy box, as a quit of
// the application or the closing of every window (a logout) does it, run
// under Xvfb with openbox.
TEST(LibraryQuitUnderWindowManagerTest, AQuitDuringAnImportEndsCleanly)
{
    expectPassingUnderWindowManager({"QuitDuringImportRun.*", 2});
}

class QuitDuringImportRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!insideWindowManagerRun())
            GTEST_SKIP() << "runs only under AQuitDuringAnImportEndsCleanly";
        Global::resetToDefaults();
        Global::General().set("confirmClose", false);
        corpusManagerSettings().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = showMainWindowOnBundledResources(dir);
        ASSERT_NE(window, nullptr);
        page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        closeMainWindow(window);
        corpusManagerSettings().resetToDefaults();
        Global::resetToDefaults();
    }

    // Imports an archive of a.db, a large media file and z.db over a library
    // that holds older a.db and z.db, while another connection reads a.db
    // (the import waits there for its lock); QUIT is called once the busy box
    // shows. The program's event loop runs as it does for the user.
    void quitWhileImporting(const std::function<void()> &quit)
    {
        const QString user = page->tree_widget->path_to_user_library;
        const QString a = buildLibraryTestCorpus(user + "/a.db", false);
        const QString z = buildLibraryTestCorpus(user + "/z.db", false);
        const QString source = dir.filePath("source");
        for (const char *name : {"a.db", "z.db"})
            execSql(buildLibraryTestCorpus(source + "/user/" + name, false),
                    "UPDATE corpus_info SET full_name = 'new'");
        QFile big(source + "/user/big_iav/video.bin");
        ASSERT_TRUE(QDir().mkpath(source + "/user/big_iav") && big.open(QIODevice::WriteOnly) &&
                    big.resize(qint64(512) << 20));
        big.close();
        const QString zip = dir.filePath("library.zip");
        ASSERT_TRUE(export_library_archive(source, zip));

        auto reader = SqliteDb::open(a, SqliteDb::Mode::ReadOnly);
        ASSERT_TRUE(reader.ok());
        ASSERT_TRUE(reader->exec("BEGIN") && reader->scalar("SELECT count(*) FROM corpus_info"));

        window->actionOpen_CorpusManager->trigger();
        UserAnswers answers({"Yes"});
        // The busy box stays: it is what the quit waits for.
        answers.onDialog = [](QDialog *dialog) {
            if (!qobject_cast<WidgetCorpusManager *>(dialog) &&
                !qobject_cast<QProgressDialog *>(dialog))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        };
        bool busyShown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *busy = qobject_cast<QProgressDialog *>(top);
                if (busy && busy->isVisible() && busy->windowTitle() == "Import") {
                    busyShown = true;
                    poll.stop();
                    quit();
                    return;
                }
            }
        });
        poll.start(10);
        QTimer::singleShot(0, page, [&] { page->import_library(zip); });
        QCoreApplication::exec();
        reader->exec("COMMIT");
        reader->close();

        EXPECT_TRUE(busyShown);
        EXPECT_EQ(answers.seen.size(), 1)
            << "no result box once the program quits: " << answers.seen.join("|").toStdString();
        EXPECT_EQ(fullNameOf(a), "c");
        EXPECT_EQ(fullNameOf(z), "c") << "the import stopped before z.db";
        EXPECT_FALSE(QFileInfo::exists(user + "/big_iav/video.bin"));
        EXPECT_EQ(hiddenFilesBelow(page->tree_widget->path_to_library), QStringList());
        EXPECT_EQ(integrityCheck(a), QStringList({"ok"}));
        EXPECT_EQ(integrityCheck(z), QStringList({"ok"}));
    }

    testing::TestWatchdog watchdog{std::chrono::seconds(120)};
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    WidgetLibraryManager *page = nullptr;
};

TEST_F(QuitDuringImportRun, ApplicationQuit)
{
    quitWhileImporting([] { QCoreApplication::quit(); });
}

TEST_F(QuitDuringImportRun, EveryWindowClosed)
{
    quitWhileImporting([] { QApplication::closeAllWindows(); });
}

} // namespace
} // namespace lexmera
