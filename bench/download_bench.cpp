// lexmera-bench download BYTES [--ftp]: serves a generated file of BYTES
// bytes from a server of its own on 127.0.0.1 (HTTPS with a self-signed
// certificate made by the `openssl` command, or FTP with --ftp), downloads it
// through URLDownloader in a thread and prints the bytes, seconds, MB/s, peak
// memory and the seconds from a stop request (a second download, stopped
// after a tenth of the file) to the end of its thread.
//
// lexmera-bench lines BYTES: a local HTTP server streams one line of BYTES
// bytes in 16 KiB chunks (as an AI service streams an event) and the HTTP
// layer's line reader takes it, its bound raised above BYTES; prints the
// seconds and MB/s of the split.
#include "bench_figures.h"

#include "../tests/fake_http_server.h"
#include "../tests/manager/ftp_test_server.h"
#include "base/http_client.h"
#include "manager/url_downloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

namespace lexmera::bench {

namespace {

constexpr int kChunk = 64 * 1024;

// The generated file: a repeating pattern, one 64 KiB block of it in memory.
QByteArray pattern()
{
    QByteArray block(kChunk, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char('a' + i % 26);
    return block;
}

// HTTPS server on a thread of its own, on OpenSSL directly: every request
// gets the generated body with its Content-Length, written in 64 KiB records
// from one block, so nothing but that block is held in memory. (A server on
// Qt's SSL socket spent most of its time copying buffers and capped the
// figure well below what the downloader takes.)
class StreamingHttpsServer
{
public:
    StreamingHttpsServer(qint64 size, const QString &certFile, const QString &keyFile)
        : m_size(size), m_block(pattern())
    {
        m_context = SSL_CTX_new(TLS_server_method());
        if (!m_context ||
            SSL_CTX_use_certificate_file(m_context, QFile::encodeName(certFile).constData(),
                                         SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_context, QFile::encodeName(keyFile).constData(),
                                        SSL_FILETYPE_PEM) != 1)
            return;
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~StreamingHttpsServer()
    {
        if (m_listen >= 0)
            ::shutdown(m_listen, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
        SSL_CTX_free(m_context);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        for (;;) {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            SSL *ssl = SSL_new(m_context);
            SSL_set_fd(ssl, fd);
            char request[4096];
            if (SSL_accept(ssl) == 1 && SSL_read(ssl, request, sizeof request) > 0) {
                const QByteArray head =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                    "Content-Length: " +
                    QByteArray::number(m_size) + "\r\nConnection: close\r\n\r\n";
                bool open = SSL_write(ssl, head.constData(), head.size()) > 0;
                for (qint64 left = m_size; open && left > 0;) {
                    const int n = int(std::min<qint64>(left, m_block.size()));
                    open = SSL_write(ssl, m_block.constData(), n) == n;
                    left -= n;
                }
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(fd);
        }
    }

    qint64 m_size;
    QByteArray m_block;
    SSL_CTX *m_context = nullptr;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

struct Transfer
{
    double seconds = 0.0;
    qint64 bytes = 0;
    bool successful = false;
    double stopSeconds = -1.0; // from the stop request to the thread's end
};

// Downloads URL into TARGET in a thread; with STOP_AT_PERCENT >= 0 asks the
// downloader to stop once that percentage has arrived.
Transfer download(const QString &url, const QString &target, const QString &caFile,
                  int stopAtPercent = -1)
{
    Transfer result;
    auto *worker = new URLDownloader(url, target);
    worker->setCaFile(caFile);
    QThread thread;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, worker, &URLDownloader::download_file);
    QObject::connect(worker, &URLDownloader::finished_signal, &thread, &QThread::quit,
                     Qt::DirectConnection);
    QObject::connect(worker, &URLDownloader::warning_signal,
                     [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    std::unique_ptr<Stopwatch> sinceStop;
    QObject here; // the stop comes from this thread, as from the interface
    QObject::connect(worker, &URLDownloader::progress_signal, &here, [&](int percent) {
        if (stopAtPercent >= 0 && percent >= stopAtPercent && !sinceStop) {
            sinceStop = std::make_unique<Stopwatch>();
            worker->stop_download();
        }
    });
    const Stopwatch clock;
    thread.start();
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit);
    if (thread.isRunning())
        loop.exec();
    thread.wait();
    result.seconds = clock.seconds();
    if (sinceStop)
        result.stopSeconds = sinceStop->seconds();
    result.successful = worker->was_successful;
    result.bytes = QFileInfo(target).size();
    delete worker;
    return result;
}

} // namespace

int runDownload(const QStringList &args)
{
    bool ok = false;
    const qint64 size = args.value(0).toLongLong(&ok);
    if (!ok || size <= 0) {
        std::fprintf(stderr, "usage: lexmera-bench download BYTES [--ftp]\n");
        return 2;
    }
    const bool ftp = args.contains(QStringLiteral("--ftp"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString target = dir.filePath("download.bin");

    QString url;
    QString caFile;
    std::unique_ptr<StreamingHttpsServer> https;
    lexmera::testing::FtpTestServer ftpServer;
    if (ftp) {
        const QByteArray block = pattern();
        ftpServer.addGeneratedFile("download.bin", size, [size, block](const auto &send) {
            for (qint64 left = size; left > 0;) {
                const qint64 n = std::min<qint64>(left, block.size());
                if (!send(block.constData(), size_t(n)))
                    return;
                left -= n;
            }
        });
        if (!ftpServer.start())
            return 1;
        url = QString::fromStdString(ftpServer.url("/download.bin"));
    } else {
        caFile = dir.filePath("cert.pem");
        const QString key = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                  "-out", caFile, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            std::fprintf(stderr, "openssl failed\n");
            return 1;
        }
        https = std::make_unique<StreamingHttpsServer>(size, caFile, key);
        if (!https->port())
            return 1;
        url = QStringLiteral("https://127.0.0.1:%1/download.bin").arg(https->port());
    }

    const Transfer whole = download(url, target, caFile);
    QFile::remove(target);
    const Transfer stopped = download(url, target, caFile, 10);
    ftpServer.stop();

    std::printf("protocol: %s\n", ftp ? "ftp" : "https");
    std::printf("bytes: %lld\n", static_cast<long long>(whole.bytes));
    std::printf("complete: %s\n", whole.successful && whole.bytes == size ? "yes" : "no");
    std::printf("seconds: %.3f\n", whole.seconds);
    std::printf("mb_per_second: %.1f\n", whole.seconds > 0 ? whole.bytes / 1e6 / whole.seconds : 0);
    std::printf("peak_memory_mib: %.1f\n", peakMemoryMiB());
    std::printf("stop_to_thread_end_seconds: %.3f\n", stopped.stopSeconds);
    // Neither the target nor the download's temporary file beside it.
    const QStringList left =
        QDir(dir.path())
            .entryList({QStringLiteral("download.bin"), QStringLiteral(".download.bin.*")},
                       QDir::Files | QDir::Hidden);
    std::printf("stopped_left_no_file: %s\n", left.isEmpty() ? "yes" : "no");
    return whole.successful ? 0 : 1;
}

int runLines(const QStringList &args)
{
    bool ok = false;
    const qint64 size = args.value(0).toLongLong(&ok);
    if (!ok || size <= 0 || size > (1 << 30)) {
        std::fprintf(stderr, "usage: lexmera-bench lines BYTES (at most 1 GiB)\n");
        return 2;
    }
    lexmera::testing::FakeHttpServer server;
    if (!server.start())
        return 1;
    server.on("GET", "/line", [size](const auto &, auto &out) {
        const std::string piece(16 * 1024, 'd');
        out.begin();
        for (qint64 left = size; left > 0 && out.open(); left -= qint64(piece.size()))
            out.send(piece.substr(0, size_t(std::min<qint64>(left, qint64(piece.size())))));
        out.send("\n");
        out.end();
    });
    HttpRequest request;
    request.url = QString::fromStdString(server.url("/line"));
    request.maxLineBytes = int(size) + 1;
    qint64 received = 0;
    const Stopwatch clock;
    const HttpResult result = httpPerformLines(request, [&](const QByteArray &line) {
        received += line.size();
        return true;
    });
    const double seconds = clock.seconds();
    std::printf("line_bytes: %lld\n", static_cast<long long>(received));
    std::printf("complete: %s\n", result.ok() && received == size ? "yes" : "no");
    std::printf("seconds: %.3f\n", seconds);
    std::printf("mb_per_second: %.1f\n", seconds > 0 ? received / 1e6 / seconds : 0);
    std::printf("peak_memory_mib: %.1f\n", peakMemoryMiB());
    return result.ok() ? 0 : 1;
}

} // namespace lexmera::bench
