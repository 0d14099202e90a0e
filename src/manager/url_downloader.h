// URLDownloader: fetches one address into one file, as the worker of a thread
// of its own. Addresses beginning with "ftp://" go over FTP (passive mode, a
// binary transfer), http and https ones over HTTP(S); no other scheme is
// fetched, and a redirect may lead only to http or https. Certificates are
// always verified. Only an HTTP 200 reply with a body is a file: any other
// status (204 No Content, 304 Not Modified, 300 Multiple Choices with its
// HTML page, 404, 500...) and an empty 200 fail the download with the status
// named. The body streams into a temporary file of this program's own
// beside local_path (".{name}.downloading-{8 hex}", made exclusively and held
// while it is written: held_temporary_file.h), which replaces local_path only
// once the whole body is there (moveFileOver: durably, and a corpus the way a
// build replaces one, locked and without the side files of the corpus it
// replaces), so a failed or stopped download leaves the file that was at
// local_path untouched and no temporary file behind; the one a killed
// download left is removed by the libraries' listings. No other file beside
// the target is opened or removed, whatever its name (another program's
// "{name}.part" among them). Status texts and
// warnings name the local path; a password that the address carries never
// appears in them. Used by the library's download controls, the catalogue
// update and lexmera-bench.
//
// Threads: download_file runs in the worker's thread and blocks it until the
// transfer ends; stop_download may be called from any thread.
#pragma once

#include "base/server_addresses.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace lexmera {

class URLDownloader : public QObject
{
    Q_OBJECT
public:
    URLDownloader(QString url, QString local_path, QObject *parent = nullptr);

    const QString &url() const { return m_url; }
    const QString &localPath() const { return m_localPath; }

    // A PEM file of root certificates trusted instead of the system's store.
    void setCaFile(const QString &caFile) { m_caFile = caFile; }
    // The longest wait for the connection and for each read (60 s unless
    // set); a server silent for longer fails the download.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // The server whose address setting a host-not-found message names when
    // the address lies on it (the resource server, for library downloads).
    void setServer(const ServerAddress &server) { m_server = server; }

    // Set when a transfer starts, cleared by a stop and at the end.
    std::atomic<bool> is_downloading{false};
    // Set by a stop.
    std::atomic<bool> was_cancelled{false};
    // Set once the whole body is in place at local_path.
    std::atomic<bool> was_successful{false};

    // TEXT with every form of the password (and the whole address) that URL
    // carries replaced, so it can be shown or logged.
    static QString maskCredentials(const QString &text, const QString &url);

public slots:
    // Runs the transfer; emits status, progress, a warning on failure (none
    // after a stop) and finished_signal last on every path. No exception
    // leaves it: one ends the download as a failure.
    void download_file();
    // Ends the transfer before its next chunk (or within about 100 ms while
    // the server sends nothing). A stop before download_file starts counts.
    void stop_download();

signals:
    void progress_signal(int percent);
    void finished_signal();
    void status_signal(const QString &text);
    void warning_signal(const QString &text);

private:
    enum class Outcome { Done, Stopped, Failed };
    Outcome transfer(QString *error);

    QString m_url;
    QString m_localPath;
    QString m_caFile;
    ServerAddress m_server;
    int m_timeoutMs = 60000;
    // Never cleared once set: a worker serves one transfer.
    std::atomic<bool> m_stop{false};
};

} // namespace lexmera
