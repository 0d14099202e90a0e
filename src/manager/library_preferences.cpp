// Library folders and catalogue rows; see library_preferences.h.
#include "manager/library_preferences.h"

#include "manager/library_entry.h"

#include <QFileInfo>

namespace lexmera {

namespace {

struct ResourceServer
{
    QString base = QStringLiteral("https://quillbay.example");
    QString caFile;
};

ResourceServer &resourceServer()
{
    static ResourceServer server;
    return server;
}

} // namespace

QString REMOTE_HOST_BASE()
{
    return resourceServer().base;
}

void setResourceServer(const QString &base, const QString &caFile)
{
    resourceServer() = ResourceServer{base, caFile};
}

QString resourceServerCaFile()
{
    return resourceServer().caFile;
}

ResourceLibraryPreferences::ResourceLibraryPreferences(ResourceFamilyConfig config,
                                                       QString perUserRoot)
    : m_config(std::move(config)), m_root(std::move(perUserRoot))
{
    while (m_root.endsWith('/'))
        m_root.chop(1);
}

QString ResourceLibraryPreferences::libraryFolder() const
{
    return m_root + '/' + m_config.local_folder_name;
}

QString ResourceLibraryPreferences::defaultFolder() const
{
    return libraryFolder() + '/' + m_config.default_folder;
}

QString ResourceLibraryPreferences::userFolder() const
{
    return libraryFolder() + '/' + m_config.user_folder;
}

QString ResourceLibraryPreferences::manifestPath() const
{
    return defaultFolder() + '/' + m_config.manifest_name;
}

PreBuiltCorpusBuilderPreferences::PreBuiltCorpusBuilderPreferences(const QString &perUserRoot)
    : ResourceLibraryPreferences(ResourceFamilyConfig::corpora(REMOTE_HOST_BASE()), perUserRoot)
{
}

PreBuiltAIModelPreferences::PreBuiltAIModelPreferences(const QString &perUserRoot)
    : ResourceLibraryPreferences(ResourceFamilyConfig::aiModels(REMOTE_HOST_BASE()), perUserRoot)
{
}

Result<QVector<CatalogueRow>> listCatalogueRows(const ResourceLibraryPreferences &prefs)
{
    const ResourceFamilyConfig &config = prefs.resource_config();
    auto manifest = load_resource_manifest(prefs.manifestPath(), config.family_name);
    if (!manifest)
        return manifest.error();
    QVector<CatalogueRow> rows;
    for (const ManifestEntry &entry : manifest->entries) {
        const auto safe = safeRelativeResourcePath(entry.path);
        if (!safe)
            continue;
        CatalogueRow row;
        row.entry = entry;
        row.localPath = prefs.defaultFolder() + '/' + *safe;
        row.remoteUrl = config.build_remote_url(*safe);
        row.sizeText = format_size(double(entry.size));
        row.metadata = config.metadata_defaults;
        for (auto it = entry.metadata.begin(); it != entry.metadata.end(); ++it)
            row.metadata.insert(it.key(), it.value());
        const QString url = row.metadata.value(QStringLiteral("URL")).trimmed();
        if (!url.isEmpty())
            row.remoteUrl = url;
        rows.push_back(row);
    }
    return rows;
}

QString perUserLibraryRoot(const GetBaseNames &baseNames)
{
    const Result<QString> root = baseNames.get_application_support_path();
    return root ? *root : QString();
}

Result<QVector<CatalogueRow>> listInstalledCatalogue(const ResourceLibraryPreferences &prefs)
{
    if (!QFileInfo(prefs.manifestPath()).isFile())
        return QVector<CatalogueRow>();
    auto rows = listCatalogueRows(prefs);
    if (!rows)
        return rows;
    QVector<CatalogueRow> inside;
    for (const CatalogueRow &row : *rows) {
        if (pathResolvesUnder(row.localPath, prefs.defaultFolder()))
            inside.push_back(row);
    }
    return inside;
}

} // namespace lexmera
