// HTTP transfers: one libcurl easy handle per transfer, driven through a multi
// handle of its own so that the waiting thread wakes every 100 ms (stop
// requests, time-outs) and at once when abortAllTransfers wakes it. The
// callbacks run inside libcurl's C code: no exception may pass through them,
// so each catches everything and ends the transfer instead.
#include "base/http_client.h"

#include "base/exception_text.h"

#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <set>

namespace lexmera {

namespace {

using Clock = std::chrono::steady_clock;
// Runs each HTTP request on its own libcurl easy handle inside a private multi handle, looping
// until libcurl reports completion or a stop condition fires. The header and body callbacks fill a
// Transfer record on run()'s stack, and run() then reads that record to choose a single Outcome
// and message. A process-wide Registry holds the set of running multi handles and an abort
// counter. abortAllTransfers raises the counter and wakes each handle, and each loop compares the
// counter with the value it read before starting. httpPerformLines wraps the chunk path with a
// sink that splits the stream into lines.
constexpr int kPollMs = 100;

// The mutex guards running only. abortGeneration is atomic so each transfer loop can read it
// without taking the lock.
struct Registry
{
    std::mutex mutex;
    std::set<CURLM *> running;
    std::atomic<uint64_t> abortGeneration{0};
};

Registry &registry()
{
    static Registry r;
    return r;
}

// curl_global_init must not race with other libcurl setup, so std::call_once runs it exactly once
// per process, before the first handle is created.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Per-transfer state shared by both callbacks and run(). It lives on run()'s stack, so the
// pointers stored in it are valid only for that call. endedBySink and bodyCut let run() count
// libcurl's CURLE_WRITE_ERROR as Done.
struct Transfer
{
    const HttpRequest *request = nullptr;
    const HttpChunkSink *sink = nullptr;
    CURL *easy = nullptr;
    HttpResponse response;
    Clock::time_point lastActivity;
    bool endedBySink = false;
    bool statusKnown = false;
    bool errorBody = false;
    qint64 received = 0;
    QString tooLarge; // the bound that ended the transfer, as a message
    QString failure;  // an exception that ended the transfer
};

// An exact multiple of 1 MiB is shown in MiB, anything else in bytes. For example, 8388608 gives
// "8 MiB" and 1000 gives "1000 bytes".
QString mebibytes(qint64 bytes)
{
    return bytes % (1024 * 1024) == 0 ? QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024))
                                      : QStringLiteral("%1 bytes").arg(bytes);
}

// Turns a caught exception into a message through exceptionText, passing one text for running out
// of memory and one general text.
QString replyFailure(std::exception_ptr error)
{
    return exceptionText(error, QStringLiteral("Out of memory while reading the reply."),
                         QStringLiteral("The reply could not be read."));
}

// libcurl calls this once per header line, including the status line and the blank line that ends
// the headers. The blank line trims to empty, has no colon and is skipped. For "HTTP/1.1 404 Not
// Found" the first space is at 8 and the second at 12, so the reason is "Not Found". An "HTTP/2
// 200" line has no second space, so the reason is empty.
size_t takeHeader(Transfer *t, char *data, size_t n)
{
    t->lastActivity = Clock::now();
    const QByteArray line = QByteArray(data, int(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new status line (after a redirect or a 100 Continue) starts over.
        t->response.headers.clear();
        const int code = line.indexOf(' ');
        const int phrase = code < 0 ? -1 : line.indexOf(' ', code + 1);
        t->response.reason = phrase < 0 ? QByteArray() : line.mid(phrase + 1);
    } else {
        const int colon = line.indexOf(':');
        if (colon > 0)
            t->response.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // libcurl treats any return other than the full byte count as an error and ends the transfer.
    return n;
}

// libcurl's C entry point for headers, where size times count is the byte count. An exception must
// not unwind through libcurl, so it becomes a failure message and a return of 0, which libcurl
// ends as a write error.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    try {
        return takeHeader(t, data, size * count);
    } catch (...) {
        t->failure = replyFailure(std::current_exception());
        return 0; // libcurl ends the transfer
    }
}

// Keeps N bytes of DATA in the response body within LIMIT. Past the limit an
// error body is cut (and the transfer ended: the status tells the rest); any
// other body ends the transfer as too large.
size_t keepInMemory(Transfer *t, const char *data, size_t n, qint64 limit)
{
    // For example, with a 1 MiB limit, a body already at 1048000 bytes and a 1000-byte chunk, room
    // is 576.
    const qint64 room = limit - qint64(t->response.body.size());
    if (qint64(n) <= room) {
        t->response.body.append(data, int(n));
        return n;
    }
    // An error page keeps the bytes that still fit, is marked cut, and the 0 ends the transfer.
    // run() reports this as Done because bodyCut is set.
    if (t->errorBody) {
        t->response.body.append(data, int(std::max<qint64>(0, room)));
        t->response.bodyCut = true;
        return 0;
    }
    // An ordinary body that would pass its bound keeps none of the chunk. The message recorded
    // here makes run() report TooLarge.
    t->tooLarge = QStringLiteral("The server %1 sent a reply larger than %2; the request was "
                                 "stopped.")
                      .arg(httpServerName(t->request->url), mebibytes(limit));
    return 0;
}

// The status is read once, at the first body chunk, when the final status line has arrived. Only
// http and https replies outside 200–299 count as error bodies, so FTP reply codes never do.
// errorBody is tested before the sink, so a sink never receives an error page.
size_t takeBody(Transfer *t, char *data, size_t n)
{
    t->lastActivity = Clock::now();
    if (!t->statusKnown) {
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->response.status);
        char *scheme = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_SCHEME, &scheme);
        const bool http = scheme && (QByteArray(scheme).toLower().startsWith("http"));
        t->errorBody = http && (t->response.status < 200 || t->response.status >= 300);
        t->statusKnown = true;
    }
    t->received += qint64(n);
    if (t->request->progress) {
        curl_off_t total = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        // libcurl gives -1 when no length was announced, and that is passed on as 0.
        t->request->progress(t->received, total > 0 ? qint64(total) : 0);
    }
    if (t->errorBody)
        return keepInMemory(t, data, n, kHttpMaxErrorBodyBytes);
    if (!t->sink)
        return keepInMemory(t, data, n, t->request->maxBodyBytes);
    if (!(*t->sink)(data, n)) {
        t->endedBySink = true;
        return 0; // libcurl ends the transfer with CURLE_WRITE_ERROR
    }
    return n;
}

// libcurl's C entry point for body data, guarded the same way as onHeader.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    try {
        return takeBody(t, data, size * count);
    } catch (...) {
        t->failure = replyFailure(std::current_exception());
        return 0; // libcurl ends the transfer
    }
}

// Turns a list such as http and https into the lower-case comma-separated string ("http,https")
// that the *_PROTOCOLS_STR options take.
QByteArray protocolList(const QStringList &protocols)
{
    return protocols.join(QLatin1Char(',')).toLower().toLatin1();
}

// Sets up the handles and options, registers the multi handle, loops until the transfer ends,
// unregisters, and then maps the Transfer record and libcurl's result code to one HttpResult. A
// failure to create either handle returns at once with outcome Failed.
HttpResult run(const HttpRequest &request, const HttpChunkSink *sink)
{
    initCurlOnce();
    HttpResult result;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(),
                                                                curl_multi_cleanup);
    if (!easy || !multi) {
        result.error = QStringLiteral("Could not set up the network transfer.");
        return result;
    }
    Transfer t;
    t.request = &request;
    t.sink = sink;
    t.easy = easy.get();

    CURL *c = easy.get();
    const QByteArray url = request.url.toUtf8();
    const QByteArray protocols = protocolList(request.protocols);
    const QByteArray redirectProtocols =
        request.redirectProtocols.isEmpty() ? protocols : protocolList(request.redirectProtocols);
    const QByteArray caFile = request.caFile.toLocal8Bit();
    // libcurl writes its failure text here. It stays on the stack until the result message is
    // built after the loop.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols.constData());
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols.constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    // Peer verification and host-name matching (level 2) are always on.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without caFile, libcurl uses its default certificate store.
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // A limit of 0 leaves libcurl's own default in place. The idle limit is not a libcurl option
    // and is enforced in the loop below.
    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    // Keeps libcurl from using signals, which is required when transfers run on several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (request.receiveBufferBytes > 0)
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, long(request.receiveBufferBytes));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);

    const QByteArray method = request.method.toUpper();
    // POST always sends request.body, even an empty one. The size is given explicitly so the body
    // is not measured up to a zero byte.
    if (method == "POST") {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
    } else {
        if (method != "GET")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.constData());
        if (!request.body.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }

    // The header list is freed when run returns, after the transfer has ended.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        curl_slist_free_all);
    curl_slist *list = nullptr;
    for (const auto &header : request.headers)
        list = curl_slist_append(list, (header.first + ": " + header.second).constData());
    // Without this libcurl waits up to a second for "100 Continue" before a
    // large body.
    list = curl_slist_append(list, "Expect:");
    headers.reset(list);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);

    Registry &reg = registry();
    // The counter is read before the handle is registered. If it was 3 here and an abort raises it
    // to 4, the next loop pass sees 4 differ from 3 and ends as Aborted. An abort that happened
    // before this read is not seen at all.
    const uint64_t generation = reg.abortGeneration.load();
    curl_multi_add_handle(multi.get(), c);
    {
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.running.insert(multi.get());
    }

    const Clock::time_point start = Clock::now();
    t.lastActivity = start;
    CURLcode code = CURLE_OK;
    bool finished = false;
    HttpResult::Outcome ended = HttpResult::Done;
    // Each pass lets libcurl work, drains its completion messages, then checks abort, stop and
    // silence, and finally sleeps in poll. A transfer that finishes in the same pass as an abort
    // therefore counts as finished.
    while (!finished) {
        int runningHandles = 0;
        curl_multi_perform(multi.get(), &runningHandles);
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                code = message->data.result;
                finished = true;
            }
        }
        // If no handles are left but no DONE message arrived, code stays CURLE_OK.
        if (finished || runningHandles == 0) {
            finished = true;
            break;
        }
        if (reg.abortGeneration.load() != generation) {
            ended = HttpResult::Aborted;
            break;
        }
        if (request.stopRequested && request.stopRequested()) {
            ended = HttpResult::Stopped;
            break;
        }
        // lastActivity starts at the start time and moves with every header or body callback. The
        // silence measured here therefore includes connecting, until the first byte arrives.
        if (request.idleTimeoutMs > 0 &&
            Clock::now() - t.lastActivity > std::chrono::milliseconds(request.idleTimeoutMs)) {
            ended = HttpResult::TimedOut;
            break;
        }
        // Waits up to kPollMs, or less if there is socket activity or curl_multi_wakeup from
        // abortAllTransfers.
        curl_multi_poll(multi.get(), nullptr, 0, kPollMs, nullptr);
    }

    {
        // Unregistered under the lock before the handle is removed and cleaned up, so
        // abortAllTransfers never wakes a handle that is being torn down.
        std::lock_guard<std::mutex> lock(reg.mutex);
        reg.running.erase(multi.get());
    }
    curl_multi_remove_handle(multi.get(), c);

    // A reply with no body, such as a 204, never reached takeBody, so its status is read here.
    if (!t.statusKnown)
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    // libcurl reports the pre-transfer time in microseconds; above 0 means the request was sent.
    result.requestSent = pretransfer > 0;
    result.response = std::move(t.response);
    // Checked in priority order: callback exception, size bound, abort, stop, idle time-out, then
    // libcurl's code. An exception and an exceeded bound both surface from libcurl as a write
    // error, so they must be tested first.
    if (!t.failure.isEmpty()) {
        result.outcome = HttpResult::Failed;
        result.error = t.failure;
    } else if (!t.tooLarge.isEmpty()) {
        result.outcome = HttpResult::TooLarge;
        result.error = t.tooLarge;
    } else if (ended == HttpResult::Aborted) {
        result.outcome = ended;
        result.error = QStringLiteral("The transfer was aborted.");
    } else if (ended == HttpResult::Stopped) {
        result.outcome = ended;
        result.error = QStringLiteral("The transfer was stopped.");
    } else if (ended == HttpResult::TimedOut) {
        result.outcome = ended;
        result.error = QStringLiteral("No data arrived for %1 ms.").arg(request.idleTimeoutMs);
    } else if (code == CURLE_OK ||
               (code == CURLE_WRITE_ERROR && (t.endedBySink || t.response.bodyCut))) {
        // A write error caused by the sink stopping or by a cut error page is an intended end, so
        // it counts as Done.
        result.outcome = HttpResult::Done;
    } else {
        result.outcome =
            code == CURLE_OPERATION_TIMEDOUT ? HttpResult::TimedOut : HttpResult::Failed;
        result.hostNotFound = code == CURLE_COULDNT_RESOLVE_HOST;
        result.connectFailed = code == CURLE_COULDNT_CONNECT;
        result.schemeRefused = code == CURLE_UNSUPPORTED_PROTOCOL;
        // libcurl's detailed buffer text is preferred, with the generic text for the code as the
        // fallback.
        result.error = errorBuffer[0] ? QString::fromUtf8(errorBuffer)
                                      : QString::fromUtf8(curl_easy_strerror(code));
    }
    // A time-out before the request was sent, with no completed connection (connect time 0),
    // counts as a connection failure. A TLS handshake that stalls after the TCP connect has a
    // nonzero connect time and does not.
    if (result.outcome == HttpResult::TimedOut && !result.requestSent) {
        curl_off_t connected = 0;
        curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
        result.connectFailed = connected == 0;
    }
    return result;
}

} // namespace

HttpResult httpPerform(const HttpRequest &request)
{
    return run(request, nullptr);
}

HttpResult httpPerform(const HttpRequest &request, const HttpChunkSink &sink)
{
    return run(request, &sink);
}

// The lambda keeps its state in the captured locals and is called only through libcurl. Stopping
// with false ends the transfer as Done, so the tooLong flag is applied afterwards to upgrade that
// outcome.
HttpResult httpPerformLines(const HttpRequest &request, const HttpLineSink &sink)
{
    // PENDING holds the bytes after the last line end; none of its first
    // SCANNED bytes is a line end, so each byte is searched once.
    QByteArray pending;
    int scanned = 0;
    bool stopped = false;
    bool tooLong = false;
    // A maxLineBytes of 0 or less becomes 1.
    const int maxLine = std::max(1, request.maxLineBytes);
    const HttpChunkSink chunks = [&](const char *data, size_t size) {
        pending.append(data, int(size));
        int from = 0;
        // The first search starts at scanned and later ones at from. For example, chunk "ab\ncd"
        // gives line "ab" and leaves pending "cd" with scanned 2. The next chunk "e\n" makes
        // pending "cde\n", and a search from 2 finds the line end at 3, giving "cde".
        for (int nl = pending.indexOf('\n', scanned); nl >= 0; nl = pending.indexOf('\n', from)) {
            QByteArray line = pending.mid(from, nl - from);
            from = nl + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            // The bound applies after the "\r" has been removed.
            if (line.size() > maxLine) {
                tooLong = true;
                return false;
            }
            if (!sink(line)) {
                stopped = true;
                return false;
            }
        }
        if (from > 0)
            pending.remove(0, from);
        scanned = pending.size();
        // An unfinished line may still end in the "\r" of its line end.
        if (pending.size() > maxLine + 1) {
            tooLong = true;
            return false;
        }
        return true;
    };
    HttpResult result = run(request, &chunks);
    // Applied only over an ok result, so an earlier failure, abort or time-out keeps its own
    // outcome.
    if (tooLong && result.ok()) {
        result.outcome = HttpResult::TooLarge;
        result.error = QStringLiteral("The server %1 sent a line longer than %2; the request was "
                                      "stopped.")
                           .arg(httpServerName(request.url), mebibytes(qint64(maxLine)));
        return result;
    }
    const bool success = result.response.status >= 200 && result.response.status < 300;
    if (result.ok() && !stopped && !pending.isEmpty() && success) {
        if (pending.endsWith('\r'))
            pending.chop(1);
        // This call runs outside libcurl, so an exception from the sink is caught here and turns
        // the result into Failed. The sink's return value is ignored.
        try {
            sink(pending);
        } catch (...) {
            result.outcome = HttpResult::Failed;
            result.error = replyFailure(std::current_exception());
        }
    }
    return result;
}

// A URL with host H and port 8080 gives "H:8080". Without an explicit port QUrl reports -1 and
// only H is returned.
QString httpServerName(const QString &url)
{
    const QUrl parsed(url);
    if (parsed.host().isEmpty())
        return url;
    return parsed.port() >= 0 ? QStringLiteral("%1:%2").arg(parsed.host()).arg(parsed.port())
                              : parsed.host();
}

// Holds the lock so the set cannot change while it is walked. Each wakeup makes that transfer's
// poll return at once, and its loop then sees the new counter value. Transfers registered later
// read the raised value and run normally.
void abortAllTransfers()
{
    Registry &reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    ++reg.abortGeneration;
    for (CURLM *multi : reg.running)
        curl_multi_wakeup(multi);
}

} // namespace lexmera
