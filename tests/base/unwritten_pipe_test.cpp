// The tests' unwritten pipe (tests/unwritten_pipe.h): the check that opens a
// pipe without waiting, to refuse it, is never taken for a wait however long
// a look meets it, while an open that waits for a writer is noted, whichever
// way it names the pipe, and ended.
#include "../test_watchdog.h"
#include "../unwritten_pipe.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace lexmera {
namespace {

// The check as the program makes it: open without waiting, look, close.
// Here the descriptor stays open while the watch looks twice, so that every
// look meets a reader.
TEST(UnwrittenPipe, ARefusedCheckIsNoWaitHoweverLongALookMeetsIt)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(120));
    QTemporaryDir dir;
    UnwrittenPipe pipe(dir.filePath("piped"));
    ASSERT_TRUE(pipe.made());
    const QByteArray path = QFile::encodeName(dir.filePath("piped"));
    for (int check = 0; check < 5; ++check) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat st;
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        pipe.waitForLooks(2);
        ::close(fd);
    }
    EXPECT_FALSE(pipe.opened()) << "a refused check was taken for a wait";
}

TEST(UnwrittenPipe, AnOpenThatWaitsForAWriterIsNotedAndEnded)
{
    const testing::TestWatchdog watchdog(std::chrono::seconds(120));
    QTemporaryDir dir;
    const QString path = dir.filePath("piped");
    const QString link = dir.filePath("linked");
    const struct
    {
        const char *name;
        std::function<int()> open; // a descriptor of the pipe, after the wait
    } cases[] = {
        {"open by its path",
         [&] { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); }},
        {"open through a link",
         [&] { return ::open(QFile::encodeName(link).constData(), O_RDONLY | O_CLOEXEC); }},
        {"openat from its folder",
         [&] {
             const int folder =
                 ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
             const int fd = ::openat(folder, "piped", O_RDONLY | O_CLOEXEC);
             ::close(folder);
             return fd;
         }},
        {"QFile",
         [&] {
             QFile file(path);
             return file.open(QIODevice::ReadOnly) ? ::dup(file.handle()) : -1;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QFile::remove(link);
        UnwrittenPipe pipe(path);
        ASSERT_TRUE(pipe.made());
        ASSERT_TRUE(QFile::link(path, link));
        int fd = -1;
        std::thread reader([&] { fd = c.open(); });
        reader.join(); // ended by the watch
        EXPECT_GE(fd, 0);
        if (fd >= 0)
            ::close(fd);
        EXPECT_TRUE(pipe.opened()) << "the wait was not noted";
    }
}

} // namespace
} // namespace lexmera
