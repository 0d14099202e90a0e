// Start-up copy of demo corpora, catalogues and model-list caches; see
// bundled_resource_sync.h.
#include "manager/bundled_resource_sync.h"

#include "base/whole_number.h"
#include "manager/atomic_file.h"
#include "manager/library_entry.h"
#include "manager/resource_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMap>

#include <algorithm>

namespace lexmera {

namespace {

const QString kDemoFolder = QStringLiteral("00_Demos");
const QString kCorpusManifest = QStringLiteral("available_corpora.json");
const QString kAiManifest = QStringLiteral("default/available_ai_models.json");
// The state file lives in TARGET's parent folder, not inside TARGET (see statePath).
const QString kStateFile = QStringLiteral("bundled_corpora_state.json");
// These caches are only seeded when no file or link of that name exists; an existing one is never
// replaced.
const QStringList kModelCaches = {QStringLiteral("openai_models_latest.json"),
                                  QStringLiteral("gemini_models_latest.json"),
                                  QStringLiteral("claude_models_latest.json")};

bool isSameFolder(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a path that does not exist. The cleaned absolute paths are
    // compared then.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The catalogue rule: copies SEED over INSTALLED unless INSTALLED loads, has
// the seed's resource version and a manifest version at least the seed's.
// Gives the error text of a failed copy; sets REPLACED.
QString syncCatalogue(const QString &seedPath, const ResourceManifest &seed,
                      const QString &installedPath, const QString &library, bool *replaced)
{
    *replaced = false;
    // The installed catalogue counts only if it is a file that loads and has the seed's
    // resource_version. Example: installed manifest version 3 against seed 3 is kept and seed 4
    // replaces it. A different resource_version is replaced whatever the numbers.
    bool valid = false;
    int64_t installedVersion = 0;
    if (QFileInfo(installedPath).isFile()) {
        const auto installed = load_resource_manifest(installedPath, library);
        if (installed && installed->resource_version == seed.resource_version) {
            valid = true;
            installedVersion = installed->manifest_version;
        }
    }
    if (valid && seed.manifest_version <= installedVersion)
        return QString();
    // Copied without the seed's permission bits, so the installed catalogue gets the default mode.
    const Status copied = atomicCopyFile(seedPath, installedPath);
    if (!copied)
        return copied.error().text();
    *replaced = true;
    return QString();
}

// "\uXXXX" escapes for everything outside printable ASCII, as the state file
// is written.
QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == '"')
            out += QStringLiteral("\\\"");
        else if (c == '\\')
            out += QStringLiteral("\\\\");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u > 0x7e)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + '"';
}

using InstalledVersions = QMap<QString, int64_t>;

QByteArray stateJson(const InstalledVersions &versions)
{
    QStringList keys = versions.keys();
    // Keys are ordered by Unicode code point, which can differ from QMap's own key order for
    // characters outside the BMP.
    std::sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        const QVector<uint> ua = a.toUcs4(), ub = b.toUcs4();
        return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
    });
    // The text is built by hand: two-space indent, one entry per line, then schema_version.
    QString text = QStringLiteral("{\n  \"installed_versions\": {");
    for (int i = 0; i < keys.size(); ++i) {
        text += (i ? QStringLiteral(",\n    ") : QStringLiteral("\n    ")) + jsonString(keys[i]) +
                QStringLiteral(": ") + QString::number(versions.value(keys[i]));
    }
    // An empty map is written as "{}" on the same line, giving "installed_versions": {},.
    text += keys.isEmpty() ? QStringLiteral("},\n") : QStringLiteral("\n  },\n");
    text += QStringLiteral("  \"schema_version\": 1\n}\n");
    return text.toUtf8();
}

// Reads the state file; a refused file gives the empty state and the reason.
InstalledVersions loadState(const QString &path, QString *reason)
{
    // A missing state file gives the empty state with no reason, so the caller adds no warning.
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return {};
    }
    QByteArray data = file.readAll();
    // A leading UTF-8 byte order mark is dropped before parsing.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *reason = parseError.errorString();
        return {};
    }
    if (!doc.isObject()) {
        *reason = QStringLiteral("state must be a JSON object");
        return {};
    }
    const QJsonObject root = doc.object();
    const auto schema = wholeNumber(root.value(QStringLiteral("schema_version")).toVariant());
    // schema_version must be a JSON number with the whole value 1. The string "1" or the value 1.5
    // resets the state.
    if (!root.value(QStringLiteral("schema_version")).isDouble() || !schema || *schema != 1) {
        *reason = QStringLiteral("unsupported state schema version");
        return {};
    }
    if (!root.value(QStringLiteral("installed_versions")).isObject()) {
        *reason = QStringLiteral("installed_versions must be a JSON object");
        return {};
    }
    InstalledVersions versions;
    const QJsonObject installed = root.value(QStringLiteral("installed_versions")).toObject();
    for (auto it = installed.begin(); it != installed.end(); ++it) {
        // One bad entry rejects the whole state, not just that entry.
        if (it.key().isEmpty()) {
            *reason = QStringLiteral("installed corpus paths must be non-empty strings");
            return {};
        }
        // A value that is not a number gives no version and fails the check below.
        const auto version =
            it.value().isDouble() ? wholeNumber(it.value().toDouble()) : std::optional<int64_t>();
        if (!version || *version < 0) {
            *reason = QStringLiteral("installed corpus versions must be non-negative integers");
            return {};
        }
        // Backslashes become '/', so keys match the manifest paths, which are normalised the same
        // way before lookup.
        versions.insert(QString(it.key()).replace('\\', '/'), *version);
    }
    return versions;
}

bool hasParentPart(const QString &path)
{
    // Only a whole ".." part counts. A name such as "a..b" passes.
    return path.split('/').contains(QStringLiteral(".."));
}

bool isAbsoluteResourcePath(const QString &path)
{
    // Counts a leading '/' or '\' as absolute, and also a drive prefix such as "C:".
    return path.startsWith('/') || path.startsWith('\\') ||
           (path.size() >= 2 && path[0].isLetter() && path[1] == ':');
}

} // namespace

CorpusResourceSyncResult sync_bundled_demo_corpora(const QString &source, const QString &target)
{
    CorpusResourceSyncResult result;
    QStringList warnings;
    const QString seedPath = source + '/' + kCorpusManifest;
    // The seed is checked before the same-folder test, so a missing or unreadable seed warns even
    // when SOURCE and TARGET are one folder.
    if (!QFileInfo(seedPath).isFile()) {
        result.warning = QStringLiteral("Bundled corpus resources were not synchronized: The "
                                        "bundled corpus manifest is missing.");
        return result;
    }
    const auto seed = load_resource_manifest(seedPath, QStringLiteral("corpora"));
    if (!seed) {
        result.warning = QStringLiteral("Bundled corpus resources were not synchronized: ") +
                         seed.error().text();
        return result;
    }
    // When SOURCE and TARGET are one folder, the result stays empty: no copies, no state file, no
    // warning.
    if (isSameFolder(source, target))
        return result;

    const QString catalogueError =
        syncCatalogue(seedPath, *seed, target + '/' + kCorpusManifest, QStringLiteral("corpora"),
                      &result.manifest_replaced);
    if (!catalogueError.isEmpty())
        warnings << QStringLiteral("Bundled corpus manifest was not synchronized: ") +
                        catalogueError;

    // The state file is read even when the catalogue copy failed. That failure only adds a
    // warning.
    const QString statePath = QFileInfo(target).absolutePath() + '/' + kStateFile;
    QString stateReason;
    InstalledVersions state = loadState(statePath, &stateReason);
    // After a reset every entry counts as installed version 0, so each missing or older corpus is
    // copied again.
    if (!stateReason.isEmpty())
        warnings << QStringLiteral("Bundled corpus installation state was reset: ") + stateReason;

    const QString sourceDemos = source + '/' + kDemoFolder;
    const QString targetDemos = target + '/' + kDemoFolder;
    bool anyCopied = false;
    for (const ManifestEntry &entry : seed->entries) {
        const QString path = QString(entry.path).replace('\\', '/');
        if (isAbsoluteResourcePath(path) || hasParentPart(path)) {
            warnings << QStringLiteral("Unsafe bundled corpus path ignored: ") + entry.path;
            continue;
        }
        // Entries whose first path part is not the demo folder are skipped without a warning.
        if (path.section('/', 0, 0) != kDemoFolder)
            continue;
        if (!path.endsWith(QLatin1String(".db"), Qt::CaseInsensitive)) {
            warnings << QStringLiteral("Non-database bundled corpus ignored: ") + entry.path;
            continue;
        }
        const QString sourceFile = source + '/' + path;
        const QString targetFile = target + '/' + path;
        // These checks use the resolved location, after the textual checks on the entry path.
        if (!pathResolvesUnder(sourceFile, sourceDemos)) {
            warnings << QStringLiteral("Unsafe bundled corpus path ignored: ") + entry.path;
            continue;
        }
        if (!pathResolvesUnder(targetFile, targetDemos)) {
            warnings << QStringLiteral("Unsafe installed corpus path ignored: ") + entry.path;
            continue;
        }
        // An entry whose bundled file is missing is skipped without a warning.
        if (!QFileInfo(sourceFile).isFile())
            continue;

        const int64_t available = entry.version;
        // A corpus with no record counts as version 0.
        const int64_t installed = state.value(path, 0);
        const bool exists = QFileInfo(targetFile).isFile();
        // A record newer than the bundled version is never downgraded. An existing file is left
        // unchanged, and a missing one is reported as failed instead of copied.
        if (installed > available) {
            if (exists) {
                result.unchanged_paths << path;
            } else {
                result.failed_paths << path;
                warnings << QStringLiteral("Bundled corpus \"%1\" is missing, but the available "
                                           "version is older than the installed version record.")
                                .arg(path);
            }
            continue;
        }
        // Copied when the file is missing or its record is older. Example: record 2 and bundled 3
        // gives a copy. Record 3 with the file present is unchanged. Record 3 with the file
        // missing is copied again.
        if (exists && installed == available) {
            result.unchanged_paths << path;
            continue;
        }
        // A corpus that another running program uses is not replaced.
        const Status copied = atomicCopyCorpusFile(sourceFile, targetFile);
        if (!copied) {
            result.failed_paths << path;
            warnings << QStringLiteral("Bundled corpus \"%1\" was not copied: %2")
                            .arg(path, copied.error().text());
            continue;
        }
        result.copied_paths << path;
        // The record changes only after a successful copy, so a failed copy is tried again on the
        // next start.
        state.insert(path, available);
        anyCopied = true;
    }

    // The state file is rewritten only when something was copied. A reset state with no copies
    // leaves the file as it was.
    if (anyCopied) {
        const Status saved = atomicWriteFile(statePath, stateJson(state));
        if (!saved)
            warnings << QStringLiteral("Bundled corpus installation state was not saved: ") +
                            saved.error().text();
    }
    // The warnings become one newline-joined text, empty when there were none.
    result.warning = warnings.join('\n');
    return result;
}

AIResourceSyncResult sync_bundled_ai_resources(const QString &source, const QString &target)
{
    AIResourceSyncResult result;
    if (isSameFolder(source, target))
        return result;
    const QString seedPath = source + '/' + kAiManifest;
    if (!QFileInfo(seedPath).isFile()) {
        result.warning =
            QStringLiteral("Bundled AI model manifest was not synchronized: file is missing.");
        return result;
    }
    QStringList warnings;
    // The default and user folders are made before the catalogue copy, which writes under default.
    QDir().mkpath(target + QStringLiteral("/default"));
    QDir().mkpath(target + QStringLiteral("/user"));

    const auto seed = load_resource_manifest(seedPath, QStringLiteral("ai_models"));
    QString catalogueError;
    // A seed that does not load gives a warning and marks the manifest failed, but the caches
    // below are still seeded.
    if (!seed)
        catalogueError = seed.error().text();
    else
        catalogueError = syncCatalogue(seedPath, *seed, target + '/' + kAiManifest,
                                       QStringLiteral("ai_models"), &result.manifest_replaced);
    if (!catalogueError.isEmpty()) {
        warnings << QStringLiteral("Bundled AI model manifest was not synchronized: ") +
                        catalogueError;
        result.failed_paths << kAiManifest;
    }

    for (const QString &name : kModelCaches) {
        const QString installed = target + '/' + name;
        // A dangling link also counts as present. exists() is false for it, so isSymLink keeps it
        // from being replaced.
        if (QFileInfo::exists(installed) || QFileInfo(installed).isSymLink())
            continue;
        const QString seedCache = source + '/' + name;
        if (!QFileInfo(seedCache).isFile()) {
            result.failed_paths << name;
            warnings << QStringLiteral("Bundled AI model cache \"%1\" is missing.").arg(name);
            continue;
        }
        // The cache is copied without its permission bits, so the new file gets the default mode.
        const Status copied = atomicCopyFile(seedCache, installed);
        if (!copied) {
            result.failed_paths << name;
            warnings << QStringLiteral("Bundled AI model cache \"%1\" was not seeded: %2")
                            .arg(name, copied.error().text());
            continue;
        }
        result.seeded_cache_paths << name;
    }
    result.warning = warnings.join('\n');
    return result;
}

} // namespace lexmera
