// Test helper: a named pipe that nobody writes. A program that opens it for
// reading waits there until a writer comes, for good. A thread of the test
// opens it for writing every few milliseconds, which succeeds only while a
// reader has it open: that ends the reader's wait and is noted, so that a test
// of code that must never open such a pipe fails in words instead of hanging.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        if (m_made)
            m_thread = std::thread([this] { watch(); });
    }
    ~UnwrittenPipe() { opened(); }
    UnwrittenPipe(const UnwrittenPipe &) = delete;
    UnwrittenPipe &operator=(const UnwrittenPipe &) = delete;

    bool made() const { return m_made; }

    // Ends the watch; true when a reader had the pipe open meanwhile.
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

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_end.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_ended; })) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::mutex m_mutex;
    std::condition_variable m_end;
    bool m_ended = false;
    bool m_opened = false;
    std::thread m_thread;
};

} // namespace lexmera
