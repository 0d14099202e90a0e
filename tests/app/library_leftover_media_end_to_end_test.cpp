// Folders named like media folders in the corpus library of the real main
// window that no Delete of this library left: a user's folder "notes_iav"
// holding two corpora, "talks_iav" holding the very input of a build,
// "photos_iav" holding pictures, and "m_iav" that another program's archive
// import is filling ahead of its "m.db". None is listed as a leftover, and
// builds (the Files builder) and file imports of those names leave every file
// in them. A folder that a Delete marked but that holds a corpus file another
// program uses, or the input of a build, is listed as a leftover and refused
// in words by its Delete and by the build, removing nothing; a marked
// leftover of media alone goes with its Delete. A Delete of a corpus whose
// media folder holds a file that another running program keeps locked is
// refused in words before the question, removing nothing, and deletes all
// once that program has let go.
#include "app/main_window.h"

#include "../manager/killed_replacement.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "corpus/create/media_folder_removal.h"
#include "library_window_fixture.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "widgets/file_list.h"

#include <QCheckBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class LibraryLeftoverMediaTest : public LibraryWindowTest
{
protected:
    // The user's rows, a leftover's marked.
    QStringList userRows() const
    {
        QStringList rows;
        for (const LibraryEntry &entry : tree()->entries()) {
            if (entry.in_user)
                rows << entry.local_tree_path +
                            (entry.leftover_media.isEmpty() ? "" : " (leftover media folder)");
        }
        return rows;
    }

    static void keepManagerOpen(UserAnswers &answers)
    {
        answers.onDialog = [](QDialog *dialog) {
            if (!qobject_cast<WidgetCorpusManager *>(dialog))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        };
    }

    // Builds NAME.db from FILES through the Files builder page, as the user
    // does, and gives the boxes the user saw.
    QStringList build(const QString &name, const QStringList &files)
    {
        WidgetRawFilesCorpusBuilder *builder = window->corpusManager->widgetRawFilesCorpusBuilder;
        window->corpusManager->tabs->setCurrentIndex(1);
        builder->lineEditCorpusName->setText(name);
        builder->clear_raw_files();
        builder->listWidgetFilesList->addFiles(files);
        builder->widgetRawOptions->indexerOptions->checkBoxBuildIndexes->setChecked(false);
        UserAnswers answers({"OK"});
        keepManagerOpen(answers);
        QTest::mouseClick(builder->pushButtonCreate, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !builder->isBuilding(); }, 60000));
        // The box that ends the build comes after it.
        QTest::qWait(50);
        window->corpusManager->tabs->setCurrentIndex(0);
        return answers.seen;
    }

    QString text(const char *relative, const char *content)
    {
        return writeTestFile(dir.filePath(QString("texts/") + relative), content);
    }
};

TEST_F(LibraryLeftoverMediaTest, FoldersThatNoDeleteLeftAreNeitherListedNorRemoved)
{
    const QString a = buildLibraryTestCorpus(userFolder + "/notes_iav/a.db", false);
    const QString b = buildLibraryTestCorpus(userFolder + "/notes_iav/b.db", false);
    const QString input =
        writeTestFile(userFolder + "/talks_iav/input.txt", "We talked at length.");
    writeTestFile(userFolder + "/talks_iav/rec.mp3", "a recording");
    writeTestFile(userFolder + "/photos_iav/holiday.jpg", "a picture");
    writeTestFile(userFolder + "/m_iav/images/1.png", "an import's file");
    const QStringList before = everythingBelow(userFolder);
    openLibrary();
    EXPECT_EQ(userRows(), QStringList({"user/notes_iav/a.db", "user/notes_iav/b.db"}));

    const std::pair<QString, QString> builds[] = {
        {"notes", text("n.txt", "Notes on notes.")},
        {"talks", input},
        {"photos", text("p.txt", "Photos of a holiday.")}};
    for (const auto &[name, from] : builds) {
        SCOPED_TRACE(name.toStdString());
        const QStringList seen = build(name, {from});
        EXPECT_EQ(seen.filter("Warning").join('|').toStdString(), "");
        EXPECT_TRUE(QFileInfo(userFolder + "/" + name + ".db").isFile());
    }
    // And a corpus file imported under a name of them.
    const QString notes = buildLibraryTestCorpus(dir.filePath("in/notes.db"), false);
    {
        UserAnswers answers;
        keepManagerOpen(answers);
        page->import_files({notes});
        EXPECT_EQ(answers.seen, QStringList({"Import results: All files imported."}));
    }

    QStringList after = everythingBelow(userFolder);
    for (const char *corpus : {"notes.db", "photos.db", "talks.db"})
        after.removeOne(corpus);
    EXPECT_EQ(after, before) << "every file of those folders stays";
    EXPECT_EQ(readTestFile(input), "We talked at length.");
    EXPECT_EQ(userRows(), QStringList({"user/notes.db", "user/notes_iav/a.db",
                                       "user/notes_iav/b.db", "user/photos.db", "user/talks.db"}));
    window->corpusManager->accept();
}

// A marked folder holding a corpus that another running program holds as its
// target corpus: its leftover row's Delete is refused in words, before the
// question; the build of a corpus of that name too. A marked folder holding
// the build's input refuses the build in words. What a Delete marked and
// holds media alone goes with its row's Delete.
TEST_F(LibraryLeftoverMediaTest, AMarkedFolderHoldingACorpusOrABuildsInputIsRefusedInWords)
{
    const QString a = buildLibraryTestCorpus(userFolder + "/notes_iav/a.db", false);
    ASSERT_TRUE(markMediaFolderForRemoval(userFolder + "/notes.db"));
    const QString input =
        writeTestFile(userFolder + "/talks_iav/input.txt", "We talked at length.");
    ASSERT_TRUE(markMediaFolderForRemoval(userFolder + "/talks.db"));
    writeTestFile(userFolder + "/old_iav/images/old.png", "old media");
    ASSERT_TRUE(markMediaFolderForRemoval(userFolder + "/old.db"));
    const QStringList before = everythingBelow(userFolder);
    ReplacementChild other({"role", a});
    ASSERT_TRUE(other.startUntilReady());
    openLibrary();
    EXPECT_EQ(userRows(), QStringList({"user/notes.db (leftover media folder)",
                                       "user/notes_iav/a.db", "user/old.db (leftover media folder)",
                                       "user/talks.db (leftover media folder)"}));

    const QString notesRefusal = "The leftover media folder was not deleted.\n\nThe media folder " +
                                 userFolder +
                                 "/notes_iav is not removed, because it holds corpus files, which "
                                 "are not media. Move them out of it first.\n\na.db";
    EXPECT_EQ(clickDelete("notes.db").join('|').toStdString(), "")
        << "refused before the user is asked";
    EXPECT_EQ(takeWarning().toStdString(), notesRefusal.toStdString());
    const QStringList seen = build("notes", {text("n.txt", "Notes on notes.")});
    EXPECT_EQ(seen.join('|').toStdString(),
              ("Warning: Corpus creation failed.\n\nThe media folder " + userFolder +
               "/notes_iav is not removed, because it holds corpus files, which are not media. "
               "Move them out of it first.\na.db")
                  .toStdString());
    EXPECT_EQ(build("talks", {input}).join('|').toStdString(),
              ("Warning: Corpus creation failed.\n\nThe media folder " + userFolder +
               "/talks_iav is not removed, because it holds files that are to be read from it. "
               "Move them out of it first.\ninput.txt")
                  .toStdString());
    EXPECT_EQ(everythingBelow(userFolder), before) << "nothing removed, nothing built";
    ASSERT_TRUE(other.closeInputAndWait()) << "the other program's corpus is whole";

    EXPECT_EQ(clickDelete("old.db").join('|').toStdString(),
              ("Confirm Deletion: Are you sure you want to delete the leftover media folder: " +
               userFolder +
               "/old_iav?\n\nIt holds 1 file (9.0 B). The corpus old.db, whose media it held, was "
               "deleted before.")
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/old_iav"));
    EXPECT_EQ(tree()->rowForTreePath("user/old.db"), nullptr);
    window->corpusManager->accept();
}

// Other running programs (real child processes) hold files in the media
// folder of story.db, as a player or a sync tool may: one a shared record
// lock on a recording, the system's flock tool a shared whole-file lock on a
// picture. The Delete is refused before the user is asked, naming both
// files, and the corpus and each file stay. Once those programs have let go,
// the Delete asks as usual and removes the corpus and the whole folder.
TEST_F(LibraryLeftoverMediaTest, MediaFilesThatOtherProgramsHoldKeepTheCorpusUntilTheyLetGo)
{
    const QString story = buildLibraryTestCorpus(userFolder + "/story.db", false);
    const QString media = userFolder + "/story_iav";
    const QString picture = writeTestFile(media + "/images/a.png", "a picture");
    const QString recording = writeTestFile(media + "/audio/rec.mp3", "a recording");
    const QStringList before = everythingBelow(userFolder);
    ReplacementChild player({"lock", recording});
    ASSERT_TRUE(player.startUntilReady());
    QProcess viewer;
    viewer.start("flock", {"--shared", picture, "sh", "-c", "echo ready; exec cat"});
    ASSERT_TRUE(viewer.waitForReadyRead(30000)) << viewer.errorString().toStdString();
    ASSERT_EQ(viewer.readAllStandardOutput(), "ready\n");
    openLibrary();

    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(), "")
        << "refused before the user is asked";
    EXPECT_EQ(takeWarning().toStdString(),
              ("The corpus \"story.db\" was not deleted.\n\nThe media folder " + media +
               " is not removed, because a running program holds files in it. Wait for that "
               "program to finish, or close it, first.\n\naudio/rec.mp3\nimages/a.png")
                  .toStdString());
    EXPECT_EQ(everythingBelow(userFolder), before) << "nothing removed";
    EXPECT_NE(tree()->rowForTreePath("user/story.db"), nullptr);

    ASSERT_TRUE(player.closeInputAndWait());
    viewer.closeWriteChannel();
    ASSERT_TRUE(viewer.waitForFinished(30000));
    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(),
              ("Confirm Deletion: Are you sure you want to delete the corpus: story.db?\n\nThis "
               "will remove both the corpus data and its library entry.\n\nThe media folder "
               "beside it goes too, with all it holds (2 files (20.0 B)): " +
               media)
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(story));
    EXPECT_FALSE(QFileInfo::exists(media));
    EXPECT_EQ(tree()->rowForTreePath("user/story.db"), nullptr);
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
