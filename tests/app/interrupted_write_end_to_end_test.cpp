// A corpus that a writer killed in the middle of its write left behind, met
// in the real main window: picked as target in the corpus library it is
// taken, listed and searched, with its contents from before the write; the
// library's file import takes it; and where the unfinished write cannot be
// undone (a read-only folder) both say so in words, with the way to repair it.
#include "app/main_window.h"

#include "../corpus/killed_writer.h"
#include "../manager/ui/user_answers.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../widgets/file_dialog_answer.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "search/ui/corpus_list_viewer.h"
#include "tab_window_kit.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace lexmera {
namespace {

const QMap<QString, QByteArray> kTexts = {{"a.txt", "The cat sat on the mat."},
                                          {"b.txt", "A dog ran far and a cat sat down."}};

// The corpus manager is a modal window itself and the import's busy box a
// window-modal one: both stay; a file dialog gets FILE chosen (when given);
// any other dialog is rejected.
void answerDialogs(UserAnswers &answers, const QString &file = QString())
{
    answers.onDialog = [file](QDialog *dialog) {
        if (qobject_cast<WidgetCorpusManager *>(dialog) || qobject_cast<QProgressDialog *>(dialog))
            return;
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        if (chooser && !file.isEmpty()) {
            chooser->setDirectory(QFileInfo(file).absolutePath());
            typeFileName(chooser, QFileInfo(file).fileName());
            QTimer::singleShot(0, chooser, &QDialog::accept);
        } else {
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    };
}

class InterruptedWriteTest : public LibraryWindowTest
{
protected:
    InterruptedWriteTest() : LibraryWindowTest(QSize(1280, 900)) {}

    // NAME.db built by the real creator in FOLDER.
    QString corpus(const QString &folder, const QString &name)
    {
        const QString built = kwic_ui_test::buildCorpus(dir.filePath("build"), name, {kTexts, {}});
        const QString path = folder + "/" + name + ".db";
        EXPECT_TRUE(QFile::copy(built, path));
        return path;
    }

    void clickTar(const QString &fileName)
    {
        TreeWidgetLibrary *tree = page->tree_widget;
        QTreeWidgetItem *row = tree->rowForTreePath("user/" + fileName);
        ASSERT_NE(row, nullptr) << fileName.toStdString();
        QTest::mouseClick(tree->actionCell(row)->control<WidgetTogglePushButton>("Tar"),
                          Qt::LeftButton);
    }

    // The text of the box of the library's file import of FILE.
    QString importFile(const QString &file)
    {
        UserAnswers answers;
        answerDialogs(answers, file);
        QTest::mouseClick(page->findChild<QPushButton *>("btn_add_db"), Qt::LeftButton);
        EXPECT_EQ(answers.seen.size(), 1) << answers.seen.join("\n").toStdString();
        return answers.seen.value(0);
    }
};

TEST_F(InterruptedWriteTest, PickedAsTargetTheCorpusIsTakenListedAndSearched)
{
    const QString pets = corpus(userFolder, "pets");
    UserAnswers answers;
    answerDialogs(answers);
    openLibrary();
    const QStringList tables = databaseTables(pets);
    const QStringList before = leaveHotJournal(pets);
    clickTar("pets.db");
    EXPECT_FALSE(window->lastWarningBox() && window->lastWarningBox()->isVisible())
        << window->lastWarningBox()->text().toStdString();
    window->corpusManager->accept();
    EXPECT_EQ(window->tar_corpus_path, pets);
    EXPECT_EQ(window->tarCorpusViewer->labelName->text(), "pets");
    EXPECT_EQ(window->tarCorpusViewer->labelRange->text(), "2");
    EXPECT_EQ(listedFiles(*window->tarCorpusViewer), QStringList({"a.txt", "b.txt"}));
    EXPECT_FALSE(QFileInfo::exists(pets + "-journal"));
    EXPECT_EQ(integrityCheck(pets), QStringList{"ok"});
    // The pane keeps a table of its own in the corpus.
    EXPECT_EQ(databaseContents(pets, tables), before);

    auto *kwic = showToolTab<Kwic>(*window, "KWIC");
    ASSERT_NE(kwic, nullptr);
    QTest::keyClicks(kwic->kwicController()->comboBoxSearchTerm, "cat");
    QTest::keyClick(kwic->kwicController()->comboBoxSearchTerm, Qt::Key_Return);
    ASSERT_TRUE(kwic_ui_test::waitForIdle(*kwic));
    EXPECT_EQ(kwic->kwicViewer()->labelTotalHits->text(), "2");
    EXPECT_EQ(integrityCheck(pets), QStringList{"ok"});
}

TEST_F(InterruptedWriteTest, TheLibraryImportTakesTheCorpus)
{
    QDir().mkpath(dir.filePath("in"));
    const QString outside = corpus(dir.filePath("in"), "pets");
    const QStringList before = leaveHotJournal(outside);
    openLibrary();
    EXPECT_EQ(importFile(outside), "Import results: All files imported.");
    window->corpusManager->accept();

    const QString imported = userFolder + "/pets.db";
    EXPECT_FALSE(QFileInfo::exists(imported + "-journal"));
    EXPECT_EQ(integrityCheck(imported), QStringList{"ok"});
    EXPECT_EQ(databaseContents(imported), before);
}

// In a folder Lexmera may not write to, the unfinished write cannot be
// undone: the role pick and the import refuse the corpus, in words that name
// it and the way to repair it, and never as "not a corpus database".
TEST_F(InterruptedWriteTest, WhereItCannotBeRepairedBothSayHowToRepairIt)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to read-only folders";
    const QString pets = corpus(userFolder, "pets");
    QDir().mkpath(dir.filePath("in"));
    const QString outside = corpus(dir.filePath("in"), "outside");
    const auto repair = [](const QString &path) {
        return "The corpus database \"" + path +
               "\" was left unfinished by an interrupted write and must be repaired before it "
               "can be read. To repair it, give Lexmera permission to write to the file and to "
               "its folder and open it again: the interrupted write is then undone.";
    };
    UserAnswers answers;
    answerDialogs(answers);
    openLibrary();
    const QStringList before = leaveHotJournal(pets);
    const QStringList outsideBefore = leaveHotJournal(outside);
    {
        ReadOnlyFolder libraryFolder(userFolder);
        ReadOnlyFolder importFolder(dir.filePath("in"));
        clickTar("pets.db");
        ASSERT_TRUE(window->lastWarningBox());
        EXPECT_EQ(window->lastWarningBox()->text(),
                  "The selected target corpus \"pets.db\" could not be loaded.\nReason: " +
                      repair(pets));
        window->lastWarningBox()->close();
        EXPECT_EQ(window->tar_corpus_path, "");

        const QString text = importFile(outside);
        EXPECT_TRUE(text.endsWith(outside + ": The file cannot be opened as a corpus database. (" +
                                  repair(outside) + ")"))
            << text.toStdString();
    }
    window->corpusManager->accept();
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/outside.db"));
    EXPECT_EQ(integrityCheck(pets), QStringList{"ok"});
    EXPECT_EQ(databaseContents(pets), before);
    EXPECT_EQ(integrityCheck(outside), QStringList{"ok"});
    EXPECT_EQ(databaseContents(outside), outsideBefore);
}

} // namespace
} // namespace lexmera
