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

// The resource server's base address for both families.
QString REMOTE_HOST_BASE();
// Points the resource server setting at BASE (an address before
// "lexmera_resources") whose certificate chains to a root in CA_FILE (a PEM
// file; empty: the system's store). Records and downloads made afterwards use
// it. Interface thread, before the libraries are listed.
void setResourceServer(const QString &base, const QString &caFile = QString());
// The root-certificate file of the resource server; empty: the system's store.
QString resourceServerCaFile();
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
    QString manifest_url() const { return m_config.manifest_url(); }
    QString build_remote_url(const QString &relativePath) const
    {
        return m_config.build_remote_url(relativePath);
    }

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
