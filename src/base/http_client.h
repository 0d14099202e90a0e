// HTTP transfers on libcurl: the program's one road to web servers (AI
// services, their model lists, the local model server's probe; downloads build
// on it too). Certificates and host names are always verified (a caller may
// name the root certificates to trust); time-outs cover connecting, silence
// and the whole transfer; a reply is read whole or handed over as it arrives,
// in chunks or line by line. `abortAllTransfers` ends every running transfer
// at once (the program's exit). Parsing replies is left to the callers.
//
// Memory: nothing a server sends is kept without a bound. A whole reply read
// into memory stops at `maxBodyBytes` (8 MiB unless the caller says
// otherwise), a line of a line-by-line reply at `maxLineBytes` (4 MiB); past
// either the transfer ends with HttpResult::TooLarge and a message naming the
// server. The body of a reply whose status is not 2xx (an error page, kept
// for its message) is cut after 1 MiB and the transfer ended there: the
// status already says what happened.
//
// Threads: any thread may run a transfer; it blocks that thread until the
// transfer ends. `abortAllTransfers` and a request's `stopRequested` may act
// from any other thread.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace lexmera {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// Default bounds on what a transfer keeps in memory.
inline constexpr qint64 kHttpMaxBodyBytes = 8 * 1024 * 1024;
inline constexpr int kHttpMaxLineBytes = 4 * 1024 * 1024;
// Fixed bound on a kept body of a reply whose HTTP status is not 2xx.
inline constexpr qint64 kHttpMaxErrorBodyBytes = 1024 * 1024;

struct HttpRequest
{
    QByteArray method = "GET"; // "GET", "POST" or another verb
    QString url;
    HttpHeaders headers; // sent as given; never written to any message
    QByteArray body;     // sent when not empty (or always for POST)

    // Limits in milliseconds; 0 turns a limit off.
    int connectTimeoutMs = 10000; // until the connection (and TLS) stands
    int idleTimeoutMs = 30000;    // longest wait for the next byte of the reply
    int totalTimeoutMs = 0;       // the whole transfer

    // The longest 2xx body read whole into memory (httpPerform without a
    // sink); a longer one ends the transfer with HttpResult::TooLarge.
    qint64 maxBodyBytes = kHttpMaxBodyBytes;
    // The longest line httpPerformLines hands over (its line end not
    // counted); a longer one ends the transfer with HttpResult::TooLarge.
    int maxLineBytes = kHttpMaxLineBytes;

    // Size of libcurl's receive buffer; 0: libcurl's default (16 KiB). Large
    // streamed downloads read faster with a larger one.
    int receiveBufferBytes = 0;

    // A PEM file of root certificates trusted instead of the system's store.
    QString caFile;
    // Schemes the transfer may use (also after a redirect).
    QStringList protocols{QStringLiteral("http"), QStringLiteral("https")};
    // Schemes a redirect may lead to; empty: the same as `protocols`.
    QStringList redirectProtocols;
    bool followRedirects = false;

    // Polled about every 100 ms while the transfer runs; true ends it with
    // HttpResult::Stopped.
    std::function<bool()> stopRequested;
    // Called as reply bytes arrive: bytes so far and the announced total
    // (0 when unknown).
    std::function<void(qint64 received, qint64 total)> progress;
};

struct HttpResponse
{
    long status = 0;   // the HTTP status (or the FTP reply code)
    QByteArray reason; // the reason phrase of the last HTTP status line
    HttpHeaders headers;
    // The whole body; with a sink only the body of an HTTP reply whose status
    // is not 2xx. Such a body is cut after kHttpMaxErrorBodyBytes.
    QByteArray body;
    bool bodyCut = false; // the body was cut and the transfer ended there
};

struct HttpResult
{
    enum Outcome {
        Done,     // a reply was read (any status)
        Failed,   // connection, TLS, protocol or local failure
        TimedOut, // a time-out of the request passed
        Stopped,  // the request's stopRequested said so
        Aborted,  // abortAllTransfers
        TooLarge  // the reply passed maxBodyBytes or maxLineBytes
    };
    Outcome outcome = Failed;
    // libcurl's description of a failure, or the bound that was passed with
    // the server's name; never holds headers.
    QString error;
    // The server's host name could not be resolved (a Failed transfer).
    bool hostNotFound = false;
    // No connection to the server could be made: refused, unreachable, or a
    // time-out passed before the request went out.
    bool connectFailed = false;
    // The address (or a redirect's) has a scheme outside the request's
    // `protocols` (or `redirectProtocols`).
    bool schemeRefused = false;
    // Whether the connection stood and the request went out: a failure
    // before that is one of reaching the server.
    bool requestSent = false;
    HttpResponse response;

    bool ok() const { return outcome == Done; }
};

// Receives reply data as it arrives; returning false ends the transfer
// early, which still counts as Done. An exception thrown by a sink ends the
// transfer as Failed with its text; it never reaches the caller.
using HttpChunkSink = std::function<bool(const char *data, size_t size)>;
using HttpLineSink = std::function<bool(const QByteArray &line)>;

// Runs REQUEST and reads the reply whole into response.body.
HttpResult httpPerform(const HttpRequest &request);

// Runs REQUEST and hands the reply body to SINK as it arrives. The body of an
// HTTP reply whose status is not 2xx is read into response.body instead.
HttpResult httpPerform(const HttpRequest &request, const HttpChunkSink &sink);

// As above, line by line: each line without its "\n" (and a "\r" before it);
// a last line without a line end is handed over when a 2xx reply ends. The
// split takes time linear in the reply's length, however long its lines.
HttpResult httpPerformLines(const HttpRequest &request, const HttpLineSink &sink);

// The server of URL as messages name it: the host, and the port when the
// address gives one ("127.0.0.1:8080"); URL itself when it has no host.
QString httpServerName(const QString &url);

// Ends every transfer running now, at once, with HttpResult::Aborted.
// Transfers started later run normally.
void abortAllTransfers();

} // namespace lexmera
