// The resource libraries' places: the two family configurations with the
// resource server's base address, the library folders in the per-user folder,
// the installed manifest, and the catalogue rows listed from that manifest.
// The library windows, downloads and the start-up copy use these; they do no
// network I/O.
#pragma once

#include "base/get_base_names.h"
#include "base/result.h"
#include "manager/resource_library.h"

#include <QString>
#include <QVector>

namespace lexmera {

// The resource server's base address for both families: the environment's
// LEXMERA_RESOURCE_SERVER, else the settings' General.resourceServer, else
// the built-in placeholder (base/server_addresses.h). Read at each call.
// Interface thread.
QString REMOTE_HOST_BASE();
// Sets the settings fields of the resource server: BASE (an address before
// "lexmera_resources") and CA_FILE, a PEM file its certificate chains to
// (empty: the system's store). What a settings file holding them does.
void setResourceServer(const QString &base, const QString &caFile = QString());
// URL again, on the resource server in use now when it was built on another
// base address that this process used for the resource server: library rows
// and the catalogue updater keep addresses made when their window was built,
// which may be before the settings file was read at start-up or before an
// import changed the server. Any other address comes back unchanged.
QString currentResourceUrl(const QString &url);
constexpr const char *REMOTE_RESOURCES_ROOT = "lexmera_resources";

// Library folders of one family below a per-user root. Paths use "/".
class ResourceLibraryPreferences
{
public:
    ResourceLibraryPreferences(ResourceFamilyConfig config, QString perUserRoot);

    const ResourceFamilyConfig &resource_config() const { return m_config; }
    QString libraryFolder() const; // {root}/{local_folder_name}
    QString defaultFolder() const; // .../default
    QString userFolder() const;    // .../user
    QString manifestPath() const;  // .../default/{manifest_name}
    // Addresses on the resource server in use now (not the one of the
    // moment this record was made).
    QString manifest_url() const;
    QString build_remote_url(const QString &relativePath) const;

private:
    ResourceFamilyConfig m_config;
    QString m_root;
};

class PreBuiltCorpusBuilderPreferences : public ResourceLibraryPreferences
{
public:
    explicit PreBuiltCorpusBuilderPreferences(const QString &perUserRoot);
};

class PreBuiltAIModelPreferences : public ResourceLibraryPreferences
{
public:
    explicit PreBuiltAIModelPreferences(const QString &perUserRoot);
};

// One catalogued resource as a library row.
struct CatalogueRow
{
    ManifestEntry entry;
    QString localPath;               // default folder joined with the entry's path
    QString remoteUrl;               // build_remote_url(path), or the AI entry's "URL"
    QString sizeText;                // format_size(size)
    QMap<QString, QString> metadata; // family defaults, then the entry's values
};

// The per-user folder that holds the libraries, as BASE_NAMES finds it (by
// default this process's); empty when it cannot be found.
QString perUserLibraryRoot(const GetBaseNames &baseNames = GetBaseNames());

// The catalogue rows of PREFS's installed manifest that lie inside its
// "default" folder once links are followed; none when there is no manifest
// file (nothing is created then). Fails when the manifest does not load.
Result<QVector<CatalogueRow>> listInstalledCatalogue(const ResourceLibraryPreferences &prefs);

// Lists the installed manifest of PREFS's family. Entries whose path would
// leave the library (absolute, drive letter, backslash, "..") are left out.
// Fails when the manifest does not load.
Result<QVector<CatalogueRow>> listCatalogueRows(const ResourceLibraryPreferences &prefs);

} // namespace lexmera
