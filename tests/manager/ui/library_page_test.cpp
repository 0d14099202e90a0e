// The library page and its row controls: the corpus details dialog (a built
// corpus, a dropped index, an empty corpus_info, a non-database), the index
// control (a run, and a control destroyed while its run waits), the progress
// ring, file imports with their report, and the library archive actions with
// their questions.
#include "manager/ui/widget_library_manager.h"

#include "../library_test_corpus.h"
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

#include <gtest/gtest.h>

namespace lexmera {
namespace {

QStringList column(QTableWidget *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, col)->text();
    return out;
}

TEST(CorpusViewerTest, TitlesFollowTheWordRule)
{
    EXPECT_EQ(WidgetCorpusViewer::format_title("supports_full_regex"), "Supports Full Regex");
    EXPECT_EQ(WidgetCorpusViewer::format_title("db_version"), "Db Version");
    EXPECT_EQ(WidgetCorpusViewer::format_title("ABC2def"), "Abc2Def");
}

TEST(CorpusViewerTest, DetailsOfABuiltCorpusOfADroppedIndexAndOfOtherFiles)
{
    QTemporaryDir dir;
    const QString corpus = buildLibraryTestCorpus(dir.filePath("c.db"), true);
    {
        WidgetCorpusViewer viewer(corpus);
        ASSERT_TRUE(viewer.add_corpus_info());
        const QStringList categories = column(viewer.table(), 0);
        ASSERT_GE(categories.size(), 6);
        EXPECT_EQ(categories.mid(0, 6), QStringList({"Full Name", "Short Name", "File Count",
                                                     "Token Count", "Type Count", "Indexed"}));
        EXPECT_EQ(column(viewer.table(), 1).value(5), "TRUE");
        EXPECT_EQ(viewer.nameLine()->text(), "c.db");
    }
    {
        auto db = SqliteDb::open(corpus);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("DROP INDEX " + RAW_REQUIRED_INDEX_NAMES.first()));
    }
    {
        WidgetCorpusViewer viewer(corpus);
        ASSERT_TRUE(viewer.add_corpus_info());
        EXPECT_EQ(column(viewer.table(), 1).value(5), "FALSE") << "the flag is brought up to date";
    }
    {
        auto db = SqliteDb::open(corpus);
        ASSERT_TRUE(db && db->exec("DELETE FROM corpus_info"));
    }
    {
        WidgetCorpusViewer viewer(corpus);
        ASSERT_TRUE(viewer.add_corpus_info());
        EXPECT_EQ(column(viewer.table(), 0).value(0), "Full Name");
        EXPECT_EQ(column(viewer.table(), 1).join(""), "") << "columns with empty descriptions";
    }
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
        EXPECT_TRUE(inspect_corpus_index_state(corpus));
        EXPECT_FALSE(control.ring()->isVisibleTo(&control));
    }

    const QString second = buildLibraryTestCorpus(dir.filePath("d.db"), false);
    auto lock = SqliteDb::open(second);
    ASSERT_TRUE(lock && lock->exec("BEGIN EXCLUSIVE"));
    {
        auto control = std::make_unique<WidgetIndexer>();
        control->set_corpus_path(second);
        control->start_indexing();
        ASSERT_TRUE(control->isRunning());
    } // destroyed while the indexer waits for the lock
    lock->exec("ROLLBACK");
    lock->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return ThreadKeeper::instance().kept() == 0; }, 15000));
}

TEST(IndexControlTest, RingClampsAndDrawsClockwiseFromTwelve)
{
    CircleProgressWidget ring;
    ring.update_progress(-5);
    EXPECT_EQ(ring.progress(), 0);
    ring.update_progress(250);
    EXPECT_EQ(ring.progress(), 100);
    EXPECT_EQ(CircleProgressWidget::spanAngle(33), -1900);
    EXPECT_EQ(ring.size(), QSize(24, 24));
}

class LibraryPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        page.set_role("corpus");
        page.set_per_user_root(dir.filePath("data"));
        page.set_valid_types({"*.db"});
        page.set_widget_names({{"btn_add_db", "Import Corpora File(s) (.db)"},
                               {"btn_add_db_dir", "Import Corpora Folder (.db)"},
                               {"btn_import_library", "Import Library"},
                               {"btn_export_library", "Export Library"}},
                              {{"checkbox_show_online", "Show online corpora"}});
        page.set_defer_initial_tree_load(true);
        page.initUI();
    }

    QString user(const QString &rel) { return page.tree_widget->path_to_user_library + "/" + rel; }

    QTemporaryDir dir;
    WidgetLibraryManager page;
};

TEST_F(LibraryPageTest, DeferredFillingWaitsForTheFirstRequest)
{
    writeTestFile(user("a.db"), "a");
    EXPECT_EQ(page.tree_widget->topLevelItemCount(), 0);
    page.ensure_tree_loaded();
    EXPECT_EQ(page.tree_widget->topLevelItemCount(), 1);
    writeTestFile(user("b.db"), "b");
    page.ensure_tree_loaded();
    EXPECT_EQ(page.tree_widget->rowForTreePath("user/b.db"), nullptr) << "filled once only";
}

TEST_F(LibraryPageTest, ImportReportsVanishedFilesAndSkipsACorpusInUse)
{
    const QString a = writeTestFile(dir.filePath("in/a.db"), "A");
    const QString b = writeTestFile(dir.filePath("in/b.db"), "B");
    const QString gone = dir.filePath("in/gone.db");
    {
        UserAnswers answers;
        page.import_files({a, gone, b});
        ASSERT_EQ(answers.seen.size(), 1);
        EXPECT_EQ(answers.seen[0].toStdString(),
                  QStringLiteral("Information: Import results\nThe following files were imported:\n"
                                 "%1\n%2\n\n\nThe following file could not be imported:\n%3")
                      .arg(a, b, gone)
                      .toStdString());
    }
    ASSERT_NE(page.tree_widget->rowForTreePath("user/a.db"), nullptr)
        << "rebuilt after the message";

    // a.db becomes the target corpus: a second import must not replace it.
    QSignalSpy warnings(&page, &WidgetLibraryManager::signalWarning);
    page.tree_widget->set_selected_role_with_path("user", "a.db", "Tar");
    writeTestFile(a, "new A");
    UserAnswers answers;
    page.import_files({a});
    EXPECT_EQ(answers.seen.value(0),
              "Information: Import results\nThe following file could not be imported:\n" + a);
    EXPECT_EQ(warnings.size(), 1);
    QFile f(user("a.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "A");
}

TEST_F(LibraryPageTest, ExportAsksAboutTheZipReallyWrittenAndImportMerges)
{
    writeTestFile(user("a.db"), "a");
    writeTestFile(dir.filePath("backup.tar"), "an unrelated file");
    writeTestFile(dir.filePath("backup.zip"), "old archive");
    {
        UserAnswers answers({"No"});
        page.export_library(dir.filePath("backup.tar"));
        EXPECT_EQ(answers.seen, QStringList({"Warning: The file already exists.\nDo you want to "
                                             "overwrite the existing file?"}));
    }
    {
        UserAnswers answers({"Yes"});
        page.export_library(dir.filePath("backup.tar"));
        EXPECT_EQ(answers.seen.value(1), "Information: The library has been exported.");
    }
    QFile tar(dir.filePath("backup.tar"));
    ASSERT_TRUE(tar.open(QIODevice::ReadOnly));
    EXPECT_EQ(tar.readAll(), "an unrelated file");

    QFile::remove(user("a.db"));
    {
        UserAnswers answers({"Yes"});
        page.import_library(dir.filePath("backup.zip"));
        EXPECT_EQ(answers.seen.value(1), "Information: The library has been imported.");
        EXPECT_TRUE(QFileInfo::exists(user("a.db")));
        EXPECT_NE(page.tree_widget->rowForTreePath("user/a.db"), nullptr);
    }

    UserAnswers failing({"Yes"});
    page.import_library(dir.filePath("backup.tar"));
    EXPECT_TRUE(failing.seen.value(1).startsWith(
        "Information: The library could not be imported.\nThe error is as follows:\n"))
        << failing.seen.join("|").toStdString();
}

TEST_F(LibraryPageTest, ShowOnlineClickRebuildsAndCountsAsFirstFilling)
{
    writeTestFile(page.tree_widget->path_to_default_library + "/available_corpora.json",
                  R"({"schema_version": 2, "library": "corpora", "resource_version": "v2",
                      "entries": [{"path": "r.db"}]})");
    QTest::mouseClick(page.checkbox_show_online, Qt::LeftButton);
    EXPECT_TRUE(page.treeLoaded());
    EXPECT_EQ(page.tree_widget->rowForTreePath("default/r.db"), nullptr);
    EXPECT_FALSE(libraryViewPreferences("corpus").showOnline);
    QTest::mouseClick(page.checkbox_show_online, Qt::LeftButton);
    EXPECT_NE(page.tree_widget->rowForTreePath("default/r.db"), nullptr);
}

} // namespace
} // namespace lexmera
