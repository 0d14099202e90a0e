// A Delete in the corpus library of the real main window that cannot finish.
// A media folder part of which resists (a folder in it that cannot be
// emptied): the corpus file is deleted, the warning says so, with how many of
// the folder's files went, names the folder that still stands and the folder
// that refused, and the library lists the rest as a leftover media folder of
// that corpus, whose only action is Delete; that Delete asks naming the
// folder and what it holds, and removes it once nothing resists, and the
// status line then says so instead of the earlier warning. A program killed
// midway through a Delete (a real child, killed with SIGKILL once the corpus
// file is gone) leaves the same, marked as the Delete's: the next listing
// shows it, and the next Delete, or build, of that name removes it, so a new
// corpus never sits beside the old media.
#include "app/main_window.h"

#include "../manager/full_disk.h"
#include "../manager/killed_replacement.h"
#include "../manager/library_test_corpus.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "corpus/create/media_folder_removal.h"
#include "library_window_fixture.h"
#include "manager/library_files.h"
#include "manager/ui/tree_widget_corpus_library.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_indexer.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "widgets/file_list.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The question of a Delete of NAME whose media folder MEDIA holds what
// CONTENTS says.
QString corpusQuestion(const QString &name, const QString &media, const QString &contents)
{
    return "Confirm Deletion: Are you sure you want to delete the corpus: " + name +
           "?\n\nThis will remove both the corpus data and its library entry.\n\nThe media "
           "folder beside it goes too, with all it holds (" +
           contents + "): " + media;
}

// The question of a Delete of the leftover media folder MEDIA of story.db.
QString leftoverQuestion(const QString &media, const QString &contents)
{
    return "Confirm Deletion: Are you sure you want to delete the leftover media folder: " + media +
           "?\n\nIt holds " + contents +
           ". The corpus story.db, whose media it held, was "
           "deleted before.";
}

// The files below FOLDER, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class LibraryUnfinishedDeleteTest : public LibraryWindowTest
{
protected:
    QString story() const { return userFolder + "/story.db"; }
    QString media() const { return userFolder + "/story_iav"; }

    // Makes FOLDER resist the removal of what FILL puts into it, and gives
    // the system's reason for that: a user cannot remove what a read-only
    // folder holds; root, who may write anything, cannot remove what a
    // read-only file system mounted there holds (in the test's own
    // namespace, see runInsideFullDiskNamespace).
    QString resist(const QString &folder, const std::function<void()> &fill)
    {
        if (::geteuid() != 0) {
            fill();
            EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
            return QStringLiteral("Permission denied");
        }
        if (!mountSmallDisk(folder, 1024)) {
            ADD_FAILURE() << "no mount here";
            return QString();
        }
        fill();
        EXPECT_EQ(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                          MS_REMOUNT | MS_RDONLY, nullptr),
                  0)
            << std::strerror(errno);
        return QStringLiteral("Read-only file system");
    }

    // FOLDER resists no more: writable again, or without the file system
    // mounted on it (and so empty).
    void stopResisting(const QString &folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        if (::geteuid() != 0)
            ASSERT_EQ(::chmod(path.constData(), 0755), 0);
        else
            ASSERT_EQ(::umount(path.constData()), 0) << std::strerror(errno);
    }

    // Lists the library again, as the user does with the check box.
    void listAgain()
    {
        auto *showOnline = page->findChild<QCheckBox *>("checkbox_show_online");
        ASSERT_NE(showOnline, nullptr);
        QTest::mouseClick(showOnline, Qt::LeftButton);
        QTest::mouseClick(showOnline, Qt::LeftButton);
    }

    // The row of story.db is that of a leftover media folder: marked, the
    // folder in its tooltip, only Delete on.
    void expectLeftoverRow()
    {
        QTreeWidgetItem *leftover = row("story.db");
        ASSERT_NE(leftover, nullptr) << "the rest of the media folder has a row";
        EXPECT_EQ(shownName("story.db").toStdString(), "story.db (leftover media folder)");
        EXPECT_TRUE(leftover->toolTip(0).contains(media())) << leftover->toolTip(0).toStdString();
        EXPECT_FALSE(tree()->indexControl(leftover)->isVisible());
        for (const char *action : {"Tar", "Ref", "Info", "Save"})
            EXPECT_FALSE(tree()->actionCell(leftover)->control(action)->isEnabled()) << action;
        EXPECT_TRUE(tree()->actionCell(leftover)->control("Delete")->isEnabled());
    }

    // Builds story.db from a text and its image through the builder page.
    void buildStoryWithAnImage()
    {
        WidgetRawFilesCorpusBuilder *builder = window->corpusManager->widgetRawFilesCorpusBuilder;
        window->corpusManager->tabs->setCurrentIndex(1);
        builder->lineEditCorpusName->setText("story");
        builder->clear_raw_files();
        builder->listWidgetFilesList->addFiles(
            {writeTestFile(dir.filePath("texts/a.txt"), "The cat sat on the mat."),
             writeTestFile(dir.filePath("texts/a.png"), "the new image")});
        builder->widgetRawOptions->indexerOptions->checkBoxBuildIndexes->setChecked(false);
        QSignalSpy created(builder, &WidgetRawFilesCorpusBuilder::corpusCreated);
        UserAnswers answers({"OK"});
        answers.onDialog = [](QDialog *dialog) {
            if (!qobject_cast<WidgetCorpusManager *>(dialog))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        };
        QTest::mouseClick(builder->pushButtonCreate, Qt::LeftButton);
        ASSERT_TRUE(created.wait(60000) || created.count() == 1)
            << answers.seen.join("\n").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !builder->isBuilding(); }, 60000));
        window->corpusManager->tabs->setCurrentIndex(0);
    }

    // Deletes story.db with its media folder of many files in a child program
    // that is killed once the corpus file is gone, with the rest of the
    // folder still there. A child that finished first is run again on a
    // larger folder.
    ::testing::AssertionResult killADeleteMidway()
    {
        for (int files = 20000; files <= 160000; files *= 2) {
            buildLibraryTestCorpus(story(), false);
            for (int i = 0; i < files; ++i)
                writeTestFile(media() + QStringLiteral("/old/%1.bin").arg(i), "old media");
            ReplacementChild child({"delete", userFolder, story()});
            if (::testing::AssertionResult started = child.start(); !started)
                return started;
            const QByteArray corpus = QFile::encodeName(story());
            struct stat status;
            QDeadlineTimer deadline(kChildWaitMsecs);
            while (::stat(corpus.constData(), &status) == 0 && !deadline.hasExpired()) {
            }
            const bool killed = child.kill();
            if (QFileInfo::exists(story()))
                return ::testing::AssertionFailure() << "the child did not delete the corpus file";
            if (killed && QFileInfo(media()).isDir())
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "every child finished before it was killed";
    }
};

// While a folder inside the media folder resists, the Delete says what it
// removed and what stands, and the leftover it lists resists its own Delete
// in words too. A corpus file that resists itself is not deleted at all, in
// the words the library always had for that.
TEST_F(LibraryUnfinishedDeleteTest, AMediaFolderThatResistsIsNamedAndListedUntilItsDeleteRemovesIt)
{
    if (::geteuid() == 0 && !insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    buildLibraryTestCorpus(story(), true);
    writeTestFile(media() + "/images/a.png", "an image");
    const QString locked = media() + "/locked";
    const QString reason = resist(locked, [&] { writeTestFile(locked + "/b.png", "a picture"); });
    const QString held = userFolder + "/sub/held.db";
    resist(userFolder + "/sub", [&] {
        buildLibraryTestCorpus(held, true);
        writeTestFile(userFolder + "/sub/held_iav/c.png", "its picture");
    });
    ASSERT_FALSE(HasFailure());
    openLibrary();

    const QString heldMedia = userFolder + "/sub/held_iav";
    EXPECT_EQ(clickDelete("sub/held.db").join('|').toStdString(),
              corpusQuestion("held.db", heldMedia, "1 file (11.0 B)").toStdString());
    // A user cannot remove the file from its folder; on a read-only file
    // system not even the mark can be written, and the Delete stops there.
    EXPECT_EQ(takeWarning().toStdString(),
              (::geteuid() != 0 ? "The corpus could not be deleted because the file is currently "
                                  "being used by another process.\n\n" +
                                      held
                                : "The corpus could not be deleted.\n\n" + held + "\n\n" + reason +
                                      ": " + heldMedia)
                  .toStdString());
    EXPECT_TRUE(QFileInfo(held).isFile());
    EXPECT_EQ(everythingBelow(heldMedia), QStringList({"c.png"})) << "no mark left";
    EXPECT_NE(tree()->rowForTreePath("user/sub/held.db"), nullptr);

    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(),
              corpusQuestion("story.db", media(), "2 files (17.0 B)").toStdString());
    const QString warning =
        "The corpus file was deleted, but its media folder could not be deleted "
        "completely.\n\nDeleted: " +
        story() + ", and 1 file of 2 in its media folder\nStill there: " + media() + "\n\n" +
        reason + ": " + locked +
        "\n\nThe library lists what is left as a leftover media folder; delete it there once the "
        "cause is fixed.";
    EXPECT_EQ(takeWarning().toStdString(), warning.toStdString());
    EXPECT_FALSE(QFileInfo::exists(story()));
    EXPECT_EQ(readTestFile(locked + "/b.png"), "a picture");
    EXPECT_TRUE(hasRemovalMark(media())) << "what is left is marked as the Delete's";
    ASSERT_NO_FATAL_FAILURE(expectLeftoverRow());

    // Still resisting: said again, and the row stays.
    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(),
              leftoverQuestion(media(), "1 file (9.0 B)").toStdString());
    EXPECT_EQ(takeWarning().toStdString(),
              ("The leftover media folder could not be deleted completely.\n\nDeleted: 0 files "
               "of 1 in it\nStill there: " +
               media() + "\n\n" + reason + ": " + locked)
                  .toStdString());
    ASSERT_NO_FATAL_FAILURE(expectLeftoverRow());

    // Once the folder can be removed, the row's Delete removes it, and the
    // status line no longer shows the warning.
    ASSERT_NO_FATAL_FAILURE(stopResisting(locked));
    const QString contents = ::geteuid() != 0 ? "1 file (9.0 B)" : "no files";
    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(),
              leftoverQuestion(media(), contents).toStdString());
    EXPECT_EQ(takeWarning().toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(media()));
    EXPECT_EQ(row("story.db"), nullptr);
    EXPECT_EQ(window->statusWidget->text().toStdString(),
              ("Deleted the leftover media folder: " + media()).toStdString());
    ASSERT_NO_FATAL_FAILURE(stopResisting(userFolder + "/sub"));
    window->corpusManager->accept();
}

// A Delete killed midway leaves the corpus file gone and a part of its media
// folder, which the next listing shows. Its Delete removes it; and so does a
// build of a corpus of that name, whose media folder then holds its own
// media alone.
TEST_F(LibraryUnfinishedDeleteTest, WhatAKilledDeleteLeavesIsListedAndGoesWithTheNextDeleteOrBuild)
{
    ASSERT_TRUE(killADeleteMidway());
    EXPECT_TRUE(hasRemovalMark(media()));
    openLibrary();
    ASSERT_NO_FATAL_FAILURE(expectLeftoverRow());
    const QString left = describeFolderContents(inspectMediaFolder(media()));
    EXPECT_EQ(clickDelete("story.db").join('|').toStdString(),
              leftoverQuestion(media(), left).toStdString());
    EXPECT_EQ(takeWarning().toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(media()));
    EXPECT_EQ(row("story.db"), nullptr);

    ASSERT_TRUE(killADeleteMidway());
    ASSERT_NO_FATAL_FAILURE(listAgain());
    ASSERT_NO_FATAL_FAILURE(expectLeftoverRow());
    ASSERT_NO_FATAL_FAILURE(buildStoryWithAnImage());
    EXPECT_TRUE(QFileInfo(story()).isFile());
    EXPECT_EQ(filesBelow(media()).mid(0, 3).join(", ").toStdString(), "images/a.png")
        << "the new media alone";
    EXPECT_EQ(readTestFile(media() + "/images/a.png"), "the new image");
    EXPECT_EQ(shownName("story.db").toStdString(), "story.db");
    window->corpusManager->accept();
}

} // namespace
} // namespace lexmera
