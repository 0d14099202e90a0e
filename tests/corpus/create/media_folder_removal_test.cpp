// A media folder is a leftover only when a Delete marked it and its corpus is
// gone: a folder of that name without the mark, with a mark of another name
// or a mark that is a link, one beside its corpus or beside a corpus being
// written is none. A leftover that holds a corpus file, a file that a program
// holds (a whole-file lock, a record lock) or a file the caller reads is never
// removed; the rest goes whole, counted.
#include "corpus/create/media_folder_removal.h"

#include "../../test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class MediaFolderRemovalTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return dir.filePath(relative); }

    // Makes NAME_iav with a picture, marked as a Delete of NAME.db marks it.
    QString markedFolder(const QString &name)
    {
        const QString folder = path(name + "_iav");
        writeTestFile(folder + "/images/a.png", "a picture");
        const QString corpus = writeTestFile(path(name + ".db"), "a corpus");
        EXPECT_TRUE(markMediaFolderForRemoval(corpus));
        QFile::remove(corpus);
        return folder;
    }

    QTemporaryDir dir;
};

TEST_F(MediaFolderRemovalTest, OnlyAFolderThatADeleteMarkedAndWhoseCorpusIsGoneIsALeftover)
{
    const QString gone = markedFolder("gone");
    writeTestFile(path("mine_iav/holiday.jpg"), "the user's picture");
    markedFolder("kept");
    writeTestFile(path("kept.DB"), "its corpus again");
    markedFolder("building");
    writeTestFile(path(".building.db.building-1a2b3c4d"), "a build writing it");
    // A marked folder copied under another name, and a mark that is a link.
    writeTestFile(path("copied_iav/.lexmera-deleted-corpus"),
                  readTestFile(gone + "/.lexmera-deleted-corpus"));
    QDir().mkpath(path("linked_iav"));
    ASSERT_TRUE(
        QFile::link(gone + "/.lexmera-deleted-corpus", path("linked_iav/.lexmera-deleted-corpus")));
    const QString unmarked = markedFolder("unmarked");
    unmarkMediaFolder(path("unmarked.db"));

    const struct
    {
        const char *folder;
        bool leftover;
    } cases[] = {{"gone_iav", true},      {"mine_iav", false},   {"kept_iav", false},
                 {"building_iav", false}, {"copied_iav", false}, {"linked_iav", false},
                 {"unmarked_iav", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isLeftoverMediaFolder(path(c.folder)), c.leftover) << c.folder;
    EXPECT_TRUE(isLeftoverMediaFolder(path("building_iav"), path(".building.db.building-1a2b3c4d")))
        << "the caller's own temporary file aside";

    for (const char *name : {"mine", "kept", "copied", "linked", "unmarked"})
        EXPECT_EQ(removeLeftoverMediaFolder(path(QString(name) + ".db")).value(), false) << name;
    EXPECT_EQ(readTestFile(path("mine_iav/holiday.jpg")), "the user's picture");
    EXPECT_EQ(readTestFile(unmarked + "/images/a.png"), "a picture");
    EXPECT_EQ(removeLeftoverMediaFolder(path("gone.db")).value(), true);
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// Each leftover holds one thing that must stay; the refusal names the folder
// and that file, and nothing of the folder is removed.
TEST_F(MediaFolderRemovalTest, ALeftoverHoldingWhatMustStayIsRefusedWithNothingRemoved)
{
    const QString notes = markedFolder("notes");
    writeTestFile(notes + "/a.db", "a corpus");
    const QString flocked = markedFolder("flocked");
    // A file that a running program holds with a whole-file lock, as a
    // download of this program holds its file.
    const QString video = writeTestFile(flocked + "/video.mp4", "a video being written");
    int flockFd = ::open(QFile::encodeName(video).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(flockFd, 0);
    ASSERT_EQ(::flock(flockFd, LOCK_EX | LOCK_NB), 0);
    // A record lock of another open file description, as SQLite's locks of
    // another program look from here.
    const QString recordLocked = markedFolder("recorded");
    const QString log = writeTestFile(recordLocked + "/log.sqlite", "a database");
    const int fd = ::open(QFile::encodeName(log).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    const QString talks = markedFolder("talks");
    const QString input = writeTestFile(talks + "/input.txt", "the build's input");

    const struct
    {
        QString folder;
        QStringList keep;
        QString why;
        QString file;
    } cases[] = {
        {notes,
         {},
         "it holds corpus files, which are not media. Move them out of it first.",
         "a.db"},
        {flocked, {}, "a running program holds files in it.", "video.mp4"},
        {recordLocked, {}, "a running program holds files in it.", "log.sqlite"},
        {talks,
         {path("talks_iav/../talks_iav/input.txt")},
         "it holds files that are to be read",
         "input.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const QStringList before = everythingBelow(c.folder);
        const Result<bool> removed =
            removeLeftoverMediaFolder(c.folder.chopped(4) + ".db", QString(), c.keep);
        ASSERT_FALSE(removed);
        EXPECT_TRUE(removed.error().message.startsWith("The media folder " + c.folder +
                                                       " is not removed, because " + c.why))
            << removed.error().message.toStdString();
        EXPECT_EQ(removed.error().detail.toStdString(), c.file.toStdString());
        EXPECT_EQ(everythingBelow(c.folder), before);
    }
    ::close(fd);
    EXPECT_EQ(readTestFile(input), "the build's input");

    // Let go, the held files are media like any other.
    ::close(flockFd);
    EXPECT_EQ(removeLeftoverMediaFolder(path("flocked.db")).value(), true);
    EXPECT_EQ(removeLeftoverMediaFolder(path("recorded.db")).value(), true);
}

// The walk counts every file but the mark, and the removal takes the marked
// folder whole, counting what it removed; links go as links.
TEST_F(MediaFolderRemovalTest, TheWalkAndTheRemovalCountTheFilesAndLeaveLinkTargetsAlone)
{
    const QString folder = markedFolder("story");
    writeTestFile(folder + "/audio/b.wav", "twelve bytes");
    const QString outside = writeTestFile(path("outside/keep.txt"), "stays");
    ASSERT_TRUE(QFile::link(path("outside"), folder + "/linked"));

    const MediaFolderContents contents = inspectMediaFolder(folder);
    EXPECT_EQ(contents.files, 3) << "a.png, b.wav and the link";
    EXPECT_EQ(contents.bytes, 9 + 12);
    const MediaRemoval removal = removeMediaFolder(folder);
    EXPECT_TRUE(removal.ok()) << removal.error.toStdString();
    EXPECT_EQ(removal.filesRemoved, 3);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(readTestFile(outside), "stays");

    // A link in a media folder's place is no folder to mark.
    ASSERT_TRUE(QFile::link(path("outside"), path("linked_iav")));
    EXPECT_TRUE(markMediaFolderForRemoval(path("linked.db")));
    EXPECT_EQ(everythingBelow(path("outside")), QStringList({"keep.txt"}));
    EXPECT_TRUE(markMediaFolderForRemoval(path("none.db"))) << "no folder, nothing to mark";
    EXPECT_FALSE(QFileInfo::exists(path("none_iav")));
}

} // namespace
} // namespace lexmera
