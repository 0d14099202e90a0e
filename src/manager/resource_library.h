// Resource catalogues: the family configuration from which the resource
// server's addresses are formed, the manifest format ("available_corpora.json",
// "available_ai_models.json") with its reading and checking, the composition of
// manifests for preparing catalogue files, and human-readable byte sizes.
// The library windows, downloads and the start-up copy call these; this module
// does no network or library I/O of its own beyond reading one manifest file.
#pragma once

#include "base/result.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <optional>

namespace lexmera {

// One resource family ("corpora" or "ai_models"). Immutable once made.
struct ResourceFamilyConfig
{
    QString family_name;
    QString resource_version;
    QString manifest_name;
    QString valid_extension;
    QString local_folder_name;
    QString remote_host_base;
    QString remote_resources_root = QStringLiteral("lexmera_resources");
    QString default_folder = QStringLiteral("default");
    QString user_folder = QStringLiteral("user");
    QMap<QString, QString> metadata_defaults;
    QString auto_post_download_action;

    // base/lexmera_resources/<family>/<version>, with no doubled "/".
    QString resource_base_url() const;
    QString manifest_url() const;
    QString build_remote_url(const QString &relativePath) const;

    // The two families on the server at REMOTE_HOST_BASE.
    static ResourceFamilyConfig corpora(const QString &remoteHostBase);
    static ResourceFamilyConfig aiModels(const QString &remoteHostBase);
};

constexpr int SCHEMA_VERSION = 2;

// One catalogued resource. `metadata` keeps the manifest's values as text
// (numbers and booleans written as JSON would write them).
struct ManifestEntry
{
    QString path; // forward-slash form, see normalizeManifestPath
    int64_t size = 0;
    int64_t version = 0;
    QMap<QString, QString> metadata; // values as text

    bool operator==(const ManifestEntry &o) const
    {
        return path == o.path && size == o.size && version == o.version && metadata == o.metadata;
    }
};

struct ResourceManifest
{
    int schema_version = SCHEMA_VERSION;
    QString library;
    QString resource_version;
    int64_t manifest_version = 0;
    QVector<ManifestEntry> entries;

    // The manifest as JSON text with its members in the documented order.
    QByteArray toJson() const;
};

// Reads and checks the manifest at PATH for the family EXPECTED_LIBRARY. A
// missing file gives the empty catalogue (and its folder is created). Fails
// with the invalid-manifest message of the first rule broken, or with the
// file system's or JSON reader's error.
Result<ResourceManifest> load_resource_manifest(const QString &path,
                                                const QString &expectedLibrary);

// Same checks on manifest text already in memory.
Result<ResourceManifest> parse_resource_manifest(const QByteArray &json,
                                                 const QString &expectedLibrary);

Result<ManifestEntry> build_manifest_entry(const QString &path, int64_t size,
                                           const QMap<QString, QString> &metadata = {},
                                           const QVariant &version = 0);
Result<ResourceManifest> build_resource_manifest(const ResourceFamilyConfig &config,
                                                 const QVector<ManifestEntry> &entries,
                                                 const QVariant &manifestVersion = 0);

// Forward slashes, no repeated separators, no "." segments, no trailing
// separator; ".." segments are kept (safeRelativeResourcePath refuses them).
QString normalizeManifestPath(const QString &path);

// The entry's path when it stays inside the library folder: relative, no
// drive letter, no backslash, no ".." segment, not empty. Every reader that
// turns a catalogue path into a file location or a download goes through this.
std::optional<QString> safeRelativeResourcePath(const QString &path);

// "1.5 KB": one decimal, units B to TB, 1024 per step.
QString format_size(double bytes);

} // namespace lexmera
