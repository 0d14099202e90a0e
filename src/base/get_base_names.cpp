// GetBaseNames: resolves the resource tree, the per-user folder and the
// companion programs, creates folders on request and fills writable copies
// from the resource tree. File-system errors come back as Result failures
// carrying the system's text; nothing here shows a message.
#include "base/get_base_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lexmera {

namespace fs = std::filesystem;

namespace {

const QString kFolderFailed = QStringLiteral("The folder could not be created.");
const QString kCopyFailed = QStringLiteral("The file could not be copied.");
const QString kOutsideRoot = QStringLiteral("The path lies outside the program's folder.");

// Windows paths go through wide strings and others through UTF-8, so names outside ASCII reach
// std::filesystem intact.
fs::path toFs(const QString &path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::u8path(path.toStdString());
#endif
}

QString slashes(QString path, OsKind os)
{
    // fromNativeSeparators converts only the host's own separator, so OsKind::Windows on another
    // host (a test Setup) needs the explicit replace: "C:\Users\a" becomes "C:/Users/a".
    path = QDir::fromNativeSeparators(path);
    if (os == OsKind::Windows)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Root joined with a relative path, "/" separators, no trailing "/".
QString joinPath(const QString &root, const QString &relative)
{
    // cleanPath folds ".", ".." and doubled or trailing "/": root "/r" with "a/../b/" gives
    // "/r/b".
    if (relative.isEmpty())
        return QDir::cleanPath(root);
    return QDir::cleanPath(root + QLatin1Char('/') + QDir::fromNativeSeparators(relative));
}

Status makeFolder(const QString &path)
{
    std::error_code ec;
    // Missing parents are made too, and a folder that already exists is no error.
    fs::create_directories(toFs(path), ec);
    if (ec)
        return makeError(kFolderFailed, path + ": " + QString::fromStdString(ec.message()));
    return Status::success();
}

bool samePlace(const QString &a, const QString &b)
{
    std::error_code ec;
    // A missing target, or any error from equivalent, counts as a different place, so the callers'
    // copy goes ahead.
    const bool same = fs::equivalent(toFs(a), toFs(b), ec);
    return !ec && same;
}

// Copies `path` to `target`, carrying the modification time over.
Status copyFileWithTimes(const QString &source, const QString &target)
{
    std::error_code ec;
    fs::copy_file(toFs(source), toFs(target), fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        const auto time = fs::last_write_time(toFs(source), ec);
        if (!ec)
            fs::last_write_time(toFs(target), time, ec);
        // Cleared so the check below sees only the copy's own error.
        ec.clear(); // the copy itself succeeded; a time stamp is not worth failing for
    }
    if (ec)
        return makeError(kCopyFailed, source + ": " + QString::fromStdString(ec.message()));
    return Status::success();
}

// Merges the content of `source` into `target`, replacing same-named files.
Status mergeFolder(const QString &source, const QString &target)
{
    std::error_code ec;
    // Files found only in the target stay; same-named ones are replaced by the source's.
    fs::copy(toFs(source), toFs(target),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec)
        return makeError(kCopyFailed, source + ": " + QString::fromStdString(ec.message()));
    return Status::success();
}

void makeExecutable(const QString &path, OsKind os)
{
    if (os == OsKind::Windows)
        return;
    // The owner may run it; nobody else gains a right to.
    QFile file(path);
    // The result of setPermissions is not checked, so a file whose rights cannot change is still
    // returned by the caller.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

QString executableDir()
{
    QString dir;
    // Without an application object, the Linux "/proc/self/exe" link gives the executable and
    // section drops its name: "/opt/l/bin/lexmera" gives "/opt/l/bin"; where the link does not
    // exist the text is empty.
    if (QCoreApplication::instance())
        dir = QCoreApplication::applicationDirPath();
    else
        dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
    // Symbolic links are resolved; if that fails the unresolved folder is kept.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return QDir::fromNativeSeparators(canonical.isEmpty() ? dir : canonical);
}

} // namespace

OsKind currentOs()
{
#if defined(Q_OS_WIN)
    return OsKind::Windows;
#elif defined(Q_OS_MACOS)
    return OsKind::MacOS;
#elif defined(Q_OS_LINUX)
    return OsKind::Linux;
#else
    return OsKind::Other;
#endif
}

EnvLookup systemEnvironment()
{
    // An unset variable gives a null QString without calling qEnvironmentVariable.
    return [](const QString &name) {
        const QByteArray key = name.toLocal8Bit();
        if (!qEnvironmentVariableIsSet(key.constData()))
            return QString();
        return qEnvironmentVariable(key.constData());
    };
}

QString perUserRootFor(OsKind os, const EnvLookup &env, const QString &home)
{
    const QString homeDir = slashes(home, os);
    switch (os) {
    case OsKind::Windows: {
        // An empty lookup function, or a value blank after trimming, falls back to the home
        // folder's "AppData/Local".
        const QString local = env ? env(QStringLiteral("LOCALAPPDATA")).trimmed() : QString();
        const QString base =
            local.isEmpty() ? homeDir + QStringLiteral("/AppData/Local") : slashes(local, os);
        return joinPath(base, QStringLiteral("Quillbay/Lexmera"));
    }
    case OsKind::MacOS:
        return joinPath(homeDir, QStringLiteral("Library/Application Support/quillbay.lexmera"));
    case OsKind::Linux:
    case OsKind::Other:
        break;
    }
    // A relative XDG_DATA_HOME is taken against the current working folder: "data" with "/home/u"
    // as working folder gives "/home/u/data/quillbay.lexmera".
    QString base = env ? env(QStringLiteral("XDG_DATA_HOME")).trimmed() : QString();
    if (base.isEmpty())
        base = homeDir + QStringLiteral("/.local/share");
    else if (QDir::isRelativePath(base))
        base = QDir(base).absolutePath();
    return joinPath(base, QStringLiteral("quillbay.lexmera"));
}

bool looksLikeFile(const QString &relativePath)
{
    // cleanPath first removes a trailing "/", so "x/v1.2/" is judged by "v1.2": dot 2, size 4, 0 <
    // 2 < 3, a file.
    const QString last =
        QDir::cleanPath(QDir::fromNativeSeparators(relativePath)).section(QLatin1Char('/'), -1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < last.size() - 1;
}

const QStringList &perUserFolders()
{
    static const QStringList folders{"corpora/default", "corpora/user", "ai_models/default",
                                     "ai_models/user", "cache"};
    return folders;
}

QString perUserFoldersFailedMessage()
{
    return QStringLiteral("Lexmera is installed in a location that does not have the correct "
                          "write permissions to create and processs corpora. Lexmera will now "
                          "close.");
}

GetBaseNames::GetBaseNames()
{
    Setup setup;
    setup.executableDir = executableDir();
    const QString installed = joinPath(setup.executableDir, QStringLiteral("app_resources"));
    const QString sourceTree =
        joinPath(QStringLiteral(LEXMERA_SOURCE_DIR), QStringLiteral("to_include"));
    // LEXMERA_SOURCE_DIR is fixed at build time; an "app_resources" folder beside the executable
    // always wins over it, so an installed build never reads the source tree.
    setup.developmentRun = !QFileInfo(installed).isDir() && QFileInfo(sourceTree).isDir();
    setup.resourceRoot = setup.developmentRun ? sourceTree : installed;
    m_setup = setup;
    // os keeps Setup's default, currentOs(); environment and home folder are filled in after the
    // copy.
    m_setup.env = systemEnvironment();
    m_setup.homeDir = QDir::homePath();
}

GetBaseNames::GetBaseNames(Setup setup) : m_setup(std::move(setup))
{
    if (!m_setup.env)
        m_setup.env = systemEnvironment();
    if (m_setup.homeDir.isEmpty())
        m_setup.homeDir = QDir::homePath();
    // The root is normalized with Setup's os, so a Windows-style root given by a test works on any
    // host.
    m_setup.resourceRoot = QDir::cleanPath(slashes(m_setup.resourceRoot, m_setup.os));
}

QString GetBaseNames::get_resource_path(const QString &relativePath) const
{
    return joinPath(m_setup.resourceRoot, relativePath);
}

QString GetBaseNames::perUserRoot() const
{
    // A portable build keeps its writable state inside the resource root itself.
    if (get_storage_mode() == QLatin1String("portable"))
        return m_setup.resourceRoot;
    return perUserRootFor(m_setup.os, m_setup.env, m_setup.homeDir);
}

Result<QString> GetBaseNames::get_application_support_path(const QString &relativePath) const
{
    const QString root = perUserRoot();
    // The "/" in the prefix test keeps a sibling such as "/r2" out of root "/r"; "../x" under "/r"
    // gives "/x" and fails with "../x" as detail.
    const QString path = joinPath(root, relativePath);
    // A relative path built from user input (a corpus name) must not climb
    // out of the per-user root with ".." or an absolute part.
    if (path != QDir::cleanPath(root) && !path.startsWith(QDir::cleanPath(root) + '/'))
        return makeError(kOutsideRoot, relativePath);
    // Only the parent is made: "corpora/user/a.db" creates ".../corpora/user" and leaves the file
    // to the caller.
    const QString folder = relativePath.isEmpty() ? root : path.section(QLatin1Char('/'), 0, -2);
    if (Status made = makeFolder(folder); !made)
        return made.error();
    return path;
}

QString GetBaseNames::get_storage_mode() const
{
    // Outside Windows there is no type, so the mode there is always "per-user".
    const auto type = detect_windows_distribution_type();
    return type && *type == QLatin1String("windows_portable") ? QStringLiteral("portable")
                                                              : QStringLiteral("per-user");
}

Result<QString> GetBaseNames::get_writable_path(const QString &relativePath) const
{
    Result<QString> target = get_application_support_path(relativePath);
    if (!target)
        return target;
    const QString source = get_resource_path(relativePath);
    const bool isFile = looksLikeFile(relativePath);

    // In portable mode the target already lies in the resource tree, so nothing is copied; folders
    // are only made.
    if (get_storage_mode() == QLatin1String("portable")) {
        if (!isFile) {
            if (Status made = makeFolder(*target); !made)
                return made.error();
        }
        return target;
    }

    if (!isFile) {
        if (Status made = makeFolder(*target); !made)
            return made.error();
        const QFileInfo src(source);
        // The merge runs at every call, so a file the user changed under a resource's name is
        // replaced by the resource's copy; samePlace stops a copy of a folder onto itself.
        if (src.isDir() && !samePlace(source, *target)) {
            if (Status copied = mergeFolder(source, *target); !copied)
                return copied.error();
        }
        return target;
    }

    // An existing copy is never replaced, so the user's changes to a file survive; a file the
    // resource tree lacks gives its path without creating it.
    if (QFileInfo::exists(*target))
        return target;
    if (QFileInfo::exists(source) && !samePlace(source, *target)) {
        if (Status copied = copyFileWithTimes(source, *target); !copied)
            return copied.error();
    }
    return target;
}

QString GetBaseNames::companionBinary(const QString &exactName, const QString &pattern) const
{
    const QString binaries = get_resource_path(QStringLiteral("binaries"));
    const QString expected = joinPath(binaries, exactName);
    if (QFileInfo::exists(expected)) {
        makeExecutable(expected, m_setup.os);
        return expected;
    }
    QStringList names = QDir(binaries).entryList(
        {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Unsorted);
    // entryList is asked unsorted and then sorted by QString order, so the pick does not depend on
    // the folder's listing order: "llamafile-0.8" comes before "llamafile-0.9".
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        const QString candidate = joinPath(binaries, name);
        // isFile skips folders whose names match the pattern.
        if (QFileInfo(candidate).isFile()) {
            makeExecutable(candidate, m_setup.os);
            return candidate;
        }
    }
    // The missing expected path still comes back, so callers must test that it exists.
    return expected;
}

QString GetBaseNames::get_llamafile_binary_path() const
{
    const bool win = m_setup.os == OsKind::Windows;
    return companionBinary(win ? QStringLiteral("llamafile-thin.exe")
                               : QStringLiteral("llamafile-thin"),
                           win ? QStringLiteral("llamafile-*.exe") : QStringLiteral("llamafile-*"));
}

QString GetBaseNames::get_whisperfile_binary_path() const
{
    const bool win = m_setup.os == OsKind::Windows;
    return companionBinary(win ? QStringLiteral("whisperfile.exe") : QStringLiteral("whisperfile"),
                           win ? QStringLiteral("whisperfile*.exe")
                               : QStringLiteral("whisperfile*"));
}

std::optional<QString> GetBaseNames::detect_windows_distribution_type() const
{
    if (m_setup.os != OsKind::Windows)
        return std::nullopt;
    // Counting a development run as an installer build keeps writable state out of the source
    // tree, since only "windows_portable" makes the resource root the per-user root.
    if (m_setup.developmentRun)
        return QStringLiteral("windows_installer");
    // Any "unins*.exe" file beside the executable, hidden or system files included, marks an
    // installer build.
    const QStringList uninstallers =
        QDir(m_setup.executableDir)
            .entryList({QStringLiteral("unins*.exe")}, QDir::Files | QDir::Hidden | QDir::System);
    return uninstallers.isEmpty() ? QStringLiteral("windows_portable")
                                  : QStringLiteral("windows_installer");
}

Status GetBaseNames::ensurePerUserFolders() const
{
    for (const QString &folder : perUserFolders()) {
        Result<QString> path = get_application_support_path(folder);
        // A path failure is turned into a Status so both failures share one check;
        // get_application_support_path made only the parent, so makeFolder makes the folder
        // itself.
        Status made = path ? makeFolder(*path) : Status(path.error());
        // The start-up's message replaces the first error, whose text moves to the detail.
        if (!made)
            return makeError(perUserFoldersFailedMessage(), made.error().text());
    }
    return Status::success();
}

} // namespace lexmera
