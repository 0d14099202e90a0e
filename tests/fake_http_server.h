// Test helper: a plain HTTP/1.1 server on 127.0.0.1 (port 0 unless given)
// with replies scripted per test. Each connection is served on a thread of its
// own, so a client may block the test's thread while it talks to the server.
// A handler answers whole (JSON bodies, error statuses), streams chunks one by
// one (server-sent events) and may pause or hold the connection open until the
// server stops. Every request is recorded. Plain C++ and POSIX sockets: the
// fake model server program of the AI tests uses it too.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lexmera::testing {

class FakeHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;

        std::string header(const std::string &name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    // Writes one reply on one connection.
    class Responder
    {
    public:
        Responder(FakeHttpServer &server, int fd) : m_server(server), m_fd(fd) {}

        // A whole reply with Content-Length; the connection closes after it.
        void reply(int status, const std::string &body,
                   const std::string &contentType = "application/json")
        {
            writeAll("HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                     "\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        }
        // Starts a chunked reply; send() writes one chunk at once.
        void begin(int status = 200, const std::string &contentType = "text/event-stream")
        {
            writeAll("HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                     "\r\nContent-Type: " + contentType +
                     "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        }
        void send(const std::string &data)
        {
            if (data.empty())
                return;
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", data.size());
            writeAll(size + data + "\r\n");
        }
        void end() { writeAll("0\r\n\r\n"); }
        // Bytes written as they are: a hand-made status line, headers and body.
        void raw(const std::string &data) { writeAll(data); }
        // Pauses up to MS milliseconds; returns early when the server stops.
        void pause(int ms) { m_server.waitForStop(ms); }
        // Keeps the connection open until the server stops.
        void hold() { m_server.waitForStop(-1); }
        // Whether the client still reads and the server runs: a handler
        // sending without end loops while this holds.
        bool open() const { return !m_failed && !m_server.stopping(); }

    private:
        static std::string reason(int status)
        {
            switch (status) {
            case 200:
                return "OK";
            case 400:
                return "Bad Request";
            case 401:
                return "Unauthorized";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
            }
        }
        void writeAll(const std::string &data)
        {
            size_t done = 0;
            while (done < data.size()) {
                const ssize_t n =
                    ::send(m_fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (n <= 0) {
                    m_failed = true;
                    return;
                }
                done += size_t(n);
            }
        }
        FakeHttpServer &m_server;
        int m_fd;
        bool m_failed = false;
    };

    using Handler = std::function<void(const Request &, Responder &)>;

    ~FakeHttpServer() { stop(); }

    // Listens on HOST:PORT (port 0: any free port). False when that fails.
    bool start(int port = 0, const std::string &host = "127.0.0.1")
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_listen < 0)
            return false;
        int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1 ||
            ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 64) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return false;
        }
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }

    // Closes every connection (held ones too) and waits for their threads.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_stopped.notify_all();
        if (m_listen >= 0)
            ::shutdown(m_listen, SHUT_RDWR);
        if (m_acceptor.joinable())
            m_acceptor.join();
        if (m_listen >= 0)
            ::close(m_listen);
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
            workers.swap(m_workers);
        }
        for (std::thread &worker : workers)
            worker.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string &path = std::string()) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // The handler for METHOD and PATH (exact match, query included).
    void on(const std::string &method, const std::string &path, Handler handler)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handlers[method + " " + path] = std::move(handler);
    }
    // Shortcut: a whole reply.
    void reply(const std::string &method, const std::string &path, int status,
               const std::string &body)
    {
        on(method, path,
           [status, body](const Request &, Responder &out) { out.reply(status, body); });
    }

    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t requestCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }
    // Waits until at least N requests came, up to MS milliseconds.
    bool waitForRequests(size_t n, int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::milliseconds(ms),
                                  [&] { return m_requests.size() >= n; });
    }

    bool stopping() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stopping;
    }

    // Waits up to MS milliseconds (forever for a negative MS) or until stop().
    void waitForStop(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (ms < 0)
            m_stopped.wait(lock, [&] { return m_stopping; });
        else
            m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stopping; });
    }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                ::close(fd);
                return;
            }
            m_open.push_back(fd);
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    static bool readRequest(int fd, Request &request)
    {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            data.append(buffer, size_t(n));
        }
        const std::string head = data.substr(0, headerEnd);
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t space1 = first.find(' ');
        const size_t space2 = first.find(' ', space1 + 1);
        request.method = first.substr(0, space1);
        request.path = first.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos && lineEnd < head.size()) {
            const size_t next = head.find("\r\n", lineEnd + 2);
            const std::string line = head.substr(
                lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                size_t from = colon + 1;
                while (from < line.size() && line[from] == ' ')
                    ++from;
                request.headers[name] = line.substr(from);
            }
            lineEnd = next;
        }
        const size_t length = size_t(std::atol(request.header("content-length").c_str()));
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            request.body.append(buffer, size_t(n));
        }
        return true;
    }

    void serve(int fd)
    {
        Request request;
        if (readRequest(fd, request)) {
            Handler handler;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(request);
                const auto it = m_handlers.find(request.method + " " + request.path);
                if (it != m_handlers.end())
                    handler = it->second;
            }
            m_arrived.notify_all();
            Responder responder(*this, fd);
            if (handler)
                handler(request, responder);
            else
                responder.reply(404, R"({"error":{"message":"not found"}})");
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::condition_variable m_arrived;
    bool m_stopping = false;
    std::map<std::string, Handler> m_handlers;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_workers;
    std::vector<int> m_open;
};

} // namespace lexmera::testing
