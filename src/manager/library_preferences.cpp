// Library folders and catalogue rows; see library_preferences.h.
#include "manager/library_preferences.h"

#include "base/global.h"
#include "base/server_addresses.h"
#include "manager/library_entry.h"

#include <QFileInfo>
#include <QSet>

namespace lexmera {

namespace {

// Every base address REMOTE_HOST_BASE has given in this process.
QSet<QString> &basesUsed()
{
    // A function-local static, created on first use and only added to in this file;
    // currentResourceUrl reads it to recognise addresses built on a base the process used earlier.
    static QSet<QString> bases;
    return bases;
}

// CONFIG arrives by value, so the stored configuration keeps its old base and each call gets the
// address in use at that moment.
ResourceFamilyConfig onCurrentServer(ResourceFamilyConfig config)
{
    config.remote_host_base = REMOTE_HOST_BASE();
    return config;
}

} // namespace

QString REMOTE_HOST_BASE()
{
    // The address is looked up again at each call and recorded, so a base that was in use once is
    // still recognised after the settings change.
    const QString base = resourceServerAddress().base;
    basesUsed().insert(base);
    return base;
}

void setResourceServer(const QString &base, const QString &caFile)
{
    Global::General().set(QStringLiteral("resourceServer"), base);
    Global::General().set(QStringLiteral("resourceServerCaFile"), caFile);
}

QString currentResourceUrl(const QString &url)
{
    // Calling REMOTE_HOST_BASE here also records the current base, which the loop then skips.
    const QString current = REMOTE_HOST_BASE();
    // The loop walks a copy, so an insertion into the shared set during the loop cannot disturb
    // the iteration.
    for (const QString &base : QSet<QString>(basesUsed())) {
        if (base == current)
            continue;
        for (const ResourceFamilyConfig &family :
             {ResourceFamilyConfig::corpora(base), ResourceFamilyConfig::aiModels(base)}) {
            // The trailing "/" limits matches to whole path segments: a root ending ".../x" does
            // not match an address under ".../xy".
            const QString root = family.resource_base_url() + QLatin1Char('/');
            if (url.startsWith(root)) {
                ResourceFamilyConfig moved = family;
                moved.remote_host_base = current;
                // The part after the root is rebuilt on the current base; the first base and
                // family that match decide.
                return moved.build_remote_url(url.mid(root.size()));
            }
        }
    }
    // Addresses that match no earlier base, including those already on the current server, come
    // back as given.
    return url;
}

ResourceLibraryPreferences::ResourceLibraryPreferences(ResourceFamilyConfig config,
                                                       QString perUserRoot)
    : m_config(std::move(config)), m_root(std::move(perUserRoot))
{
    // Trailing slashes are cut so that each later join with '/' yields one separator: a root of
    // "/home/u//" becomes "/home/u".
    while (m_root.endsWith('/'))
        m_root.chop(1);
}

QString ResourceLibraryPreferences::manifest_url() const
{
    return onCurrentServer(m_config).manifest_url();
}

QString ResourceLibraryPreferences::build_remote_url(const QString &relativePath) const
{
    return onCurrentServer(m_config).build_remote_url(relativePath);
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
    const ResourceFamilyConfig config = onCurrentServer(prefs.resource_config());
    auto manifest = load_resource_manifest(prefs.manifestPath(), config.family_name);
    if (!manifest)
        return manifest.error();
    QVector<CatalogueRow> rows;
    for (const ManifestEntry &entry : manifest->entries) {
        // An entry whose path is refused is skipped without failing the whole listing.
        const auto safe = safeRelativeResourcePath(entry.path);
        if (!safe)
            continue;
        CatalogueRow row;
        row.entry = entry;
        row.localPath = prefs.defaultFolder() + '/' + *safe;
        row.remoteUrl = config.build_remote_url(*safe);
        row.sizeText = format_size(double(entry.size));
        // Family defaults go in first and the entry's values then replace them key by key.
        row.metadata = config.metadata_defaults;
        for (auto it = entry.metadata.begin(); it != entry.metadata.end(); ++it)
            row.metadata.insert(it.key(), it.value());
        // A non-blank "URL" value, from the defaults or the entry, replaces the built address;
        // whitespace alone keeps the built one.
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
    // When the folder cannot be found, the error is dropped and an empty string is returned.
    return root ? *root : QString();
}

Result<QVector<CatalogueRow>> listInstalledCatalogue(const ResourceLibraryPreferences &prefs)
{
    // With no manifest file there is nothing to list, and an empty list is returned rather than an
    // error.
    if (!QFileInfo(prefs.manifestPath()).isFile())
        return QVector<CatalogueRow>();
    auto rows = listCatalogueRows(prefs);
    if (!rows)
        return rows;
    QVector<CatalogueRow> inside;
    for (const CatalogueRow &row : *rows) {
        // Rows that passed the path check can still resolve outside the default folder; those are
        // dropped here.
        if (pathResolvesUnder(row.localPath, prefs.defaultFolder()))
            inside.push_back(row);
    }
    return inside;
}

} // namespace lexmera
