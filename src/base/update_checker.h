// UpdateChecker: asks the release server whether a newer package for the
// running platform exists. A thread object that serves one check: it fetches
// the version manifest over HTTPS (libcurl, verification on) or reuses the
// one-hour cache, compares versions and builds, and reports by exactly one of
// three signals (plus a cache warning ahead of it when the cache cannot be
// written). It shows nothing; the main window turns the signals into dialogs.
//
// Threads: made and configured on the interface thread, which also reads
// Global.Version there; run() touches only the copies taken then. The owner
// keeps the object until its thread has finished.
#pragma once

#include "base/get_base_names.h"
#include "base/result.h"
#include "base/server_addresses.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QThread>

#include <optional>

namespace lexmera {

// "windows_installer"/"windows_portable" (the distribution type), "macos_silicon"
// (machine name with "arm" or "aarch64"), "macos_intel", "linux"; any other
// system counts as "windows_portable".
QString updatePlatformKey(const GetBaseNames &baseNames = GetBaseNames());

// The local build of a platform from Global.Version (APP_BUILD_WIN for both
// Windows keys, APP_BUILD_MAC_INTEL, APP_BUILD_MAC_SILICON, APP_BUILD_LINUX);
// 1 for another key. Interface thread.
qint64 localBuildFor(const QString &platformKey);

// A build value: a number without its fraction, a text holding a whole
// number, otherwise (missing, null, other text) 1.
qint64 buildNumberFrom(const QVariant &value);

// Local date and time without a zone: "yyyy-MM-ddTHH:mm:ss" and, unless
// zero, a six-digit fraction after a dot. The form of "cached_at" and of
// Global.Updates.lastCheckDate.
QString isoLocalDateTime(const QDateTime &when);
// Reads an ISO 8601 date and time (with or without a fraction or a zone, or a
// date alone); no value for any other text.
std::optional<QDateTime> parseIsoDateTime(const QString &text);

class UpdateChecker : public QThread
{
    Q_OBJECT
public:
    // current_version: the running version text (the User-Agent and the
    // comparison); is_beta picks the beta manifest; cache_dir (empty: the
    // writable "cache" folder) is created with its parents now; timeout in
    // seconds for connecting and for each read; use_cache lets a fresh cache
    // answer without asking the server. Interface thread (reads Global.Version).
    explicit UpdateChecker(const QString &current_version, bool is_beta = false,
                           const QString &cache_dir = QString(), int timeout = 10,
                           bool use_cache = true, QObject *parent = nullptr);
    ~UpdateChecker() override;

    // A root-certificate file in PEM form to verify the server against;
    // empty (the default) uses the system's store. A release server
    // configured with its own file (Updates.releaseServerCaFile or
    // LEXMERA_RELEASE_SERVER_CA_FILE) uses that one instead. Before start().
    void setCaCertificateFile(const QString &path) { m_caFile = path; }
    // Overrides the platform and its local build (tests). Before start().
    void setPlatform(const QString &platformKey, qint64 localBuild);

    QString cacheFilePath() const;
    // The release server's manifest address (Updates.releaseServer or
    // LEXMERA_RELEASE_SERVER when set, else Version.VERSION_CHECK_URL or its
    // beta form), read when the checker was made.
    QString manifestUrl() const { return m_url; }

signals:
    void updateAvailable(const QJsonObject &manifest);
    void noUpdateAvailable(const QString &currentVersion);
    void checkFailed(const QString &message);

protected:
    // The check; no exception leaves it (one ends in checkFailed).
    void run() override;

private:
    void check();
    // The manifest of a usable cache: fresh (at most an hour old), of this
    // channel, with non-empty data.
    std::optional<QJsonObject> readCache() const;
    Status writeCache(const QJsonValue &manifest) const;
    // The body of the manifest, or the failure message.
    Result<QByteArray> fetch() const;
    void judge(const QJsonValue &manifest);

    QString m_currentVersion;
    bool m_beta;
    QString m_cacheDir;
    int m_timeout;
    bool m_useCache;
    QString m_url;
    ServerAddress m_server;
    QString m_caFile;
    QString m_platformKey;
    qint64 m_localBuild;
};

} // namespace lexmera
