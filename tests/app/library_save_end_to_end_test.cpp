// Save in a row of the corpus library of the real main window writes a copy
// of the corpus where the user chooses. The copy is read out through SQLite:
// a corpus that a killed writer left half written is saved whole, with its
// contents from before that write, over an existing file whose journal is
// not played into it. A file that is no database is copied as it is; a save
// that fails leaves the existing file as it was and no temporary file.
#include "app/main_window.h"

#include "../corpus/killed_writer.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../widgets/file_dialog_answer.h"
#include "base/global.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_library_manager.h"
#include "older_corpus.h"
#include "tab_window_kit.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class LibrarySaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        ASSERT_TRUE(dir.isValid());
        window = showMainWindowOnBundledResources(dir);
        ASSERT_NE(window, nullptr);
        userFolder = userCorpusFolder(*window);
        page = qobject_cast<WidgetLibraryManager *>(
            window->corpusManager->widgetPreBuiltCorpusBuilder);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(QDir().mkpath(savedFolder()));
    }
    void TearDown() override
    {
        closeMainWindow(window);
        Global::resetToDefaults();
    }

    QString savedFolder() const { return dir.filePath("saved"); }

    // The library as the user sees it in the open corpus manager. Listing a
    // corpus writes to it (its `indexed` flag), so a write left unfinished
    // comes after.
    void openLibrary()
    {
        window->actionOpen_CorpusManager->trigger();
        window->corpusManager->_ensure_library_tree_loaded();
    }

    // Clicks Save in the row of the user's corpus FILE_NAME, chooses TARGET
    // in the save dialog (whose caption goes to `caption`) and answers the
    // question about replacing it with Yes; gives the boxes seen.
    QStringList clickSave(const QString &fileName, const QString &target)
    {
        TreeWidgetLibrary *tree = page->tree_widget;
        QTreeWidgetItem *row = tree->rowForTreePath("user/" + fileName);
        if (!row) {
            ADD_FAILURE() << "no row for " << fileName.toStdString();
            return {};
        }
        UserAnswers answers({"Yes"});
        answers.onDialog = [this, target](QDialog *dialog) {
            if (qobject_cast<WidgetCorpusManager *>(dialog))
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

    QTemporaryDir dir;
    QString userFolder;
    QString caption;
    std::unique_ptr<MainWindow> window;
    WidgetLibraryManager *page = nullptr;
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
    EXPECT_EQ(clickSave("gone.db", goneTarget).filter("Corpus Error: ").join('|'),
              "Corpus Error: The Corpus could not be saved to: " + goneTarget);
    EXPECT_EQ(readTestFile(goneTarget), "the user's file");
    EXPECT_EQ(readTestFile(goneTarget + "-journal"), "its journal");
    EXPECT_EQ(hiddenFilesBelow(savedFolder()), QStringList()) << "no temporary file is left";
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
