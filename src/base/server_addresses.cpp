// Resource and release server addresses; see server_addresses.h.
#include "base/server_addresses.h"

#include "base/global.h"
#include "base/http_client.h"

#include <QUrl>

namespace lexmera {

namespace {

// Trims and removes every trailing "/", so "base/" and "base//" both become "base", and appended
// paths and the prefix test in isOnServer see a single slash.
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
    // An environment variable set to blank text falls through to the settings field.
    const QString fromEnvironment = qEnvironmentVariable(variable).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return Global::get(className, field).toString().trimmed();
}

// Only the base address decides configured; a CA file alone does not. Without a base, the built-in
// address fills in but configured stays false, which onUnconfiguredServer and whereToSet report.
// setting reads like "General.resourceServer".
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

// The address as messages show it: without user name or password.
QString shownAddress(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo);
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
    // A configured server serves the manifests under a fixed path. Otherwise the address is read
    // from Global::Version() under the key for the channel.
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
    // The "/" after the base keeps base B from matching an address that merely starts with B's
    // text, such as B followed by more host name letters. An empty base matches nothing.
    return !server.base.isEmpty() &&
           (url == server.base || url.startsWith(server.base + QLatin1Char('/')));
}

bool onUnconfiguredServer(const QString &url, const ServerAddress &server)
{
    // True only for the built-in address, which is in use when nothing is configured.
    return !server.configured && isOnServer(url, server);
}

namespace {

// The clause that tells where SERVER's address is set, for an address URL on
// it: ADVICE with the server's name (%1), its setting (%2) and its variable
// (%3), or, with no address configured, the words that say so. Empty text
// when URL does not lie on SERVER.
QString whereToSet(const QString &url, const ServerAddress &server, const QString &advice)
{
    if (!isOnServer(url, server))
        return QString();
    // For an unconfigured server ADVICE is ignored, and the text tells the user to set the address
    // rather than check it.
    const QString clause = server.configured
                               ? advice
                               : QStringLiteral("; no %1 is configured: set its address with %2 "
                                                "in the settings file or the environment "
                                                "variable %3");
    // Multi-argument arg fills %1 to %3 in one pass, so a "%" inside a name or setting is not read
    // again.
    return clause.arg(server.name, server.setting, server.variable);
}

// "; check the resource server address set with General.resourceServer in
// the settings file or the environment variable LEXMERA_RESOURCE_SERVER"
QString checkAddressAdvice()
{
    return QStringLiteral("; check the %1 address set with %2 in the settings file or the "
                          "environment variable %3");
}

} // namespace

QString serverNotFoundMessage(const QString &url, const ServerAddress &server)
{
    // An address without a host, such as one that does not parse, names the shown address twice.
    const QString host = QUrl(url).host();
    const QString shown = shownAddress(url);
    return QStringLiteral("The server \"%1\" of the address %2 could not be found")
               .arg(host.isEmpty() ? shown : host, shown) +
           whereToSet(url, server, checkAddressAdvice()) + QLatin1Char('.');
}

QString serverUnreachableMessage(const QString &url, const ServerAddress &server,
                                 const QString &reason)
{
    const QString shown = shownAddress(url);
    QString message = QStringLiteral("No connection could be made to the server \"%1\" of the "
                                     "address %2")
                          .arg(httpServerName(shown), shown);
    // A blank reason adds nothing; a non-blank one is trimmed and put in parentheses.
    if (!reason.trimmed().isEmpty())
        message += QStringLiteral(" (%1)").arg(reason.trimmed());
    return message + whereToSet(url, server, checkAddressAdvice()) + QLatin1Char('.');
}

QString httpsRequiredMessage(const QString &url, const ServerAddress &server, bool redirected)
{
    const QString shown = shownAddress(url);
    // The server's own name is used only when the address lies on that server.
    const QString name = isOnServer(url, server) ? QStringLiteral("The ") + server.name
                                                 : QStringLiteral("The server");
    QString message =
        redirected ? QStringLiteral("%1 must be reached over HTTPS, but the address %2 redirected "
                                    "to an address that is not an https:// one")
                         .arg(name, shown)
                   : QStringLiteral("%1 must be reached over HTTPS, but the address %2 is not an "
                                    "https:// one")
                         .arg(name, shown);
    // The clause is empty for an address off the server, so the message then ends right after the
    // address.
    return message +
           whereToSet(url, server,
                      QStringLiteral("; set an https:// address for the %1 with %2 in "
                                     "the settings file or the environment variable "
                                     "%3")) +
           QLatin1Char('.');
}

} // namespace lexmera
