// One download into a held temporary file, renamed into place when complete;
// see url_downloader.h. The body is written with writeFully, straight to the
// file, so a full disk is named as such rather than as a short write. The transfer itself is the
// HTTP layer's (libcurl), which also speaks FTP: its size query (SIZE, else the size in the RETR
// reply) gives the total for the percentages.
#include "manager/url_downloader.h"

#include "base/exception_text.h"
#include "base/file_write.h"
#include "base/http_client.h"
#include "corpus/store/held_temporary_file.h"
#include "manager/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace lexmera {

namespace {

const QByteArray kUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                              "(KHTML, like Gecko) Chrome/123.0.0.0 Safari/537.36";

bool isFtp(const QString &url)
{
    return url.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive);
}

// "HTTP status 204 (No Content)": the status and, when the server gave one,
// its reason phrase.
QString statusText(const HttpResponse &response)
{
    const QString reason = QString::fromUtf8(response.reason).trimmed();
    return reason.isEmpty()
               ? QStringLiteral("HTTP status %1").arg(response.status)
               : QStringLiteral("HTTP status %1 (%2)").arg(response.status).arg(reason);
}

QString downloadFailure(std::exception_ptr error)
{
    return exceptionText(error, QStringLiteral("Out of memory."),
                         QStringLiteral("An unexpected error ended the download."));
}

} // namespace

URLDownloader::URLDownloader(QString url, QString local_path, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_localPath(std::move(local_path))
{
}

QString URLDownloader::maskCredentials(const QString &text, const QString &url)
{
    QString masked = text;
    const QUrl parsed(url);
    if (!url.isEmpty())
        masked.replace(url, parsed.toString(QUrl::RemovePassword));
    // The password as written in the address (percent-encoded) and decoded.
    const int at = url.indexOf('@');
    const int schemeEnd = url.indexOf(QLatin1String("://"));
    if (at > 0 && schemeEnd >= 0) {
        const QString userInfo = url.mid(schemeEnd + 3, at - schemeEnd - 3);
        const int colon = userInfo.indexOf(':');
        if (colon >= 0 && colon + 1 < userInfo.size())
            masked.replace(userInfo.mid(colon + 1), QStringLiteral("***"));
    }
    for (const QString &password :
         {parsed.password(QUrl::FullyDecoded), parsed.password(QUrl::FullyEncoded)}) {
        if (!password.isEmpty())
            masked.replace(password, QStringLiteral("***"));
    }
    return masked;
}

void URLDownloader::stop_download()
{
    m_stop = true;
    was_cancelled = true;
    is_downloading = false;
}

void URLDownloader::download_file()
{
    is_downloading = !m_stop;
    was_successful = false;
    emit status_signal(QStringLiteral("Downloading: ") + m_localPath);

    QString error;
    Outcome outcome = Outcome::Failed;
    try {
        outcome = transfer(&error);
    } catch (...) {
        // The temporary file this download held went with the transfer.
        error = downloadFailure(std::current_exception());
    }
    if (outcome == Outcome::Done) {
        was_successful = true;
        emit progress_signal(100);
        emit status_signal(QStringLiteral("Download finished: ") + m_localPath);
    } else if (outcome == Outcome::Failed) {
        emit warning_signal(QStringLiteral("URL download failed (%1): %2")
                                .arg(m_localPath, maskCredentials(error, m_url)));
        emit status_signal(QStringLiteral("Download failed: ") + m_localPath);
    }
    is_downloading = false;
    emit finished_signal();
}

URLDownloader::Outcome URLDownloader::transfer(QString *error)
{
    if (m_stop)
        return Outcome::Stopped;
    const QString scheme = QUrl(m_url).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("ftp")) {
        *error = QStringLiteral("Only http, https and ftp addresses can be downloaded.");
        return Outcome::Failed;
    }
    if (onUnconfiguredServer(m_url, m_server)) {
        *error = serverNotFoundMessage(m_url, m_server);
        return Outcome::Failed;
    }
    const QString folder = QFileInfo(m_localPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("The folder could not be made: ") + folder;
        return Outcome::Failed;
    }

    // Made only once the server sends a body; held while it is written, so
    // that the libraries' sweeps remove only the file of a download that no
    // longer runs; removed with this object unless it was put in place.
    HeldTemporaryFile held;
    QFile part;
    const auto writeFailure = [&](const QString &reason) {
        return QStringLiteral("Could not write %1: %2").arg(held.path(), reason);
    };
    const auto openPart = [&](QString *failure) {
        Result<HeldTemporaryFile> made =
            HeldTemporaryFile::createBeside(m_localPath, TemporaryPurpose::Download);
        if (!made) {
            *failure = QStringLiteral("Could not write the download beside %1: %2")
                           .arg(m_localPath, made.error().message);
            return false;
        }
        held = std::move(made).value();
        if (!part.open(held.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            *failure = writeFailure(part.errorString());
            return false;
        }
        return true;
    };
    bool opened = false;
    QString writeError;
    bool stoppedBetweenChunks = false;
    qint64 total = 0;
    qint64 written = 0;
    int lastPercent = -1;

    HttpRequest request;
    request.url = m_url;
    request.headers = {{"User-Agent", kUserAgent}, {"Accept", "*/*"}};
    request.connectTimeoutMs = m_timeoutMs;
    request.idleTimeoutMs = m_timeoutMs;
    request.caFile = m_caFile;
    request.protocols =
        QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")};
    request.redirectProtocols = QStringList{QStringLiteral("http"), QStringLiteral("https")};
    request.followRedirects = true;
    request.receiveBufferBytes = 512 * 1024;
    request.stopRequested = [this] { return m_stop.load(); };
    request.progress = [&total](qint64, qint64 announced) { total = announced; };

    const HttpChunkSink sink = [&](const char *data, size_t size) {
        if (m_stop) {
            stoppedBetweenChunks = true;
            return false;
        }
        // The file is opened only once the server has answered with a body
        // (only a 2xx body reaches this sink).
        if (!opened) {
            if (!openPart(&writeError))
                return false;
            opened = true;
        }
        QString reason;
        if (!writeFully(part, data, qint64(size), &reason)) {
            writeError = writeFailure(reason);
            return false;
        }
        written += qint64(size);
        if (total > 0) {
            const int percent = int(std::min<qint64>(100, written * 100 / total));
            if (percent > lastPercent) {
                lastPercent = percent;
                emit progress_signal(percent);
            }
        }
        return true;
    };

    const HttpResult result = httpPerform(request, sink);
    const bool ftp = isFtp(m_url);
    const QString server = httpServerName(m_url);

    Outcome outcome = Outcome::Failed;
    if (stoppedBetweenChunks || result.outcome == HttpResult::Stopped || m_stop) {
        outcome = Outcome::Stopped;
    } else if (!writeError.isEmpty()) {
        *error = writeError;
    } else if (result.hostNotFound) {
        *error = serverNotFoundMessage(m_url, m_server);
    } else if (result.connectFailed) {
        *error = serverUnreachableMessage(m_url, m_server, result.error);
    } else if (!result.ok()) {
        *error = result.error;
    } else if (!ftp && result.response.status != 200) {
        // 204 and 304 carry no file, 206 answers a range never asked for, and
        // a 300 or an error page is the server's text, not the file.
        *error = QStringLiteral("The server %1 answered with %2, which carries no file.")
                     .arg(server, statusText(result.response));
    } else if (!ftp && written == 0) {
        *error = QStringLiteral("The server %1 answered with %2 but sent no file.")
                     .arg(server, statusText(result.response));
    } else if (total > 0 && written < total) {
        *error = QStringLiteral("The server sent %1 of %2 bytes.").arg(written).arg(total);
    } else if (opened || openPart(error)) { // an empty FTP file has none yet
        part.close();
        held.prepareRename();
        // The descriptor is closed once the file is the corpus, before any
        // connection of this program can open it: closing it later would drop
        // that connection's locks.
        const QString body = held.path(); // release() clears the object's copy
        const Status moved = moveFileOver(body, m_localPath, [&held] { held.release(); });
        if (moved)
            return Outcome::Done;
        *error = moved.error().text();
    }
    // Only the file this download made (and holds) is removed, by HELD;
    // failing to remove it changes nothing for the user.
    part.close();
    held.discard();
    return outcome;
}

} // namespace lexmera
