// A named pipe where SQLite keeps a side file of a corpus ("x.db-journal",
// "x.db-wal"), met in the real main window. SQLite opens that file by itself
// at a read, and on a pipe that open would wait for a writer for good. The
// library lists the corpus with the sentence that says why it cannot be
// opened; the Target pick, a KWIC search on the corpus that already was the
// target and a Save of it refuse it with that sentence; an archive export
// leaves it out and names it; a Save onto such a corpus replaces it; the other corpora of the
// library list and work as before; and the pipe is never opened.
#include "app/main_window.h"

#include "../corpus/zip_entries.h"
#include "../manager/ui/user_answers.h"
#include "../test_watchdog.h"
#include "../tools/kwic/ui/kwic_ui_corpora.h"
#include "../unwritten_pipe.h"
#include "../widgets/file_dialog_answer.h"
#include "library_window_fixture.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_toggle_push_button.h"
#include "tab_window_kit.h"
#include "tools/kwic/ui/kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace lexmera {
namespace {

const QMap<QString, QByteArray> kTexts = {{"a.txt", "The cat sat on the mat."},
                                          {"b.txt", "A dog ran far and a cat sat down."}};

// The side file's suffix is the test's parameter.
class PipedSideFileTest : public LibraryWindowTest,
                          public ::testing::WithParamInterface<const char *>
{
protected:
    PipedSideFileTest() : LibraryWindowTest(QSize(1280, 900)) {}

    // NAME.db built by the real creator, in the user's library.
    QString corpus(const QString &name)
    {
        const QString built = kwic_ui_test::buildCorpus(dir.filePath("build"), name, {kTexts, {}});
        const QString path = userFolder + "/" + name + ".db";
        QDir().mkpath(userFolder);
        EXPECT_TRUE(QFile::copy(built, path));
        return path;
    }

    // Keeps the corpus manager (and a busy box) open, saves into TARGET when
    // a file dialog comes, and rejects any other dialog.
    void answerDialogs(UserAnswers &answers, const QString &target = QString())
    {
        answers.onDialog = [target](QDialog *dialog) {
            if (qobject_cast<WidgetCorpusManager *>(dialog) ||
                qobject_cast<QProgressDialog *>(dialog))
                return;
            if (auto *chooser = qobject_cast<QFileDialog *>(dialog); chooser && !target.isEmpty()) {
                chooser->setDirectory(QFileInfo(target).absolutePath());
                typeFileName(chooser, QFileInfo(target).fileName());
                QTimer::singleShot(0, chooser, &QDialog::accept);
                return;
            }
            QTimer::singleShot(0, dialog, &QDialog::reject);
        };
    }

    QWidget *action(const QString &fileName, const QString &name)
    {
        QTreeWidgetItem *found = row(fileName);
        return found ? tree()->actionCell(found)->control(name) : nullptr;
    }

    QLabel *nameLabel(const QString &fileName)
    {
        QTreeWidgetItem *found = row(fileName);
        return found ? tree()->primaryGroup(found)->findChild<QLabel *>() : nullptr;
    }

    // A KWIC search for "cat" in the target corpus: the hits shown and the
    // boxes of the run, each answered.
    QPair<QString, QStringList> kwicSearchForCat()
    {
        auto *kwic = showToolTab<Kwic>(*window, "KWIC");
        if (!kwic)
            return {"no KWIC tab", {}};
        UserAnswers answers;
        kwic->kwicController()->comboBoxSearchTerm->setCurrentText(QString());
        QTest::keyClicks(kwic->kwicController()->comboBoxSearchTerm, "cat");
        QTest::keyClick(kwic->kwicController()->comboBoxSearchTerm, Qt::Key_Return);
        if (!kwic_ui_test::waitForIdle(*kwic))
            return {"the search did not end", {}};
        const bool answered = QTest::qWaitFor(
            [&] {
                return !QApplication::activeModalWidget() &&
                       kwic->warningQueue()->pending().isEmpty() &&
                       !kwic->warningQueue()->currentBox();
            },
            10000);
        EXPECT_TRUE(answered) << answers.seen.join('\n').toStdString();
        return {kwic->kwicViewer()->labelTotalHits->text(), answers.seen};
    }
};

TEST_P(PipedSideFileTest, ACorpusWithAPipeBesideItIsRefusedInWordsAndTheOthersWork)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(300));
    const QString suffix = QString::fromLatin1(GetParam());
    const QString x = corpus("x");
    const QString y = corpus("y");
    const QString refusal = "The corpus database \"" + x + "\" cannot be opened: \"x.db" + suffix +
                            "\" beside it is a named pipe, not a regular file. Remove or rename "
                            "\"x.db" +
                            suffix + "\", then try again.";

    // x is the target already when the pipe appears beside it.
    {
        UserAnswers answers;
        answerDialogs(answers);
        openLibrary();
        QTest::mouseClick(action("x.db", "Tar"), Qt::LeftButton);
        window->corpusManager->accept();
    }
    ASSERT_EQ(window->tar_corpus_path, x);
    UnwrittenPipe pipe(x + suffix);
    ASSERT_TRUE(pipe.made());

    // The search ends, with the sentence.
    const auto refused = kwicSearchForCat();
    EXPECT_EQ(refused.second, QStringList({"Warning: " + refusal}));
    EXPECT_EQ(refused.first, "0");

    // The listing names the corpus; y is listed as ever.
    UserAnswers answers;
    answerDialogs(answers);
    openLibrary();
    tree()->update_tree(); // listed afresh, as after an import
    ASSERT_NE(nameLabel("x.db"), nullptr);
    EXPECT_EQ(nameLabel("x.db")->text(), "x.db (cannot be opened)");
    EXPECT_EQ(nameLabel("x.db")->toolTip(), refusal);
    EXPECT_EQ(row("x.db")->toolTip(1), refusal);
    ASSERT_NE(nameLabel("y.db"), nullptr);
    EXPECT_EQ(nameLabel("y.db")->text(), "y.db");

    // A Target pick: y is taken; x is refused and y stays the target.
    QTest::mouseClick(action("y.db", "Tar"), Qt::LeftButton);
    ASSERT_EQ(window->tar_corpus_path, y);
    QTest::mouseClick(action("x.db", "Tar"), Qt::LeftButton);
    ASSERT_TRUE(window->lastWarningBox());
    EXPECT_EQ(window->lastWarningBox()->text(),
              "The selected target corpus \"x.db\" could not be loaded.\nReason: " + refusal);
    window->lastWarningBox()->close();
    EXPECT_EQ(window->tar_corpus_path, y);

    // A Save of x is refused with the sentence, and leaves nothing behind.
    const QString saved = dir.filePath("saved");
    QDir().mkpath(saved);
    {
        UserAnswers save({"Yes"});
        answerDialogs(save, saved + "/copy.db");
        QTest::mouseClick(action("x.db", "Save"), Qt::LeftButton);
        const QString box = save.seen.filter("Corpus Error: ").join('|');
        EXPECT_TRUE(box.startsWith("Corpus Error: The Corpus could not be saved to: " + saved +
                                   "/copy.db\n\n"))
            << save.seen.join('|').toStdString();
        EXPECT_TRUE(box.contains(refusal)) << box.toStdString();
        EXPECT_EQ(QDir(saved).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // A Save onto a corpus with a pipe beside it replaces that corpus; the
    // pipe, stale as any side file there, goes with it.
    const QString onto = saved + "/onto.db";
    ASSERT_TRUE(QFile::copy(x, onto));
    {
        UnwrittenPipe ontoPipe(onto + suffix);
        ASSERT_TRUE(ontoPipe.made());
        UserAnswers save({"Yes"});
        answerDialogs(save, onto);
        QTest::mouseClick(action("y.db", "Save"), Qt::LeftButton);
        EXPECT_EQ(save.seen.filter("Corpus ").join('|'), "Corpus Saved: Corpus saved to: " + onto);
        EXPECT_FALSE(QFileInfo::exists(onto + suffix));
        EXPECT_FALSE(ontoPipe.opened()) << "the save waited on the pipe";
    }

    // The archive export leaves x out, names it, and writes the rest.
    const int boxes = answers.seen.size();
    const QString archive = dir.filePath("library.zip");
    page->export_library(archive);
    EXPECT_EQ(answers.seen.mid(boxes).join('|'),
              "Information: The library has been exported.\n\nThe following corpus cannot be "
              "opened and was left out of the archive:\nuser/x.db");
    const QStringList members = zipEntryNames(archive);
    EXPECT_TRUE(members.contains("user/y.db")) << members.join(' ').toStdString();
    EXPECT_FALSE(members.contains("user/x.db")) << members.join(' ').toStdString();
    window->corpusManager->accept();

    // y searches as ever.
    const auto found = kwicSearchForCat();
    EXPECT_EQ(found.first, "2");
    EXPECT_EQ(found.second, QStringList());
    EXPECT_FALSE(pipe.opened()) << "a read waited on the pipe";
}

INSTANTIATE_TEST_SUITE_P(SideFiles, PipedSideFileTest, ::testing::Values("-journal", "-wal"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.param + 1);
                         });

} // namespace
} // namespace lexmera
