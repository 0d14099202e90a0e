// A folder at the name of a corpus's journal ("z.db-journal"), left beside a
// corpus that was deleted, as the user meets it in the real main window: a
// build of "z" on the builder page and a Save onto z.db from the library are
// refused with the sentence the library listing gives for it (what stands
// there, and what to remove or rename), nothing is put at z.db and the
// folder stays; the builder page's bar is back at 0 after the failed build.
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "../widgets/file_dialog_answer.h"
#include "library_window_fixture.h"

#include "manager/ui/cell_button_group.h"
#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "widgets/file_list.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// What the library listing says of the corpus at CORPUS with a folder at the
// name of its journal.
QString folderSentence(const QString &corpus)
{
    const QString journal = QFileInfo(corpus).fileName() + "-journal";
    return QStringLiteral("The corpus database \"%1\" cannot be opened: \"%2\" beside it is a "
                          "folder, not a regular file. Remove or rename \"%2\", then try again.")
        .arg(corpus, journal);
}

class JournalNamedFolderTest : public LibraryWindowTest
{
protected:
    // The builder page of the open corpus manager, set to build the corpus
    // NAME from one text.
    WidgetRawFilesCorpusBuilder *builderPageFor(const QString &name)
    {
        window->actionOpen_CorpusManager->trigger();
        WidgetCorpusManager *manager = window->corpusManager;
        manager->tabs->setCurrentIndex(1);
        WidgetRawFilesCorpusBuilder *builder = manager->widgetRawFilesCorpusBuilder;
        builder->lineEditCorpusName->setText(name);
        builder->listWidgetFilesList->addFiles(
            {writeTestFile(dir.filePath("in/a.txt"), "The cat sat on the mat.")});
        return builder;
    }

    // Presses "Create" on BUILDER and waits for the build to end; gives the
    // boxes it showed.
    QStringList create(WidgetRawFilesCorpusBuilder *builder)
    {
        UserAnswers answers;
        QTest::mouseClick(builder->pushButtonCreate, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return !builder->isBuilding(); }, 60000))
            ADD_FAILURE() << "the build did not end";
        if (!QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 10000))
            ADD_FAILURE() << "a box stayed open";
        return answers.seen;
    }
};

// The build fails at its last step, where its corpus is put in place, in the
// listing's words; the bar, which a build of another corpus left at 100, is
// back at 0.
TEST_F(JournalNamedFolderTest, ABuildIsRefusedInTheListingsWordsAndItsBarGoesBackTo0)
{
    WidgetRawFilesCorpusBuilder *builder = builderPageFor("fine");
    const QStringList fine = create(builder);
    ASSERT_EQ(fine.size(), 1) << fine.join('\n').toStdString();
    ASSERT_EQ(builder->progressBar->value(), 100);

    const QString corpus = userFolder + "/z.db";
    ASSERT_TRUE(QDir().mkpath(corpus + "-journal"));
    builder->lineEditCorpusName->setText("z");
    EXPECT_EQ(
        create(builder).join('\n').toStdString(),
        ("Warning: Corpus creation failed.\n\nFileError: " + folderSentence(corpus)).toStdString());
    EXPECT_EQ(builder->progressBar->value(), 0);
    EXPECT_FALSE(QFileInfo::exists(corpus));
    EXPECT_TRUE(QFileInfo(corpus + "-journal").isDir()) << "the user's folder stays";
    EXPECT_EQ(QDir(userFolder).entryList(QDir::Files | QDir::Hidden), QStringList({"fine.db"}))
        << "no temporary file is left";
    window->corpusManager->accept();
}

TEST_F(JournalNamedFolderTest, ASaveOntoTheCorpusIsRefusedInTheListingsWords)
{
    buildLibraryTestCorpus(userFolder + "/story.db", true);
    const QString saved = dir.filePath("saved");
    const QString target = saved + "/z.db";
    ASSERT_TRUE(QDir().mkpath(target + "-journal"));
    openLibrary();

    TreeWidgetLibrary *tree = page->tree_widget;
    QTreeWidgetItem *row = tree->rowForTreePath("user/story.db");
    ASSERT_NE(row, nullptr);
    UserAnswers answers({"Yes"});
    answers.onDialog = [target](QDialog *dialog) {
        if (qobject_cast<WidgetCorpusManager *>(dialog) ||
            qobject_cast<WidgetAIModelManager *>(dialog) || qobject_cast<QProgressDialog *>(dialog))
            return;
        if (auto *chooser = qobject_cast<QFileDialog *>(dialog)) {
            chooser->setDirectory(QFileInfo(target).absolutePath());
            typeFileName(chooser, QFileInfo(target).fileName());
            QTimer::singleShot(0, chooser, &QDialog::accept);
        } else {
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
    };
    QTest::mouseClick(tree->actionCell(row)->control("Save"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.count("Corpus ") > 0; }, 60000))
        << answers.seen.join('|').toStdString();
    EXPECT_EQ(answers.seen.filter("Corpus ").join('|').toStdString(),
              ("Corpus Error: The Corpus could not be saved to: " + target + "\n\n" +
               folderSentence(target))
                  .toStdString());
    EXPECT_EQ(QDir(saved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"z.db-journal"}))
        << "nothing is put at z.db, and no temporary file is left";
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
