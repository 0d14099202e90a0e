// A new user's road through the corpus library of the real main window, with
// the real resource tree and a fresh per-user folder: the demo corpus under
// "Official" > "00_Demos", a corpus built with "Use as target corpus" under
// "User" with Tar on, one built without indexes indexed from its row, its
// details, and its deletion once it holds no role.
#include "app/main_window.h"

#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "base/global.h"
#include "corpus/corpus_index_state.h"
#include "corpus/tokens/builder_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_corpus_viewer.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_library_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "test_base_names.h"
#include "widgets/file_list.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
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

class LibraryRoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        corpusManagerSettings().resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<MainWindow>(
            qApp,
            baseNamesIn(QStringLiteral(LEXMERA_SOURCE_DIR "/to_include"), dir.filePath("data")));
        window->show();
        ASSERT_TRUE(window->showPostViewActions());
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

    WidgetTogglePushButton *roleButton(const QString &treePath, const QString &name)
    {
        QTreeWidgetItem *row = tree->rowForTreePath(treePath);
        return row ? tree->actionCell(row)->control<WidgetTogglePushButton>(name) : nullptr;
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
    {
        UserAnswers none;
        keepManagerOpen(none);
        QTest::mouseClick(
            tree->actionCell(tree->rowForTreePath("user/story.db"))->control("Delete"),
            Qt::LeftButton);
        EXPECT_TRUE(none.seen.isEmpty());
    }
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0][0].toString().contains("in use as the target corpus"));
    QTest::mouseClick(roleButton("user/story.db", "Tar"), Qt::LeftButton);
    EXPECT_EQ(roles.last().at(0).toString(), "none");
    {
        UserAnswers yes({"Yes"});
        keepManagerOpen(yes);
        QTest::mouseClick(
            tree->actionCell(tree->rowForTreePath("user/story.db"))->control("Delete"),
            Qt::LeftButton);
        EXPECT_EQ(yes.count("Confirm Deletion: "), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(story));
    EXPECT_EQ(tree->rowForTreePath("user/story.db"), nullptr);

    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
