// Resource and release server addresses; see server_addresses.h.
#include "base/server_addresses.h"

#include "base/global.h"

#include <QUrl>

namespace lexmera {

namespace {

QString withoutTrailingSlashes(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// The environment's value when set and not blank, else the settings field's.
QString configuredValue(const char *variable, const QString &className, const QString &field)
{
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return Global::get(className, field).toString().trimmed();
}

ServerAddress serverAddress(const QString &name, const char *baseVariable, const char *caVariable,
                            const QString &className, const QString &baseField,
                            const QString &caField)
{
    ServerAddress server;
    server.name = name;
    server.base = withoutTrailingSlashes(configuredValue(baseVariable, className, baseField));
    server.configured = !server.base.isEmpty();
    if (!server.configured)
        server.base = builtInServerBase();
    server.caFile = configuredValue(caVariable, className, caField);
    server.setting = className + QLatin1Char('.') + baseField;
    server.variable = QLatin1String(baseVariable);
    return server;
}

} // namespace

QString builtInServerBase()
{
    return QStringLiteral("https://quillbay.example");
}

ServerAddress resourceServerAddress()
{
    return serverAddress(QStringLiteral("resource server"), "LEXMERA_RESOURCE_SERVER",
                         "LEXMERA_RESOURCE_SERVER_CA_FILE", QStringLiteral("General"),
                         QStringLiteral("resourceServer"), QStringLiteral("resourceServerCaFile"));
}

ServerAddress releaseServerAddress()
{
    return serverAddress(QStringLiteral("release server"), "LEXMERA_RELEASE_SERVER",
                         "LEXMERA_RELEASE_SERVER_CA_FILE", QStringLiteral("Updates"),
                         QStringLiteral("releaseServer"), QStringLiteral("releaseServerCaFile"));
}

QString releaseManifestUrl(bool beta)
{
    const ServerAddress server = releaseServerAddress();
    if (server.configured)
        return server.base + (beta ? QStringLiteral("/software/lexmera/releases/"
                                                    "latest_version_beta.json")
                                   : QStringLiteral("/software/lexmera/releases/"
                                                    "latest_version.json"));
    return Global::Version().toString(beta ? QStringLiteral("VERSION_CHECK_URL_BETA")
                                           : QStringLiteral("VERSION_CHECK_URL"));
}

bool isOnServer(const QString &url, const ServerAddress &server)
{
    return !server.base.isEmpty() &&
           (url == server.base || url.startsWith(server.base + QLatin1Char('/')));
}

bool onUnconfiguredServer(const QString &url, const ServerAddress &server)
{
    return !server.configured && isOnServer(url, server);
}

QString serverNotFoundMessage(const QString &url, const ServerAddress &server)
{
    const QString host = QUrl(url).host();
    const QString shown = QUrl(url).toString(QUrl::RemoveUserInfo);
    QString message = QStringLiteral("The server \"%1\" of the address %2 could not be found")
                          .arg(host.isEmpty() ? shown : host, shown);
    if (isOnServer(url, server))
        message += (server.configured ? QStringLiteral("; check the %1 address set with %2 in the "
                                                       "settings file or the environment variable "
                                                       "%3")
                                      : QStringLiteral("; no %1 is configured: set its address "
                                                       "with %2 in the settings file or the "
                                                       "environment variable %3"))
                       .arg(server.name, server.setting, server.variable);
    return message + QLatin1Char('.');
}

} // namespace lexmera
