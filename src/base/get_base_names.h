// GetBaseNames: every file-system place the program uses. The read-only
// resource tree ("app_resources" beside the executable; "to_include" of the
// source tree in a development run), the per-user folder of writable state,
// writable copies of resources, and the llamafile and whisperfile programs.
// Every path returned is absolute, uses "/" on every system and has no
// trailing "/". Copying demo resources is left to the corpus manager.
//
// Threads: any thread may call; the object holds only the resolved roots.
#pragma once

#include "base/result.h"

#include <QString>

#include <functional>
#include <optional>

namespace lexmera {

enum class OsKind { Windows, MacOS, Linux, Other };

// The system this build runs on.
OsKind currentOs();

// Reads one environment variable; an unset variable gives a null QString.
using EnvLookup = std::function<QString(const QString &name)>;
EnvLookup systemEnvironment();

// The per-user root for `os` (portable Windows builds excepted: those use the
// resource root, which `GetBaseNames` decides). `env` reads LOCALAPPDATA /
// XDG_DATA_HOME (trimmed; blank counts as unset), `home` is the user's home
// folder. Windows: "{LOCALAPPDATA}/Quillbay/Lexmera" else
// "{home}/AppData/Local/Quillbay/Lexmera"; macOS:
// "{home}/Library/Application Support/quillbay.lexmera"; Linux and others:
// "{XDG_DATA_HOME}/quillbay.lexmera" else "{home}/.local/share/quillbay.lexmera".
QString perUserRootFor(OsKind os, const EnvLookup &env, const QString &home);

// True when the last component of `relativePath` has a dot that is neither
// its first nor its last character ("a/b.txt", "v1.2"); false for ".cache",
// "name." and names without a dot.
bool looksLikeFile(const QString &relativePath);

// The sub-folders the start-up makes in the per-user root, in order:
// "corpora/default", "corpora/user", "ai_models/default", "ai_models/user",
// "cache".
const QStringList &perUserFolders();

// Message the start-up shows (title "Warning") before it ends the program
// when a per-user corpora or ai_models folder cannot be made.
QString perUserFoldersFailedMessage();

class GetBaseNames
{
public:
    // Resolves the resource root for this process: "to_include" of the source
    // tree when no "app_resources" folder lies beside the executable and the
    // source tree's "to_include" exists (a development run), else
    // "app_resources" beside the executable.
    GetBaseNames();

    // For tests and tools: explicit resource root, system, development flag,
    // executable folder (where the uninstaller is looked for), environment
    // and home folder.
    struct Setup
    {
        QString resourceRoot;
        OsKind os = currentOs();
        bool developmentRun = false;
        QString executableDir;
        EnvLookup env;   // default: the process environment
        QString homeDir; // default: QDir::homePath()
    };
    explicit GetBaseNames(Setup setup);

    // True when started from the source tree, not as an installed build.
    bool isDevelopmentRun() const { return m_setup.developmentRun; }

    // Resource root joined with `relativePath`; nothing is created or tested.
    QString get_resource_path(const QString &relativePath = QString()) const;

    // Per-user root (portable: the resource root) joined with `relativePath`.
    // Creates the parent folder of the requested path (the root itself when
    // `relativePath` is empty), not the path. Fails with the system's error
    // text as detail when a folder cannot be made, and when `relativePath`
    // leads outside the root ("../x").
    Result<QString> get_application_support_path(const QString &relativePath = QString()) const;

    // "portable" for a Windows portable build, else "per-user".
    QString get_storage_mode() const;

    // A per-user path that may be written. Folders are created and, in
    // per-user mode, filled (merging, replacing same-named files) from the
    // resource tree's folder of that name at every call. A file target that
    // exists is returned as it is; a missing one is copied from the resource
    // tree when it has one, else the path of a not-yet-existing file is given.
    // Fails when a folder cannot be made or a copy fails.
    Result<QString> get_writable_path(const QString &relativePath = QString()) const;

    // "binaries/llamafile-thin" (".exe" on Windows) of the resource tree, else
    // the first regular file "binaries/llamafile-*" by name, else the expected
    // path even though it is missing. Found files are made executable for
    // their owner only on systems other than Windows (a failure to do so is
    // ignored).
    QString get_llamafile_binary_path() const;
    // Same for "whisperfile" / "whisperfile*".
    QString get_whisperfile_binary_path() const;

    // "windows_installer" or "windows_portable" on Windows (a development run
    // counts as an installer build; otherwise an "unins*.exe" beside the
    // executable decides); no value elsewhere.
    std::optional<QString> detect_windows_distribution_type() const;

    // Makes every folder of `perUserFolders()` (missing parents included).
    // Fails on the first one that cannot be made; the caller then shows
    // `perUserFoldersFailedMessage()` and ends the program.
    Status ensurePerUserFolders() const;

private:
    QString perUserRoot() const;
    QString companionBinary(const QString &exactName, const QString &pattern) const;

    Setup m_setup;
};

} // namespace lexmera
