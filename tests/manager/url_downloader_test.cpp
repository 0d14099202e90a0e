// The downloader against local servers: HTTPS with the test's own root
// certificate, HTTP replies without a length, with an error status, cut short
// or redirected elsewhere, stops while data flows or while the server is
// silent, and a scripted FTP server that reports a file's size in its RETR
// reply, through SIZE or not at all. Every failure leaves the file that was
// at the target untouched and no temporary file behind; two downloads into
// one file at once each write a file of their own, and another program's
// "NAME.part" beside the target, written and held open over HTTP or FTP
// downloads of NAME, stays whole and its own. A corpus downloaded over one
// that a killed writer left with its hot journal is whole.
#include "manager/url_downloader.h"

#include "../base/https_test_server.h"
#include "../corpus/killed_writer.h"
#include "../fake_http_server.h"
#include "../test_files.h"
#include "download_temporaries.h"
#include "ftp_test_server.h"
#include "full_disk.h"
#include "library_test_corpus.h"
#include "other_program_writer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace lexmera;
using lexmera::testing::FakeHttpServer;
using lexmera::testing::FtpTestServer;

namespace {

struct Outcome
{
    QList<int> progress;
    QStringList statuses;
    QStringList warnings;
    int finished = 0;
    bool successful = false;
    bool cancelled = false;
};

// Runs DOWNLOADER on this thread; its signals arrive directly.
Outcome run(URLDownloader &downloader)
{
    Outcome out;
    QObject::connect(&downloader, &URLDownloader::progress_signal,
                     [&](int value) { out.progress << value; });
    QObject::connect(&downloader, &URLDownloader::status_signal,
                     [&](const QString &text) { out.statuses << text; });
    QObject::connect(&downloader, &URLDownloader::warning_signal,
                     [&](const QString &text) { out.warnings << text; });
    QObject::connect(&downloader, &URLDownloader::finished_signal, [&] { ++out.finished; });
    downloader.download_file();
    out.successful = downloader.was_successful;
    out.cancelled = downloader.was_cancelled;
    EXPECT_FALSE(downloader.is_downloading);
    return out;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

class DownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(http.start());
        target = dir.filePath("sub/folder/file.db");
    }

    QString httpUrl(const std::string &path) { return QString::fromStdString(http.url(path)); }

    // The target holds OLD; a failed download must leave it so, and leave
    // no other file beside it.
    void expectOldFileKept()
    {
        EXPECT_EQ(readFile(target), QByteArray("old content"));
        EXPECT_EQ(QDir(QFileInfo(target).path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"file.db"}));
    }

    QTemporaryDir dir;
    FakeHttpServer http;
    QString target;
};

} // namespace

TEST_F(DownloaderTest, ABodyWithoutLengthIsWrittenWholeAndShowsOnlyTheEnd)
{
    http.on("GET", "/a.db", [](const auto &, auto &out) {
        out.begin(200, "application/octet-stream");
        out.send("first part,");
        out.send("second part");
        out.end();
    });
    URLDownloader downloader(httpUrl("/a.db"), target);
    const Outcome out = run(downloader);

    EXPECT_TRUE(out.successful);
    EXPECT_EQ(readFile(target), QByteArray("first part,second part"));
    EXPECT_EQ(downloadTemporaries(target), QStringList());
    EXPECT_EQ(out.progress, QList<int>{100});
    EXPECT_EQ(out.statuses,
              (QStringList{"Downloading: " + target, "Download finished: " + target}));
    EXPECT_TRUE(out.warnings.isEmpty());
    EXPECT_EQ(out.finished, 1);
    const auto request = http.requests().at(0);
    EXPECT_EQ(request.header("user-agent"),
              "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/123.0.0.0 Safari/537.36");
    EXPECT_EQ(request.header("accept"), "*/*");
}

TEST_F(DownloaderTest, AKnownLengthGivesRisingPercentagesAndReplacesTheOldFile)
{
    const std::string body(300000, 'x');
    http.on("GET", "/big.db", [body](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n");
        for (size_t at = 0; at < body.size(); at += 50000) {
            out.raw(body.substr(at, 50000));
            out.pause(5);
        }
    });
    QDir().mkpath(QFileInfo(target).path());
    writeFile(target, "old content");
    URLDownloader downloader(httpUrl("/big.db"), target);
    const Outcome out = run(downloader);

    ASSERT_TRUE(out.successful) << out.warnings.join('\n').toStdString();
    EXPECT_EQ(readFile(target).size(), int(body.size()));
    ASSERT_GE(out.progress.size(), 3);
    EXPECT_LT(out.progress.first(), 100);
    EXPECT_TRUE(std::is_sorted(out.progress.begin(), out.progress.end()));
    EXPECT_EQ(out.progress.last(), 100);
}

// Each case fails the download: a warning naming the target and the reason,
// the failure status, no finish of success, the old file untouched.
// The old corpus's journal, played into the downloaded file, would damage
// it: the download replaces the corpus under its lock, its journal (or its
// write-ahead log) gone.
TEST_F(DownloaderTest, ACorpusIsReplacedWithoutTheOldCorpusSideFiles)
{
    const auto execSql = [](const QString &path, const QString &sql) {
        auto db = SqliteDb::open(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec(sql));
    };
    QTemporaryDir source;
    const QString downloaded = buildLibraryTestCorpus(source.filePath("new.db"), false);
    execSql(downloaded, "UPDATE corpus_info SET full_name = 'downloaded'");
    const QStringList expected = databaseContents(downloaded);
    const std::string body = readTestFile(downloaded).toStdString();
    http.on("GET", "/c.db",
            [body](const auto &, auto &out) { out.reply(200, body, "application/octet-stream"); });
    for (const WriterLog log : {WriterLog::RollbackJournal, WriterLog::WriteAheadLog}) {
        QFile::remove(target);
        buildLibraryTestCorpus(target, false);
        execSql(target, "CREATE TABLE old_rows (x); INSERT INTO old_rows VALUES (1)");
        ASSERT_TRUE(killWriterMidWrite(target, log));
        ASSERT_FALSE(sideFilesOf(target).isEmpty());

        URLDownloader downloader(httpUrl("/c.db"), target);
        const Outcome out = run(downloader);
        EXPECT_TRUE(out.successful) << out.warnings.join('\n').toStdString();
        EXPECT_EQ(sideFilesOf(target), QStringList());
        EXPECT_EQ(integrityCheck(target), QStringList({"ok"}));
        EXPECT_EQ(databaseContents(target), expected);
    }
}

TEST_F(DownloaderTest, FailuresKeepTheOldFileAndReportThePath)
{
    http.reply("GET", "/missing.db", 404, "no such corpus");
    // Replies that carry no file: none of them may replace the old one.
    const auto replyRaw = [&](const std::string &path, const std::string &head,
                              const std::string &body) {
        http.on("GET", path, [head, body](const auto &, auto &out) {
            out.raw(head + "Content-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
        });
    };
    replyRaw("/no-content.db", "HTTP/1.1 204 No Content\r\n", "");
    replyRaw("/not-modified.db", "HTTP/1.1 304 Not Modified\r\n", "");
    replyRaw("/choices.db", "HTTP/1.1 300 Multiple Choices\r\nContent-Type: text/html\r\n",
             "<html><body>Pick one</body></html>");
    replyRaw("/empty.db", "HTTP/1.1 200 OK\r\n", "");
    // An error page without end: only its first MiB is read.
    http.on("GET", "/endless-error.db", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 500 Internal Server Error\r\nConnection: close\r\n\r\n");
        const std::string piece(64 * 1024, 'e');
        while (out.open())
            out.raw(piece);
    });
    http.on("GET", "/short.db", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n");
        out.raw(std::string(40, 'y')); // then the connection closes
    });
    http.on("GET", "/to-file", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 302 Found\r\nLocation: file:///etc/hostname\r\nContent-Length: "
                "0\r\nConnection: close\r\n\r\n");
    });
    FtpTestServer ftp;
    ASSERT_TRUE(ftp.start());
    ftp.addFile("x.db", "from ftp");
    const std::string toFtp = ftp.url("/x.db");
    http.on("GET", "/to-ftp", [toFtp](const auto &, auto &out) {
        out.raw("HTTP/1.1 301 Moved\r\nLocation: " + toFtp +
                "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    FakeHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QString deadUrl = QString::fromStdString(closed.url("/gone.db"));
    closed.stop();

    const struct
    {
        const char *name;
        QString url;
        const char *reason; // part of the warning
    } cases[] = {
        {"error status", httpUrl("/missing.db"), "HTTP status 404"},
        {"no content", httpUrl("/no-content.db"), "HTTP status 204 (No Content), which carries"},
        {"not modified", httpUrl("/not-modified.db"), "HTTP status 304 (Not Modified)"},
        {"multiple choices", httpUrl("/choices.db"), "HTTP status 300 (Multiple Choices)"},
        {"empty body", httpUrl("/empty.db"), "HTTP status 200 (OK) but sent no file"},
        {"endless error page", httpUrl("/endless-error.db"),
         "HTTP status 500 (Internal Server Error)"},
        {"truncated body", httpUrl("/short.db"), ""},
        {"redirect to file", httpUrl("/to-file"), ""},
        {"redirect to ftp", httpUrl("/to-ftp"), ""},
        {"unreachable server", deadUrl, ""},
        {"refused scheme", QStringLiteral("file:///etc/hostname"), "Only http, https and ftp"},
    };
    QDir().mkpath(QFileInfo(target).path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(target, "old content");
        URLDownloader downloader(c.url, target);
        const Outcome out = run(downloader);
        EXPECT_FALSE(out.successful);
        ASSERT_EQ(out.warnings.size(), 1);
        EXPECT_TRUE(out.warnings[0].startsWith("URL download failed (" + target + "): "))
            << out.warnings[0].toStdString();
        EXPECT_TRUE(out.warnings[0].contains(QLatin1String(c.reason)))
            << out.warnings[0].toStdString();
        EXPECT_EQ(out.statuses.last(), "Download failed: " + target);
        EXPECT_FALSE(out.progress.contains(100));
        EXPECT_EQ(out.finished, 1);
        expectOldFileKept();
    }
    EXPECT_TRUE(ftp.commands().empty()); // the redirect never reached the FTP server
}

// A disk that fills up mid-download: the target's folder is a small disk of
// its own (full_disk.h) with room for the old file and not for the new one.
TEST_F(DownloaderTest, AFullDiskIsNamedWithThePathAndKeepsTheOldFile)
{
    if (!insideFullDiskRun()) {
        runInsideFullDiskNamespace();
        return;
    }
    if (!mountSmallDisk(QFileInfo(target).path(), 64))
        GTEST_SKIP() << "no mount here";
    http.reply("GET", "/corpus.db", 200, std::string(100000, 'c'));
    writeFile(target, "old content");
    URLDownloader downloader(httpUrl("/corpus.db"), target);
    const Outcome out = run(downloader);
    EXPECT_FALSE(out.successful);
    ASSERT_EQ(out.warnings.size(), 1);
    const QRegularExpression named(QRegularExpression::anchoredPattern(
        QRegularExpression::escape("URL download failed (" + target + "): Could not write " +
                                   QFileInfo(target).path() + "/.file.db.downloading-") +
        "[0-9a-f]{8}: The disk is full"));
    EXPECT_TRUE(named.match(out.warnings[0]).hasMatch()) << out.warnings[0].toStdString();
    expectOldFileKept();
}

TEST_F(DownloaderTest, AStopEndsTheTransferSilentlyWhetherDataFlowsOrNot)
{
    // Sends a first chunk, then nothing until the server stops.
    http.on("GET", "/stalls.db", [](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
        out.raw(std::string(20000, 'z'));
        out.hold();
    });
    QDir().mkpath(QFileInfo(target).path());
    writeFile(target, "old content");

    URLDownloader downloader(httpUrl("/stalls.db"), target);
    std::thread stopper;
    QObject::connect(&downloader, &URLDownloader::progress_signal, [&](int) {
        // Stop from another thread once some data has been written.
        if (!stopper.joinable())
            stopper = std::thread([&downloader] { downloader.stop_download(); });
    });
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = run(downloader);
    ASSERT_TRUE(stopper.joinable());
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.successful);
    EXPECT_TRUE(out.warnings.isEmpty());
    EXPECT_EQ(out.statuses, QStringList{"Downloading: " + target});
    EXPECT_EQ(out.finished, 1);
    expectOldFileKept();

    // A stop asked for before the worker starts still counts.
    URLDownloader early(httpUrl("/stalls.db"), target);
    early.stop_download();
    const size_t before = http.requestCount();
    const Outcome stopped = run(early);
    EXPECT_TRUE(stopped.warnings.isEmpty());
    EXPECT_EQ(http.requestCount(), before);
    expectOldFileKept();
}

// Two downloads into one file at once (two programs, or a second press):
// each writes a file of its own, so the second neither touches the first's
// file nor waits for it, and each puts a whole body in place; the last to
// end is the one that stays.
TEST_F(DownloaderTest, TwoDownloadsIntoTheSameFileEachWriteTheirOwn)
{
    const std::string half(50000, 'a');
    std::promise<void> sendRest;
    const std::shared_future<void> restAllowed = sendRest.get_future().share();
    http.on("GET", "/first.db", [&half, restAllowed](const auto &, auto &out) {
        out.raw("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + half);
        restAllowed.wait_for(std::chrono::seconds(30));
        out.raw(half);
    });
    http.reply("GET", "/second.db", 200, "second");
    QDir().mkpath(QFileInfo(target).path());

    auto first = std::async(std::launch::async, [&] {
        URLDownloader downloader(httpUrl("/first.db"), target);
        return run(downloader);
    });
    QString firstFile;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            firstFile = downloadTemporaries(target).value(0);
            return QFileInfo(firstFile).size() == qint64(half.size());
        },
        30000));
    URLDownloader second(httpUrl("/second.db"), target);
    const Outcome done = run(second);
    EXPECT_TRUE(done.successful) << done.warnings.join('\n').toStdString();
    EXPECT_EQ(readFile(target), QByteArray("second"));
    EXPECT_EQ(downloadTemporaries(target), QStringList({firstFile}));
    EXPECT_EQ(readFile(firstFile), QByteArray::fromStdString(half));

    sendRest.set_value();
    const Outcome last = first.get();
    EXPECT_TRUE(last.successful) << last.warnings.join('\n').toStdString();
    EXPECT_EQ(readFile(target), QByteArray::fromStdString(half + half));
    EXPECT_EQ(downloadTemporaries(target), QStringList());
}

// Another program (a browser, say) writes "NAME.part" beside the target and
// keeps it open, without a lock: a download of NAME, over HTTP into a corpus
// and over FTP into a model, neither truncates nor takes over that file, and
// the other program goes on writing into it after the download.
TEST_F(DownloaderTest, AnotherProgramsPartFileStaysWholeThroughADownload)
{
    const std::string body(100000, 'n');
    http.reply("GET", "/n.db", 200, body);
    FtpTestServer ftp;
    ftp.addFile("n.gguf", body);
    ASSERT_TRUE(ftp.start());
    const struct
    {
        const char *name;
        QString url;
        QString target;
    } cases[] = {
        {"http corpus", httpUrl("/n.db"), dir.filePath("http/n.db")},
        {"ftp model", QString::fromStdString(ftp.url("/n.gguf")), dir.filePath("ftp/n.gguf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString part = c.target + ".part";
        OtherProgramWriter writer(part, "the other program's start,");
        ASSERT_TRUE(writer.startUntilReady());

        URLDownloader downloader(c.url, c.target);
        const Outcome out = run(downloader);
        ASSERT_TRUE(out.successful) << out.warnings.join('\n').toStdString();
        EXPECT_EQ(readFile(c.target), QByteArray::fromStdString(body));
        EXPECT_EQ(readFile(part), QByteArray("the other program's start,"));
        ASSERT_TRUE(writer.write("and its end\n"));
        ASSERT_TRUE(writer.closeInputAndWait());
        EXPECT_EQ(readFile(part), QByteArray("the other program's start,and its end"));
        EXPECT_EQ(readFile(c.target), QByteArray::fromStdString(body));
        EXPECT_EQ(downloadTemporaries(c.target), QStringList());
    }
}

TEST(DownloaderTls, TheCallersRootCertificateIsTrustedAndNoOtherIs)
{
    HttpsTestServer server;
    ASSERT_TRUE(server.start());
    server.setReply("/lexmera_resources/corpora/v2/available_corpora.json",
                    {200, "OK", "{\"schema_version\": 2}"});
    QTemporaryDir dir;
    const QString target = dir.filePath("available_corpora.json");
    writeFile(target, "old content");

    const auto fetch = [&](const QString &caFile) {
        auto pending = std::async(std::launch::async, [&] {
            URLDownloader downloader(
                server.url("/lexmera_resources/corpora/v2/available_corpora.json"), target);
            downloader.setCaFile(caFile);
            return run(downloader);
        });
        // The server answers on this thread's event loop.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            30000));
        return pending.get();
    };

    const Outcome untrusted = fetch(QString());
    EXPECT_FALSE(untrusted.successful);
    EXPECT_EQ(untrusted.warnings.size(), 1);
    EXPECT_EQ(readFile(target), QByteArray("old content"));

    const Outcome trusted = fetch(server.caFile());
    ASSERT_TRUE(trusted.successful) << trusted.warnings.join('\n').toStdString();
    EXPECT_EQ(readFile(target), QByteArray("{\"schema_version\": 2}"));
    EXPECT_EQ(downloadTemporaries(target), QStringList());
}

TEST(DownloaderFtp, TheSizeComesFromSizeOrTheRetrReplyAndNeitherStillFetches)
{
    const std::string body(100000, 'f');
    const struct
    {
        const char *name;
        bool answerSize;
        bool sizeInRetr;
        bool percentages; // more than the final 100
    } cases[] = {
        {"size in the RETR reply", false, true, true},
        {"SIZE only", true, false, true},
        {"neither", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FtpTestServer ftp;
        ftp.answerSize = c.answerSize;
        ftp.sizeInRetr = c.sizeInRetr;
        ftp.addFile("models/m.gguf", body);
        ASSERT_TRUE(ftp.start());
        QTemporaryDir dir;
        const QString target = dir.filePath("m.gguf");
        URLDownloader downloader(QString::fromStdString(ftp.url("/models/m.gguf")), target);
        const Outcome out = run(downloader);

        ASSERT_TRUE(out.successful) << out.warnings.join('\n').toStdString();
        EXPECT_EQ(readFile(target).size(), int(body.size()));
        EXPECT_EQ(out.progress.last(), 100);
        EXPECT_EQ(out.progress.size() > 1, c.percentages);
        EXPECT_TRUE(std::is_sorted(out.progress.begin(), out.progress.end()));
        EXPECT_EQ(ftp.controlConnections(), 1);
        const auto commands = ftp.commands();
        EXPECT_NE(std::find(commands.begin(), commands.end(), "USER anonymous"), commands.end());
        EXPECT_NE(std::find(commands.begin(), commands.end(), "TYPE I"), commands.end());
        EXPECT_NE(std::find(commands.begin(), commands.end(), "RETR m.gguf"), commands.end());
    }
}

TEST(DownloaderFtp, LoginMissingFilesAndASilentServer)
{
    FtpTestServer ftp;
    ftp.user = "reader";
    ftp.password = "p@ss word";
    ftp.addFile("w.bin", "whisper");
    ASSERT_TRUE(ftp.start());
    QTemporaryDir dir;
    const QString target = dir.filePath("w.bin");
    writeFile(target, "old content");

    // The address carries the login percent-encoded; the server sees it decoded.
    URLDownloader login(QString::fromStdString(ftp.url("/w.bin", "reader:p%40ss%20word")), target);
    EXPECT_TRUE(run(login).successful);
    EXPECT_EQ(readFile(target), QByteArray("whisper"));

    writeFile(target, "old content");
    for (const std::string &path : {std::string("/w.bin"), std::string("/none.bin")}) {
        // A refused login, then a missing file: the password never shows.
        const std::string login = path == "/w.bin" ? "reader:s3cr%65t" : "reader:p%40ss%20word";
        URLDownloader downloader(QString::fromStdString(ftp.url(path, login)), target);
        const Outcome out = run(downloader);
        EXPECT_FALSE(out.successful);
        ASSERT_EQ(out.warnings.size(), 1);
        for (const QString &text : out.warnings + out.statuses) {
            EXPECT_FALSE(text.contains("s3cr")) << text.toStdString();
            EXPECT_FALSE(text.contains("p@ss")) << text.toStdString();
            EXPECT_FALSE(text.contains("p%40ss")) << text.toStdString();
        }
        EXPECT_EQ(readFile(target), QByteArray("old content"));
        EXPECT_EQ(downloadTemporaries(target), QStringList());
    }

    FtpTestServer silent;
    silent.silent = true;
    ASSERT_TRUE(silent.start());
    URLDownloader timesOut(QString::fromStdString(silent.url("/w.bin")), target);
    timesOut.setTimeoutMs(300);
    const Outcome late = run(timesOut);
    EXPECT_FALSE(late.successful);
    EXPECT_EQ(late.warnings.size(), 1);

    URLDownloader stopped(QString::fromStdString(silent.url("/w.bin")), target);
    std::thread stopper([&stopped] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stopped.stop_download();
    });
    const auto start = std::chrono::steady_clock::now();
    const Outcome out = run(stopped);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(out.cancelled);
    EXPECT_TRUE(out.warnings.isEmpty());
    EXPECT_EQ(readFile(target), QByteArray("old content"));
}

TEST(DownloaderText, PasswordsAreMaskedInEveryForm)
{
    const QString url = QStringLiteral("ftp://me:p%40ss@host/x.bin");
    const QString text =
        URLDownloader::maskCredentials(QStringLiteral("failed for ") + url + " with p@ss", url);
    EXPECT_FALSE(text.contains("p@ss")) << text.toStdString();
    EXPECT_FALSE(text.contains("p%40ss")) << text.toStdString();
    EXPECT_TRUE(text.contains("host/x.bin"));
}
