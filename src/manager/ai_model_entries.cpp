// AI model library listing; see ai_model_entries.h.
#include "manager/ai_model_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace lexmera {

// rootOrder compares tree paths against these strings, so renaming a root also changes where its
// rows sort.
const QString kLanguageModelsRoot = QStringLiteral("Available Language Models (.gguf)");
const QString kWhisperModelsRoot = QStringLiteral("Available Whisper Models (.bin)");
const QString kUserModelsRoot = QStringLiteral("User Models");
const QString kWhisperPublisher = QStringLiteral("OpenAI");

namespace {

// The suffix alone decides the kind: any ".bin" name, in any case, counts as whisper, and every
// other name, ".gguf" included, counts as a language model.
bool isWhisperPath(const QString &path)
{
    return path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive);
}

// Takes the part after the last '/'. With no slash, lastIndexOf gives -1, so the whole string is
// returned. Backslashes are not split here.
QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The family's default metadata, then OWN on top, then the completed keys.
QVariantMap modelMetadata(const ResourceFamilyConfig &config, const QVariantMap &own,
                          const QString &relativePath, double sizeBytes, const QString &remoteUrl)
{
    // Precedence: family defaults first, then OWN overwrites them. Model is filled from the file
    // name only when still empty, while Size, DisplayName and URL are always set last. DisplayName
    // is computed from the merged map, so a DisplayName already present wins.
    QVariantMap metadata;
    for (auto it = config.metadata_defaults.begin(); it != config.metadata_defaults.end(); ++it)
        metadata.insert(it.key(), it.value());
    for (auto it = own.begin(); it != own.end(); ++it)
        metadata.insert(it.key(), it.value());
    if (metadata.value(QStringLiteral("Model")).toString().isEmpty())
        metadata.insert(QStringLiteral("Model"), fileNameOf(relativePath));
    metadata.insert(QStringLiteral("Size"), format_size(sizeBytes));
    metadata.insert(QStringLiteral("DisplayName"), build_display_name(metadata, relativePath));
    metadata.insert(QStringLiteral("URL"), remoteUrl);
    return metadata;
}

// Root order of the sort: language, whisper, user, then display groups.
int rootOrder(const QString &treePath)
{
    // A path with no '/' gives indexOf -1, and left(-1) returns the whole string, which then
    // serves as the root.
    const QString root = treePath.left(treePath.indexOf('/'));
    if (root == kLanguageModelsRoot)
        return 0;
    if (root == kWhisperModelsRoot)
        return 1;
    if (root == kUserModelsRoot)
        return 2;
    // Display-group roots all share 99, so they sort after the user root and are ordered among
    // themselves by folder.
    return 99;
}

QString folderOf(const QString &treePath)
{
    // "User Models/a/b.gguf" gives "User Models/a". A path with no slash gives an empty folder.
    const int slash = treePath.lastIndexOf('/');
    return slash < 0 ? QString() : treePath.left(slash);
}

} // namespace

QString build_display_name(const QVariantMap &metadata, const QString &fallbackPath)
{
    // Each value is trimmed first, so a blank DisplayName falls through to NormalizedName, then to
    // Model.
    for (const char *key : {"DisplayName", "NormalizedName", "Model"}) {
        const QString value = metadata.value(QLatin1String(key)).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    // The fallback turns backslashes into '/' first, so fileNameOf also splits paths written with
    // backslashes.
    return fileNameOf(QString(fallbackPath).replace('\\', '/'));
}

QString build_whisper_display_name(const QString &fileName)
{
    // Example "ggml-small-en.bin": the last dot is at 13, giving "ggml-small-en", then "small-en",
    // then "Whisper small en". The test dot > 0 keeps a name like ".bin" whole.
    QString stem = fileName;
    const int dot = stem.lastIndexOf('.');
    if (dot > 0)
        stem.truncate(dot);
    if (stem.startsWith(QLatin1String("ggml-")))
        stem.remove(0, 5);
    return QStringLiteral("Whisper ") + stem.replace('-', ' ');
}

QString build_default_tree_root(const QString &relativePath, const QVariantMap &metadata)
{
    // A display group overrides the suffix rule, so a whisper file with a group lists under that
    // group.
    const QString group = metadata.value(QStringLiteral("DisplayGroup")).toString().trimmed();
    if (!group.isEmpty())
        return group;
    return isWhisperPath(relativePath) ? kWhisperModelsRoot : kLanguageModelsRoot;
}

QString build_library_tree_path(const QString &relativePath, const QVariantMap &metadata,
                                bool isUser)
{
    // User files ignore DisplayGroup and always go under the user root.
    const QString root = isUser ? kUserModelsRoot : build_default_tree_root(relativePath, metadata);
    return root + '/' + relativePath;
}

Result<QVector<LibraryEntry>> GetAIModelEntries::generate_entries(const QString &role) const
{
    const ResourceFamilyConfig &config = m_prefs.resource_config();
    QVector<LibraryEntry> entries;
    if (role == QLatin1String("cloud")) {
        // Only rows inside the library: nothing is written outside it.
        const auto rows = listInstalledCatalogue(m_prefs);
        if (!rows)
            return rows.error();
        for (const CatalogueRow &row : *rows) {
            // Assumes localPath starts with the default folder plus one separator: "/m/default"
            // and "/m/default/a/x.gguf" give "a/x.gguf".
            const QString relative = row.localPath.mid(m_prefs.defaultFolder().size() + 1);
            QVariantMap own;
            for (auto it = row.entry.metadata.begin(); it != row.entry.metadata.end(); ++it)
                own.insert(it.key(), it.value());
            LibraryEntry entry;
            entry.remote_url = row.remoteUrl.trimmed();
            entry.local_path = row.localPath;
            entry.in_cloud = true;
            entry.resource_params =
                modelMetadata(config, own, relative, double(row.entry.size), *entry.remote_url);
            entry.local_tree_path =
                build_library_tree_path(relative, entry.resource_params, /*isUser=*/false);
            entries.push_back(entry);
        }
        return entries;
    }

    const bool user = role == QLatin1String("user");
    const QString root = user ? m_prefs.userFolder() : m_prefs.defaultFolder();
    const QDir rootDir(root);
    // Two separate walks, so within one root all ".gguf" files come before all ".bin" files until
    // merge sorts them.
    for (const QString &pattern : {QStringLiteral("*.gguf"), QStringLiteral("*.bin")}) {
        QDirIterator it(root, {pattern}, QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info = it.fileInfo();
            // Only the file's own name is checked, so a plain file inside a dot-named folder still
            // lists if the iterator reaches it.
            if (info.fileName().startsWith('.'))
                continue;
            const QString relative = rootDir.relativeFilePath(path);
            QVariantMap own;
            // Whisper files get their own metadata, including a DisplayName from
            // build_whisper_display_name, which build_display_name then returns unchanged.
            if (isWhisperPath(relative)) {
                own.insert(QStringLiteral("Arch"), QStringLiteral("Whisper"));
                own.insert(QStringLiteral("Params"), QString());
                own.insert(QStringLiteral("Publisher"), kWhisperPublisher);
                own.insert(QStringLiteral("Model"), info.fileName());
                own.insert(QStringLiteral("DisplayName"),
                           build_whisper_display_name(info.fileName()));
            }
            LibraryEntry entry;
            entry.remote_url = QString();
            // cleanPath gives the form that merge compares with catalogue local_path values, and
            // only an exact string match joins two rows.
            entry.local_path = QDir::cleanPath(root + '/' + relative);
            entry.in_local = true;
            entry.in_user = user;
            entry.resource_params =
                modelMetadata(config, own, relative, double(info.size()), QString());
            entry.local_tree_path = build_library_tree_path(relative, entry.resource_params, user);
            entries.push_back(entry);
        }
    }
    return entries;
}

Result<QVector<LibraryEntry>> GetAIModelEntries::get_entries() const
{
    auto cloud = generate_entries(QStringLiteral("cloud"));
    if (!cloud)
        return cloud.error();
    return merge(*cloud);
}

QVector<LibraryEntry> GetAIModelEntries::get_entries_or_disk(QString *warning) const
{
    auto cloud = generate_entries(QStringLiteral("cloud"));
    if (!cloud) {
        if (warning)
            *warning = cloud.error().text();
        // A catalogue that fails still leaves the default and user roots listed; the error text
        // goes to WARNING only when a pointer was given.
        return merge({});
    }
    return merge(*cloud);
}

QVector<LibraryEntry> GetAIModelEntries::merge(const QVector<LibraryEntry> &cloud) const
{
    // generate_entries has no error path for "default" or "user", so these results are
    // dereferenced without a check.
    QVector<LibraryEntry> local = *generate_entries(QStringLiteral("default"));
    const QVector<LibraryEntry> user = *generate_entries(QStringLiteral("user"));

    // A file of the default root and its catalogue entry share local_path
    // (the default root joined with the catalogue path): one row, placed
    // where the catalogue puts it, with the catalogue's address and metadata.
    QVector<LibraryEntry> result;
    for (const LibraryEntry &catalogued : cloud) {
        // Linear search: for each catalogue row, every remaining default-root file is scanned.
        const auto found = std::find_if(local.begin(), local.end(), [&](const LibraryEntry &file) {
            return file.local_path == catalogued.local_path;
        });
        if (found == local.end()) {
            result.push_back(catalogued);
            continue;
        }
        LibraryEntry merged = catalogued;
        merged.in_local = true;
        merged.in_user = false;
        // Erasing the matched file keeps it from being listed twice. A second catalogue row with
        // the same path then finds nothing and is listed as catalogue-only.
        local.erase(found);
        result.push_back(merged);
    }
    // Unmatched default-root files, then user files, are appended before sorting.
    result += local;
    result += user;

    // The sort is stable, so rows with equal root, folder and name keep the order in which they
    // were appended.
    std::stable_sort(
        result.begin(), result.end(), [](const LibraryEntry &a, const LibraryEntry &b) {
            const int ra = rootOrder(a.local_tree_path);
            const int rb = rootOrder(b.local_tree_path);
            if (ra != rb)
                return ra < rb;
            // Folders and names are lowercased before the comparison, so case does not affect the
            // order.
            const QString fa = folderOf(a.local_tree_path).toLower();
            const QString fb = folderOf(b.local_tree_path).toLower();
            if (fa != fb)
                return fa < fb;
            return a.resource_params.value(QStringLiteral("DisplayName")).toString().toLower() <
                   b.resource_params.value(QStringLiteral("DisplayName")).toString().toLower();
        });
    return result;
}

} // namespace lexmera
