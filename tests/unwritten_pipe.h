// Test helper: a named pipe that nobody writes. A program that opens it for
// reading without O_NONBLOCK waits there until a writer comes, for good. A
// thread of the test looks every few milliseconds for such a wait in this
// process and, when it finds one, notes it and ends it by opening the pipe for
// writing, so that a test of code that must never wait on such a pipe fails in
// words instead of hanging. An open with O_NONBLOCK, the check that refuses a
// pipe, never waits and is never taken for a wait, however often a look meets
// it (on Linux; elsewhere see look()).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <dirent.h>
#include <sys/syscall.h>
#include <sys/uio.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lexmera {

// The pipe at PATH, made here (made() says whether it was) and watched until
// opened() is asked.
class UnwrittenPipe
{
public:
    explicit UnwrittenPipe(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_made)
            return;
#ifdef __linux__
        // The pipe itself, not opened: the look can still end a wait on it
        // after its name is gone.
        m_pipe = ::open(m_path.constData(), O_PATH | O_CLOEXEC);
        struct stat st;
        m_seesCalls = m_pipe >= 0 && ::fstat(m_pipe, &st) == 0 && callsAreVisible();
        if (m_seesCalls) {
            m_dev = st.st_dev;
            m_ino = st.st_ino;
        }
#endif
        m_thread = std::thread([this] { watch(); });
    }
    ~UnwrittenPipe()
    {
        opened();
#ifdef __linux__
        if (m_pipe >= 0)
            ::close(m_pipe);
#endif
    }
    UnwrittenPipe(const UnwrittenPipe &) = delete;
    UnwrittenPipe &operator=(const UnwrittenPipe &) = delete;

    bool made() const
    {
        return m_made;
    }

    // Ends the watch; true when a reader waited on the pipe meanwhile.
    bool opened()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_end.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

    // Returns once the watch has looked COUNT more times (at once when it has
    // ended or never began), so that a test can keep something up across
    // looks.
    void waitForLooks(int count)
    {
        if (!m_made)
            return;
        std::unique_lock<std::mutex> lock(m_mutex);
        const long until = m_looks + count;
        m_looked.wait(lock, [&] { return m_ended || m_looks >= until; });
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (look())
                m_opened = true;
            ++m_looks;
            m_looked.notify_all();
            if (m_end.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_ended; }))
                break;
        }
        m_looked.notify_all();
    }

    // One look: true when a reader waited on the pipe, whose wait it ends.
    bool look()
    {
#ifdef __linux__
        if (m_seesCalls) {
            if (!aThreadWaitsToRead())
                return false;
            char pipe[32];
            std::snprintf(pipe, sizeof pipe, "/proc/self/fd/%d", m_pipe);
            const int fd = ::open(pipe, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            return true;
        }
#endif
        // Without a view of the waiting calls: a writer's open succeeds while
        // any reader has the pipe open, which a refused check also does for
        // a moment.
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

#ifdef __linux__
    // Linux shows in /proc/self/task/TID/syscall the call a sleeping thread
    // is in, with its arguments ("257 0xffffff9c 0x7f... 0x0 ..." for an
    // openat); a thread that is not in a call shows "running" or "-1 ...".
    // True when a thread sleeps in an open of this pipe for reading without
    // O_NONBLOCK: that open lasts until a writer comes, whatever the moment
    // the look meets it.
    bool aThreadWaitsToRead() const
    {
        DIR *tasks = ::opendir("/proc/self/task");
        if (!tasks)
            return false;
        bool waits = false;
        while (const dirent *task = ::readdir(tasks)) {
            char *end = nullptr;
            const long tid = std::strtol(task->d_name, &end, 10);
            if (end == task->d_name || *end != '\0')
                continue; // "." and ".."
            char name[64];
            std::snprintf(name, sizeof name, "/proc/self/task/%ld/syscall", tid);
            long call = -1;
            unsigned long args[3] = {};
            if (!readCall(name, &call, args))
                continue;
            int dir = AT_FDCWD;
            unsigned long path = 0;
            unsigned long flags = 0;
            if (call == SYS_openat) {
                dir = int(args[0]);
                path = args[1];
                flags = args[2];
#ifdef SYS_open
            } else if (call == SYS_open) {
                path = args[0];
                flags = args[1];
#endif
            } else {
                continue;
            }
            if ((flags & O_NONBLOCK) || (flags & O_ACCMODE) != O_RDONLY)
                continue;
            // The path is read while the thread is still in that call, as
            // its syscall file says after the read too.
            long callAfter = -1;
            unsigned long argsAfter[3] = {};
            if (namesThisPipe(dir, path, flags) && readCall(name, &callAfter, argsAfter) &&
                callAfter == call && std::equal(args, args + 3, argsAfter)) {
                waits = true;
                break;
            }
        }
        ::closedir(tasks);
        return waits;
    }

    // The call and its first three arguments from the syscall file NAME.
    static bool readCall(const char *name, long *call, unsigned long args[3])
    {
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[256];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            return false;
        text[n] = '\0';
        return std::sscanf(text, "%ld %lx %lx %lx", call, &args[0], &args[1], &args[2]) == 4;
    }

    // Whether the path at ADDRESS in this process, taken from DIR as the
    // open with FLAGS takes it, names the pipe. Read with process_vm_readv,
    // which fails rather than faults should the call have returned and the
    // memory gone meanwhile.
    bool namesThisPipe(int dir, unsigned long address, unsigned long flags) const
    {
        char path[PATH_MAX];
        size_t length = 0;
        while (length < sizeof path) {
            // Up to a 4 KiB boundary at a time, which every page size keeps:
            // no read spans a page that may be missing.
            const uintptr_t at = address + length;
            const size_t toPageEnd = 4096 - at % 4096;
            const size_t want = std::min(toPageEnd, sizeof path - length);
            const iovec local{path + length, want};
            const iovec remote{reinterpret_cast<void *>(at), want};
            if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != ssize_t(want))
                return false;
            if (std::memchr(path + length, '\0', want))
                break;
            length += want;
        }
        if (length >= sizeof path)
            return false;
        struct stat st;
        const int follow = (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
        return ::fstatat(dir, path, &st, follow) == 0 && st.st_dev == m_dev && st.st_ino == m_ino;
    }

    // Whether this thread's own syscall file and memory can be read, as the
    // looks need.
    static bool callsAreVisible()
    {
        long call = -1;
        unsigned long args[3] = {};
        if (!readCall("/proc/thread-self/syscall", &call, args))
            return false;
        char from[] = "seen";
        char to[sizeof from] = {};
        const iovec local{to, sizeof to};
        const iovec remote{from, sizeof from};
        return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof to) &&
               std::strcmp(to, from) == 0;
    }

    int m_pipe = -1;
    bool m_seesCalls = false;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
#endif

    QByteArray m_path;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_end;
    std::condition_variable m_looked;
    bool m_ended = false;
    bool m_opened = false;
    long m_looks = 0;
    std::thread m_thread;
};

} // namespace lexmera
