// Test helper: a small scripted FTP server on 127.0.0.1 (port 0), passive mode
// only (EPSV and PASV), binary retrieval. Each test chooses how the server
// reports a file's size (SIZE, the "(N bytes)" of the RETR reply, both or
// neither), whether it greets at all (a silent server) and which login it
// accepts; every command and every control connection is recorded. Files are
// held in memory or generated on the fly (lexmera-bench serves a large file
// from it). Each connection runs on a thread of its own, so a client may block
// the caller's thread. Plain C++ and POSIX sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lexmera::testing {

// A scripted FTP server for tests that listens on a loopback port chosen by the kernel. start()
// opens the listening socket and an acceptor thread, and each accepted control connection gets a
// worker thread running serve(). That worker either waits silently until stop() or runs the
// command loop in control(). The file table, the recorded commands, the open descriptors, the
// worker list and the stopping flag are shared under one mutex. stop(), which the destructor also
// calls, shuts down every tracked socket so that blocked calls return, then joins the acceptor and
// every worker.
class FtpTestServer
{
public:
    // Writes SIZE bytes of a generated file through SEND, which returns false
    // when the client has gone.
    using Generator = std::function<void(const std::function<bool(const char *, size_t)> &send)>;

    // A served file is either held in memory as content or produced by a generator that declares
    // its length.
    struct File
    {
        std::string content;
        // When set, the file is LENGTH bytes made by GENERATE instead.
        Generator generate;
        // Used only when generate is set; in-memory files keep -1 here.
        long long length = -1;

        // For generated files this is the declared length, so SIZE and the 150 reply advertise it
        // whatever number of bytes the generator actually sends.
        long long size() const { return generate ? length : (long long)(content.size()); }
    };

    // How the server answers.
    bool answerSize = true; // SIZE gives "213 N"; otherwise "502"
    // When false, the 150 reply ends right after the file name.
    bool sizeInRetr = true; // the 150 reply carries "(N bytes)"
    // A silent connection's worker never sends the 220 greeting and waits on m_stopped until
    // stop().
    bool silent = false;    // accepts connections and never says a word
    // The password is checked only when this is non-empty.
    std::string user;       // the login accepted; empty: any
    std::string password;

    ~FtpTestServer() { stop(); }

    bool start()
    {
        // Binding port 0 lets the kernel pick a free port, which listenSocket reads back into
        // m_port.
        m_listen = listenSocket(&m_port);
        if (m_listen < 0)
            return false;
        m_acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A second call, such as the destructor's after an explicit stop(), returns at once.
            if (m_stopping)
                return;
            m_stopping = true;
            // Shutting down control sockets, data listeners and data connections wakes workers
            // blocked in recv, accept or send on them.
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        // Wakes silent workers, whose wait predicate is now true.
        m_stopped.notify_all();
        // On Linux this makes the acceptor's blocked accept() fail, so acceptLoop returns and the
        // join below can finish.
        if (m_listen >= 0)
            ::shutdown(m_listen, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        if (m_listen >= 0)
            ::close(m_listen);
        // The acceptor has been joined, so no worker can be added after this swap.
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            workers.swap(m_workers);
        }
        for (std::thread &worker : workers)
            worker.join();
    }

    // PATH is the file's path below the root, without a leading "/".
    void addFile(const std::string &path, std::string content)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = File{std::move(content), {}, -1};
    }
    void addGeneratedFile(const std::string &path, long long length, Generator generate)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = File{std::string(), std::move(generate), length};
    }

    int port() const { return m_port; }
    std::string url(const std::string &path, const std::string &login = std::string()) const
    {
        return "ftp://" + (login.empty() ? std::string() : login + "@") +
               "127.0.0.1:" + std::to_string(m_port) + path;
    }

    // Every command received, in order ("USER anonymous", "SIZE a.bin"...).
    std::vector<std::string> commands() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    // Counts every accepted connection, including silent ones.
    int controlConnections() const { return m_connections; }

private:
    static int listenSocket(int *port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(fd, 16) != 0) {
            ::close(fd);
            return -1;
        }
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        *port = ntohs(address.sin_port);
        return fd;
    }

    static bool sendAll(int fd, const char *data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that
            // would end the test process.
            const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
            // A zero return also counts as failure, so the loop cannot spin without progress.
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }
    static bool say(int fd, const std::string &line)
    {
        const std::string text = line + "\r\n";
        return sendAll(fd, text.data(), text.size());
    }

    void track(int fd, bool add)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (add)
            m_open.push_back(fd);
        else
            m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
    }

    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            // A connection accepted after stop() began is closed at once, because the shutdown
            // pass in stop() has already run and would miss it.
            if (m_stopping) {
                ::close(fd);
                return;
            }
            ++m_connections;
            // The descriptor is tracked under the same lock, so the shutdown pass in stop() sees
            // it.
            m_open.push_back(fd);
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        if (silent) {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate is re-checked, so a notify that comes before the wait is not lost.
            m_stopped.wait(lock, [this] { return m_stopping; });
        } else {
            control(fd);
        }
        // The descriptor leaves m_open before it is closed, so stop() never shuts down a
        // descriptor number that has been reused.
        track(fd, false);
        ::close(fd);
    }

    void control(int fd)
    {
        if (!say(fd, "220 Test server ready"))
            return;
        std::string buffer;
        std::string cwd;
        std::string givenUser;
        int dataListen = -1;
        char chunk[512];
        for (;;) {
            // Commands end only at CRLF, so a line ended by a bare LF stays incomplete and the
            // loop keeps reading.
            const size_t end = buffer.find("\r\n");
            if (end == std::string::npos) {
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                buffer.append(chunk, size_t(n));
                continue;
            }
            const std::string line = buffer.substr(0, end);
            // The two-byte terminator is removed too, and bytes of pipelined commands stay in the
            // buffer for the next round.
            buffer.erase(0, end + 2);
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_commands.push_back(line);
            }
            const size_t space = line.find(' ');
            // The verb is compared case-sensitively, so "retr" gets a 502 reply.
            const std::string verb = line.substr(0, space);
            const std::string arg =
                space == std::string::npos ? std::string() : line.substr(space + 1);
            if (verb == "USER") {
                givenUser = arg;
                say(fd, "331 Password required");
            } else if (verb == "PASS") {
                // The outcome is only reported: later commands are served whether or not the login
                // was accepted.
                const bool ok = user.empty() || (givenUser == user && arg == password);
                say(fd, ok ? "230 Logged in" : "530 Login incorrect");
            } else if (verb == "PWD") {
                say(fd, "257 \"/\" is the current directory");
            } else if (verb == "CWD") {
                // Paths accumulate and lose leading slashes: "CWD /pub" then "CWD x" leaves cwd as
                // "pub/x"; ".." is not interpreted.
                cwd = cwd.empty() ? arg : cwd + "/" + arg;
                while (!cwd.empty() && cwd.front() == '/')
                    cwd.erase(0, 1);
                say(fd, "250 Directory changed");
            } else if (verb == "EPSV" || verb == "PASV") {
                // A new EPSV or PASV replaces the previous data listener of this connection.
                if (dataListen >= 0) {
                    track(dataListen, false);
                    ::close(dataListen);
                }
                int dataPort = 0;
                dataListen = listenSocket(&dataPort);
                track(dataListen, true);
                if (verb == "EPSV")
                    say(fd, "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) +
                                "|)");
                else
                    say(fd, "227 Entering Passive Mode (127,0,0,1," +
                                std::to_string(dataPort / 256) + "," +
                                std::to_string(dataPort % 256) + ")");
            } else if (verb == "TYPE") {
                say(fd, "200 Type set");
            } else if (verb == "SIZE") {
                const File *file = find(cwd, arg);
                if (!file)
                    say(fd, "550 No such file");
                else if (answerSize)
                    say(fd, "213 " + std::to_string(file->size()));
                else
                    say(fd, "502 Command not implemented");
            } else if (verb == "RETR") {
                const File *file = find(cwd, arg);
                if (!file) {
                    say(fd, "550 No such file");
                    // The data listener stays open, so a later RETR can still use it.
                    continue;
                }
                say(fd, "150 Opening BINARY mode data connection for " + arg +
                            (sizeInRetr ? " (" + std::to_string(file->size()) + " bytes)" : ""));
                // This blocks until the client connects; stop() shutting down dataListen unblocks
                // it.
                const int data = dataListen >= 0 ? ::accept(dataListen, nullptr, nullptr) : -1;
                if (data < 0) {
                    say(fd, "425 No data connection");
                    continue;
                }
                track(data, true);
                bool sent = true;
                // After the first failed chunk, later chunks are skipped and the send function
                // returns false, so a generator can stop early.
                const auto send = [&](const char *bytes, size_t size) {
                    sent = sent && sendAll(data, bytes, size);
                    return sent;
                };
                if (file->generate)
                    file->generate(send);
                else
                    send(file->content.data(), file->content.size());
                track(data, false);
                ::close(data);
                // Reports 426 when any chunk failed to send.
                say(fd, sent ? "226 Transfer complete" : "426 Connection closed");
            } else if (verb == "QUIT") {
                say(fd, "221 Goodbye");
                break;
            } else {
                say(fd, "502 Command not implemented");
            }
        }
        // Reached on QUIT, when the peer closes, or after stop()'s shutdown, so the data listener
        // is always released.
        if (dataListen >= 0) {
            track(dataListen, false);
            ::close(dataListen);
        }
    }

    const File *find(const std::string &cwd, const std::string &name) const
    {
        // Leading slashes are stripped: an empty cwd and the name "/pub/a.bin" look up
        // "pub/a.bin".
        std::string path = cwd.empty() ? name : cwd + "/" + name;
        while (!path.empty() && path.front() == '/')
            path.erase(0, 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_files.find(path);
        // The pointer outlives the lock; std::map keeps it valid until that entry is replaced.
        return it == m_files.end() ? nullptr : &it->second;
    }

    // Mutable so that the const commands() and find() can lock it.
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    // Guarded by m_mutex and used as the predicate of m_stopped.
    bool m_stopping = false;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_workers;
    // Sockets that stop() must shut down: control connections, data listeners and active data
    // connections.
    std::vector<int> m_open;
    std::map<std::string, File> m_files;
    std::vector<std::string> m_commands;
};

} // namespace lexmera::testing
