// The update check: cache, HTTPS fetch and the judgement of
// the manifest. The manifest's address is the release server's
// (base/server_addresses.h), read when the checker is made.
//
// The fetch goes through the program's HTTP client. Failures are told apart
// by how far the transfer got: before the request could be sent (no
// connection, name not found, certificate refused, connect time-out) is a
// network error; later (waiting for or reading the answer) an unexpected one;
// an answer with an HTTP error status a server error.
#include "base/update_checker.h"

#include "base/exception_text.h"
#include "base/global.h"
#include "base/http_client.h"
#include "base/release_version.h"
#include "base/server_addresses.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <cmath>
#include <exception>
#include <limits>

namespace lexmera {

namespace {

const char kCacheFile[] = "update_cache.json";
constexpr qint64 kMaxManifestBytes = 1024 * 1024;
constexpr qint64 kCacheSeconds = 3600;

// JSON text with every character outside ASCII as a \u escape; such
// characters occur only inside strings, where the escape means the same.
QString asciiOnly(const QString &json)
{
    QString out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// VALUE as indented JSON (two spaces a level) whose lines after the first are
// indented by INDENT more.
QString indentedJson(const QJsonValue &value, const QString &indent)
{
    QByteArray text;
    if (value.isObject())
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    else if (value.isArray())
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    else // a scalar: wrapped in an array to let Qt write it
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1);
    QStringList lines = QString::fromUtf8(text).trimmed().split(QLatin1Char('\n'));
    // Qt indents by four spaces a level; strings never hold a raw line break.
    for (int i = 0; i < lines.size(); ++i) {
        QString &line = lines[i];
        int spaces = 0;
        while (spaces < line.size() && line.at(spaces) == QLatin1Char(' '))
            ++spaces;
        line =
            (i > 0 ? indent : QString()) + QString(spaces / 2, QLatin1Char(' ')) + line.mid(spaces);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString updatePlatformKey(const GetBaseNames &baseNames)
{
    switch (currentOs()) {
    case OsKind::Windows:
        return baseNames.detect_windows_distribution_type().value_or(
            QStringLiteral("windows_installer"));
    case OsKind::MacOS: {
        const QString machine = QSysInfo::currentCpuArchitecture().toLower();
        return machine.contains(QLatin1String("arm")) || machine.contains(QLatin1String("aarch64"))
                   ? QStringLiteral("macos_silicon")
                   : QStringLiteral("macos_intel");
    }
    case OsKind::Linux:
        return QStringLiteral("linux");
    case OsKind::Other:
        break;
    }
    return QStringLiteral("windows_portable");
}

qint64 localBuildFor(const QString &platformKey)
{
    QString field;
    if (platformKey.startsWith(QLatin1String("windows_")))
        field = QStringLiteral("APP_BUILD_WIN");
    else if (platformKey == QLatin1String("macos_intel"))
        field = QStringLiteral("APP_BUILD_MAC_INTEL");
    else if (platformKey == QLatin1String("macos_silicon"))
        field = QStringLiteral("APP_BUILD_MAC_SILICON");
    else if (platformKey == QLatin1String("linux"))
        field = QStringLiteral("APP_BUILD_LINUX");
    else
        return 1;
    return buildNumberFrom(Global::Version().get(field));
}

qint64 buildNumberFrom(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = std::trunc(value.toDouble());
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 1;
        return qint64(d);
    }
    case QMetaType::QString: {
        static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 n = whole.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
        return ok ? n : 1;
    }
    default:
        return 1;
    }
}

QString isoLocalDateTime(const QDateTime &when)
{
    const QDateTime local = when.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int ms = local.time().msec();
    if (ms != 0)
        text += QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
    return text;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // Qt reads at most milliseconds: a longer fraction is cut to three digits.
    static const QRegularExpression fraction(
        QStringLiteral("^(.*T\\d\\d:\\d\\d:\\d\\d)[.,](\\d+)(.*)$"));
    QString input = text.trimmed();
    const QRegularExpressionMatch m = fraction.match(input);
    if (m.hasMatch())
        input = m.captured(1) + QLatin1Char('.') + m.captured(2).left(3).leftJustified(3, '0') +
                m.captured(3);
    const QDateTime parsed = QDateTime::fromString(input, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

UpdateChecker::UpdateChecker(const QString &current_version, bool is_beta, const QString &cache_dir,
                             int timeout, bool use_cache, QObject *parent)
    : QThread(parent), m_currentVersion(current_version), m_beta(is_beta), m_cacheDir(cache_dir),
      m_timeout(timeout), m_useCache(use_cache)
{
    if (m_cacheDir.isEmpty()) {
        const Result<QString> cache = GetBaseNames().get_writable_path(QStringLiteral("cache"));
        if (cache)
            m_cacheDir = *cache;
    }
    if (!m_cacheDir.isEmpty())
        QDir().mkpath(m_cacheDir);
    m_url = releaseManifestUrl(m_beta);
    m_server = releaseServerAddress();
    m_platformKey = updatePlatformKey();
    m_localBuild = localBuildFor(m_platformKey);
}

UpdateChecker::~UpdateChecker()
{
    // A running check is never destroyed under its thread.
    wait();
}

void UpdateChecker::setPlatform(const QString &platformKey, qint64 localBuild)
{
    m_platformKey = platformKey;
    m_localBuild = localBuild;
}

QString UpdateChecker::cacheFilePath() const
{
    return QDir(m_cacheDir).filePath(QLatin1String(kCacheFile));
}

void UpdateChecker::run()
{
    // Nothing may leave the checker's thread: an exception ends the check.
    try {
        check();
    } catch (...) {
        const QString text =
            exceptionText(std::current_exception(), QStringLiteral("Out of memory."), QString());
        emit checkFailed(text.isEmpty()
                             ? QStringLiteral("Unexpected error while checking for updates.")
                             : QStringLiteral("Unexpected error while checking for updates:\n") +
                                   text);
    }
}

void UpdateChecker::check()
{
    if (m_useCache) {
        if (const std::optional<QJsonObject> cached = readCache()) {
            judge(*cached);
            return;
        }
    }

    const Result<QByteArray> body = fetch();
    if (!body) {
        emit checkFailed(body.error().message);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        emit checkFailed(QStringLiteral("Data error: Invalid response from update server.\n") +
                         parseError.errorString());
        return;
    }
    const QJsonValue manifest = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());

    // Cached before judging, so that a manifest that fails judgement is
    // cached too.
    const Status written = writeCache(manifest);
    if (!written)
        emit checkFailed(QStringLiteral("Warning: Unable to save update cache: ") +
                         written.error().text());
    judge(manifest);
}

std::optional<QJsonObject> UpdateChecker::readCache() const
{
    QFile file(cacheFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject cache = doc.object();
    const std::optional<QDateTime> cachedAt =
        parseIsoDateTime(cache.value(QStringLiteral("cached_at")).toString());
    if (!cachedAt)
        return std::nullopt;
    // Exactly one hour is still fresh; a time in the future counts as fresh.
    if (cachedAt->msecsTo(QDateTime::currentDateTime()) > kCacheSeconds * 1000)
        return std::nullopt;
    if (cache.value(QStringLiteral("is_beta_check")).toBool(false) != m_beta)
        return std::nullopt;
    const QJsonObject data = cache.value(QStringLiteral("data")).toObject();
    if (data.isEmpty())
        return std::nullopt;
    return data;
}

Status UpdateChecker::writeCache(const QJsonValue &manifest) const
{
    const QString text = QStringLiteral("{\n  \"cached_at\": \"%1\",\n  \"is_beta_check\": %2,\n"
                                        "  \"data\": %3\n}")
                             .arg(isoLocalDateTime(QDateTime::currentDateTime()),
                                  m_beta ? QStringLiteral("true") : QStringLiteral("false"),
                                  indentedJson(manifest, QStringLiteral("  ")));
    QFile file(cacheFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return makeError(file.errorString());
    const QByteArray bytes = asciiOnly(text).toUtf8();
    if (file.write(bytes) != bytes.size())
        return makeError(file.errorString());
    return Status::success();
}

Result<QByteArray> UpdateChecker::fetch() const
{
    const QString unableToConnect =
        QStringLiteral("Network error: Unable to connect to update server.\n");
    if (onUnconfiguredServer(m_url, m_server))
        return makeError(unableToConnect + serverNotFoundMessage(m_url, m_server));
    // The check never goes over plain HTTP: an http:// address is refused
    // here, with the words of the setting to change, before libcurl would.
    if (QUrl(m_url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return makeError(unableToConnect + httpsRequiredMessage(m_url, m_server, false));
    HttpRequest request;
    request.url = m_url;
    request.headers = {{"User-Agent", QStringLiteral("Lexmera/%1").arg(m_currentVersion).toUtf8()}};
    // HTTPS only, redirects included: a redirect never downgrades the check.
    request.protocols = QStringList{QStringLiteral("https")};
    request.followRedirects = true;
    // A release server configured with its own root certificates trusts
    // those; else the caller's file (or the system's store).
    request.caFile = m_server.configured && !m_server.caFile.isEmpty() ? m_server.caFile : m_caFile;
    request.connectTimeoutMs = m_timeout * 1000;
    request.idleTimeoutMs = m_timeout * 1000;
    // A manifest is a few hundred bytes; a reply past the bound is not one.
    request.maxBodyBytes = kMaxManifestBytes;

    const HttpResult result = httpPerform(request);
    if (!result.ok()) {
        if (result.schemeRefused)
            return makeError(unableToConnect + httpsRequiredMessage(m_url, m_server, true));
        if (result.hostNotFound)
            return makeError(unableToConnect + serverNotFoundMessage(m_url, m_server));
        if (result.connectFailed)
            return makeError(unableToConnect +
                             serverUnreachableMessage(m_url, m_server, result.error));
        if (!result.requestSent)
            return makeError(unableToConnect + result.error);
        return makeError(QStringLiteral("Unexpected error while checking for updates:\n") +
                         result.error);
    }
    if (result.response.status >= 400)
        return makeError(QStringLiteral("Server error: HTTP %1 - %2")
                             .arg(result.response.status)
                             .arg(QString::fromUtf8(result.response.reason)));
    return result.response.body;
}

void UpdateChecker::judge(const QJsonValue &manifestValue)
{
    if (!manifestValue.isObject()) {
        emit checkFailed(QStringLiteral("Error processing version data: ") +
                         QStringLiteral("the version data is not a JSON object"));
        return;
    }
    const QJsonObject manifest = manifestValue.toObject();
    const QString remoteText = manifest.value(QStringLiteral("version")).toString();
    if (remoteText.isEmpty()) {
        emit checkFailed(QStringLiteral("Invalid version data from server."));
        return;
    }
    const Result<ReleaseVersion> current = parseReleaseVersion(m_currentVersion);
    if (!current) {
        emit checkFailed(QStringLiteral("Invalid version format: ") + current.error().message);
        return;
    }
    const Result<ReleaseVersion> remote = parseReleaseVersion(remoteText);
    if (!remote) {
        emit checkFailed(QStringLiteral("Invalid version format: ") + remote.error().message);
        return;
    }

    const QJsonValue entryValue =
        manifest.value(QStringLiteral("platforms")).toObject().value(m_platformKey);
    const QJsonObject entry = entryValue.toObject();
    const bool hasEntry = entryValue.isObject() && !entry.isEmpty();
    const qint64 remoteBuild = buildNumberFrom(entry.value(QStringLiteral("build")).toVariant());

    const int order = compareReleaseVersions(*remote, *current);
    if (hasEntry && (order > 0 || (order == 0 && remoteBuild > m_localBuild)))
        emit updateAvailable(manifest);
    else
        emit noUpdateAvailable(m_currentVersion);
}

} // namespace lexmera
