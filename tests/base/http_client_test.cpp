// The HTTP layer against local servers: whole replies, replies line by line as
// they arrive, error bodies, the bounds on what a reply may keep in memory
// (servers that never stop sending), the idle time-out, a caller's stop, the
// abort of every running transfer, refused schemes and certificate
// verification.
#include "base/http_client.h"

#include "../fake_http_server.h"
#include "https_test_server.h"

#include <QTest>

#include <chrono>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

using namespace lexmera;
using lexmera::testing::FakeHttpServer;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    // Elapsed time on the steady clock, for the bounds that show a case ended early rather than at
    // a server's pause.
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class HttpClientTest : public ::testing::Test
{
protected:
    // Each case gets its own started server, so routes and recorded requests do not carry over.
    void SetUp() override { ASSERT_TRUE(server.start()); }
    FakeHttpServer server;
};

} // namespace

TEST_F(HttpClientTest, WholeReplyCarriesStatusHeadersAndBodyAndSendsTheRequest)
{
    server.on("POST", "/v1/echo", [](const auto &request, auto &out) {
        out.reply(201, "{\"got\":\"" + request.body + "\"}");
    });
    server.reply("GET", "/missing-json", 404, R"({"error":"nope"})");

    HttpRequest request;
    request.method = "POST";
    request.url = QString::fromStdString(server.url("/v1/echo"));
    request.headers = {{"x-api-key", "secret"}, {"content-type", "application/json"}};
    request.body = "abc";
    const HttpResult result = httpPerform(request);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.response.status, 201);
    EXPECT_EQ(result.response.body, R"({"got":"abc"})");
    bool typed = false;
    // Header names are compared case-insensitively; the server may send them in any case.
    for (const auto &header : result.response.headers)
        typed |= header.first.toLower() == "content-type" && header.second == "application/json";
    EXPECT_TRUE(typed);
    const auto recorded = server.requests().at(0);
    EXPECT_EQ(recorded.header("x-api-key"), "secret");
    // A header that was not sent records as empty, so this shows the client sent no Expect header.
    EXPECT_EQ(recorded.header("expect"), "");

    HttpRequest missing;
    missing.url = QString::fromStdString(server.url("/missing-json"));
    const HttpResult notFound = httpPerform(missing);
    // A 404 is still ok(): the transfer worked, and the status and body are left to the caller.
    ASSERT_TRUE(notFound.ok());
    EXPECT_EQ(notFound.response.status, 404);
    EXPECT_EQ(notFound.response.body, R"({"error":"nope"})");
}

TEST_F(HttpClientTest, LinesArriveOneByOneAndTheReceiverCanEndAnOpenStream)
{
    server.on("GET", "/stream", [](const auto &, auto &out) {
        out.begin();
        // Lines are split across sends with a pause between them, so the client must join "sec"
        // and "ond".
        out.send("first\r\nsec");
        out.pause(50);
        out.send("ond\n\nlast-without-end");
        out.end();
    });
    server.on("GET", "/open", [](const auto &, auto &out) {
        out.begin();
        out.send("data: a\ndata: [DONE]\n");
        out.hold(); // never closes on its own
    });

    HttpRequest request;
    request.url = QString::fromStdString(server.url("/stream"));
    QList<QByteArray> lines;
    HttpResult result = httpPerformLines(request, [&](const QByteArray &line) {
        lines << line;
        return true;
    });
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // "first\r\n" gives "first" without the CR, "sec" and "ond\n" join into "second", "\n" gives
    // "", and the last line without a newline is delivered when the reply ends.
    EXPECT_EQ(lines, (QList<QByteArray>{"first", "second", "", "last-without-end"}));

    lines.clear();
    request.url = QString::fromStdString(server.url("/open"));
    const auto start = Clock::now();
    result = httpPerformLines(request, [&](const QByteArray &line) {
        lines << line;
        // The receiver returns false after "[DONE]"; the server never closes, so only that answer
        // can end the transfer within the bound.
        return line != "data: [DONE]";
    });
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(lines, (QList<QByteArray>{"data: a", "data: [DONE]"}));
    EXPECT_LT(secondsSince(start), 5.0);
}

TEST_F(HttpClientTest, AnErrorStatusIsReadWholeInsteadOfGoingToTheSink)
{
    server.reply("POST", "/bad", 400, "{\"error\":{\"message\":\"bad\"}}\n{}");
    HttpRequest request;
    request.method = "POST";
    request.url = QString::fromStdString(server.url("/bad"));
    int calls = 0;
    const HttpResult result = httpPerformLines(request, [&](const QByteArray &) {
        ++calls;
        return true;
    });
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response.status, 400);
    EXPECT_EQ(result.response.body, "{\"error\":{\"message\":\"bad\"}}\n{}");
    // With an error status the lines never reach the receiver; the whole body is kept in the
    // response instead.
    EXPECT_EQ(calls, 0);
}

// Servers that send without end: each reply is bounded, the transfer ends
// there, and the message names the server.
TEST_F(HttpClientTest, EndlessRepliesStopAtTheirBound)
{
    const std::string piece(64 * 1024, 'x');
    server.on("GET", "/endless-ok", [piece](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // Sends until the client drops the connection, which shows the client ends the transfer
        // itself.
        while (out.open())
            out.raw(piece);
    });
    server.on("GET", "/endless-error", [piece](const auto &, auto &out) {
        out.raw("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
        while (out.open())
            out.raw(piece);
    });
    server.on("GET", "/endless-line", [piece](const auto &, auto &out) {
        out.begin();
        out.send("data: {}\n\ndata: ");
        while (out.open())
            out.send(piece);
    });
    // The server is named by host and port in the messages.
    const QString name = QStringLiteral("127.0.0.1:%1").arg(server.port());

    HttpRequest whole;
    whole.url = QString::fromStdString(server.url("/endless-ok"));
    whole.maxBodyBytes = 1024 * 1024;
    HttpResult result = httpPerform(whole);
    EXPECT_EQ(result.outcome, HttpResult::TooLarge);
    EXPECT_EQ(result.error,
              "The server " + name + " sent a reply larger than 1 MiB; the request was stopped.");
    // The part of the body already kept stays within the bound.
    EXPECT_LE(result.response.body.size(), 1024 * 1024);

    // An error page, also beside a sink: cut at 1 MiB, the status kept.
    HttpRequest error;
    error.url = QString::fromStdString(server.url("/endless-error"));
    int chunks = 0;
    // The sink would take every chunk, yet an error status sends the body to the response, cut at
    // kHttpMaxErrorBodyBytes; the cut reply still counts as ok() with bodyCut set.
    result = httpPerform(error, [&](const char *, size_t) { return ++chunks > 0; });
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.response.status, 500);
    EXPECT_TRUE(result.response.bodyCut);
    EXPECT_EQ(result.response.body.size(), kHttpMaxErrorBodyBytes);
    EXPECT_EQ(chunks, 0);

    HttpRequest lines;
    lines.url = QString::fromStdString(server.url("/endless-line"));
    lines.maxLineBytes = 1024 * 1024;
    QList<QByteArray> seen;
    result = httpPerformLines(lines, [&](const QByteArray &line) {
        seen << line;
        return true;
    });
    EXPECT_EQ(result.outcome, HttpResult::TooLarge);
    EXPECT_EQ(result.error,
              "The server " + name + " sent a line longer than 1 MiB; the request was stopped.");
    // The two complete lines arrive first; only the endless third line trips the bound.
    EXPECT_EQ(seen, (QList<QByteArray>{"data: {}", ""}));
}

// A line just under the bound arrives whole, across many chunks; a receiver
// that throws ends the transfer as a failure instead of unwinding through
// libcurl.
TEST_F(HttpClientTest, LongLinesArriveWholeAndAThrowingReceiverFailsTheTransfer)
{
    // 3 MiB sent in 10000-byte pieces, so the line reaches the client over many chunks and must be
    // put back together.
    const std::string longLine(3 * 1024 * 1024, 'y');
    server.on("GET", "/long", [longLine](const auto &, auto &out) {
        out.begin();
        for (size_t at = 0; at < longLine.size(); at += 10000)
            out.send(longLine.substr(at, 10000));
        out.send("\r\nshort\n");
        out.end();
    });
    HttpRequest request;
    request.url = QString::fromStdString(server.url("/long"));
    QList<int> sizes;
    HttpResult result = httpPerformLines(request, [&](const QByteArray &line) {
        sizes << line.size();
        return true;
    });
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // The long line arrives as one of 3145728 bytes, then "short" with its CR stripped, 5 bytes.
    EXPECT_EQ(sizes, (QList<int>{int(longLine.size()), 5}));

    result = httpPerformLines(
        request, [&](const QByteArray &) -> bool { throw std::runtime_error("receiver broke"); });
    EXPECT_EQ(result.outcome, HttpResult::Failed);
    // The exception's text becomes the error of a failed transfer.
    EXPECT_EQ(result.error, "receiver broke");
}

TEST_F(HttpClientTest, SilenceBeyondTheIdleLimitTimesOutAndAStopEndsTheTransfer)
{
    server.on("GET", "/slow", [](const auto &, auto &out) {
        // Nothing is sent for 10 seconds, far beyond the 300 ms idle limit.
        out.pause(10000);
        out.reply(200, "{}");
    });
    HttpRequest request;
    request.url = QString::fromStdString(server.url("/slow"));
    request.idleTimeoutMs = 300;
    auto start = Clock::now();
    HttpResult result = httpPerform(request);
    EXPECT_EQ(result.outcome, HttpResult::TimedOut);
    EXPECT_LT(secondsSince(start), 5.0);

    // Header lines are data too: a reply whose headers come slowly, each
    // within the limit, is not silent.
    server.on("GET", "/slow-headers", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\n");
        for (int i = 0; i < 4; ++i) {
            out.pause(250);
            out.raw("X-Part: " + std::to_string(i) + "\r\n");
        }
        out.pause(250);
        out.raw("Content-Length: 2\r\nConnection: close\r\n\r\n{}");
    });
    HttpRequest slowHeaders;
    slowHeaders.url = QString::fromStdString(server.url("/slow-headers"));
    // Each header line comes 250 ms after the last, within the 800 ms limit, so the silence never
    // reaches it even though the whole reply takes over a second.
    slowHeaders.idleTimeoutMs = 800;
    result = httpPerform(slowHeaders);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.response.body, "{}");

    // A zero idle time-out is off, so only the stop predicate can end the slow reply.
    request.idleTimeoutMs = 0;
    start = Clock::now();
    // The predicate is asked while the transfer runs and says stop after 0.2 s.
    request.stopRequested = [start] { return secondsSince(start) > 0.2; };
    result = httpPerform(request);
    EXPECT_EQ(result.outcome, HttpResult::Stopped);
    EXPECT_LT(secondsSince(start), 5.0);
}

TEST_F(HttpClientTest, AbortEndsEveryRunningTransferAtOnceAndLaterOnesRun)
{
    server.on("GET", "/held", [](const auto &, auto &out) {
        out.begin();
        out.send("partial\n");
        out.hold();
    });
    server.reply("GET", "/ok", 200, "fine");
    HttpRequest held;
    held.url = QString::fromStdString(server.url("/held"));
    held.idleTimeoutMs = 0;
    auto first = std::async(std::launch::async, [&] { return httpPerform(held); });
    auto second = std::async(std::launch::async, [&] { return httpPerform(held); });
    // Both requests must reach the server first, so the abort hits transfers that are already
    // running.
    ASSERT_TRUE(server.waitForRequests(2, 5000));
    const auto start = Clock::now();
    abortAllTransfers();
    EXPECT_EQ(first.get().outcome, HttpResult::Aborted);
    EXPECT_EQ(second.get().outcome, HttpResult::Aborted);
    // Both end together within a second, although neither server route ever closes.
    EXPECT_LT(secondsSince(start), 1.0);

    HttpRequest later;
    later.url = QString::fromStdString(server.url("/ok"));
    // The abort stops only the transfers running at the time; a later one runs normally.
    const HttpResult result = httpPerform(later);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response.body, "fine");
}

TEST_F(HttpClientTest, SchemesOutsideTheAllowedListAndDeadPortsFail)
{
    HttpRequest request;
    // The file scheme is not among the allowed schemes, so the request fails without reading
    // anything.
    request.url = QStringLiteral("file:///etc/hostname");
    EXPECT_EQ(httpPerform(request).outcome, HttpResult::Failed);

    FakeHttpServer closed;
    ASSERT_TRUE(closed.start());
    const std::string url = closed.url("/");
    // The port is closed after its URL was taken, so the connection is refused.
    closed.stop();
    request.url = QString::fromStdString(url);
    const HttpResult result = httpPerform(request);
    EXPECT_EQ(result.outcome, HttpResult::Failed);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(HttpClientTls, CertificatesAreVerifiedAgainstTheGivenRoots)
{
    HttpsTestServer server;
    ASSERT_TRUE(server.start());
    server.setReply("/manifest", {200, "OK", "{\"ok\":true}"});

    const auto fetch = [&](const QString &caFile) {
        HttpRequest request;
        request.url = server.url("/manifest");
        request.caFile = caFile;
        // The transfer runs on another thread, because the server answers on this thread's event
        // loop; qWaitFor keeps that loop running for up to 20 s.
        auto pending = std::async(std::launch::async, [request] { return httpPerform(request); });
        // The server answers on this thread's event loop.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000));
        return pending.get();
    };

    // Without a CA file the server's certificate is not trusted, so the transfer fails.
    const HttpResult untrusted = fetch(QString());
    EXPECT_EQ(untrusted.outcome, HttpResult::Failed);
    // With the server's own CA given as the root, verification passes and the body arrives.
    const HttpResult trusted = fetch(server.caFile());
    ASSERT_TRUE(trusted.ok()) << trusted.error.toStdString();
    EXPECT_EQ(trusted.response.body, "{\"ok\":true}");
}
