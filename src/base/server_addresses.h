// The two servers the program reaches for its own files: the resource server
// (resource catalogues, catalogued corpora and models) and the release server
// (the update check's version manifest). No public server of either kind is
// configured: the built-in addresses name the placeholder host
// "quillbay.example", and a lab that hosts its own resource tree or releases
// sets them. Each server has a base address and an optional PEM file of root
// certificates trusted instead of the system's store; each value comes from
// its environment variable when that is set and not blank, else from its
// settings field (the settings file, Global), else the built-in value:
//
//   resource server   LEXMERA_RESOURCE_SERVER          General.resourceServer
//   its certificates  LEXMERA_RESOURCE_SERVER_CA_FILE  General.resourceServerCaFile
//   release server    LEXMERA_RELEASE_SERVER           Updates.releaseServer
//   its certificates  LEXMERA_RELEASE_SERVER_CA_FILE   Updates.releaseServerCaFile
//
// The resource tree lies under "{base}/lexmera_resources/..."; the release
// manifests at "{base}/software/lexmera/releases/latest_version.json" (and
// "latest_version_beta.json"). The values are read at each call, so a
// settings file restored or imported after start-up takes effect at the next
// download or check. Interface thread (reads Global); workers get copies.
#pragma once

#include <QString>

namespace lexmera {

struct ServerAddress
{
    QString name;            // "resource server" or "release server"
    QString base;            // scheme, host, optional port and path; no trailing "/"
    QString caFile;          // empty: the system's certificate store
    QString setting;         // the settings field of the base address ("General.resourceServer")
    QString variable;        // its environment variable ("LEXMERA_RESOURCE_SERVER")
    bool configured = false; // the base comes from the environment or the settings
};

// Built-in base address of both servers (the placeholder host).
QString builtInServerBase();

ServerAddress resourceServerAddress();
ServerAddress releaseServerAddress();

// The release manifest's address: on the configured release server, else the
// built-in Version.VERSION_CHECK_URL (VERSION_CHECK_URL_BETA for BETA).
QString releaseManifestUrl(bool beta);

// One sentence for an address URL whose host name does not resolve, naming
// the address and, when URL lies on SERVER, where that server's address is set.
QString serverNotFoundMessage(const QString &url, const ServerAddress &server);

// One sentence for an address URL to which no connection could be made,
// naming the server and the address, REASON (the HTTP layer's words) and,
// when URL lies on SERVER, where that server's address is set.
QString serverUnreachableMessage(const QString &url, const ServerAddress &server,
                                 const QString &reason);

// One sentence for an address URL that SERVER must be reached at over HTTPS
// but that is not an https one, or, when REDIRECTED, whose server sent the
// request on to an address that is not: names the address and, when URL lies
// on SERVER, where that server's address is set.
QString httpsRequiredMessage(const QString &url, const ServerAddress &server, bool redirected);

// Whether URL lies on SERVER's base address.
bool isOnServer(const QString &url, const ServerAddress &server);

// Whether URL lies on SERVER while no address of it is configured: the
// built-in placeholder host, which never resolves. Callers fail such a request
// with serverNotFoundMessage at once instead of asking the name service.
bool onUnconfiguredServer(const QString &url, const ServerAddress &server);

} // namespace lexmera
