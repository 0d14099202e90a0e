// Resource and per-user paths: the per-user root by system and environment,
// which folders are made, writable copies from the resource tree, the
// companion programs and the failure to make the per-user folders.
#include "base/get_base_names.h"

#include "../test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

EnvLookup envOf(QHash<QString, QString> vars)
{
    // The hash is captured by value, so the lookup outlives its argument; a name not in the hash
    // gives an empty QString.
    return [vars](const QString &name) { return vars.value(name); };
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives empty bytes, so a missing file and an empty one compare
    // the same.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A resource tree and a per-user root (via XDG_DATA_HOME) in one temp folder.
class PathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        resources = tmp.path() + "/app_resources";
        QDir().mkpath(resources);
        GetBaseNames::Setup s;
        s.resourceRoot = resources;
        s.os = OsKind::Linux;
        // The Windows case puts "unins000.exe" here to make the build look installed.
        s.executableDir = tmp.path();
        // Only XDG_DATA_HOME is set, so on Linux the per-user root is that folder plus
        // "quillbay.lexmera", as userRoot below spells out.
        s.env = envOf({{"XDG_DATA_HOME", tmp.path() + "/data"}});
        s.homeDir = tmp.path() + "/home";
        setup = s;
        userRoot = tmp.path() + "/data/quillbay.lexmera";
    }

    QTemporaryDir tmp;
    QString resources;
    QString userRoot;
    GetBaseNames::Setup setup;
};

} // namespace

TEST(PerUserRoot, BySystemAndEnvironment)
{
    struct Case
    {
        const char *name;
        OsKind os;
        QHash<QString, QString> env;
        QString expected;
    };
    const QString home = "/home/ana";
    const Case cases[] = {
        {"linux xdg",
         OsKind::Linux,
         {{"XDG_DATA_HOME", "  /srv/data  "}},
         "/srv/data/quillbay.lexmera"},
        {"linux unset", OsKind::Linux, {}, "/home/ana/.local/share/quillbay.lexmera"},
        {"linux blank",
         OsKind::Linux,
         {{"XDG_DATA_HOME", "   "}},
         "/home/ana/.local/share/quillbay.lexmera"},
        {"mac",
         OsKind::MacOS,
         {{"XDG_DATA_HOME", "/ignored"}},
         "/home/ana/Library/Application Support/quillbay.lexmera"},
        {"windows",
         OsKind::Windows,
         {{"LOCALAPPDATA", " C:\\Users\\ana\\AppData\\Local\\ "}},
         "C:/Users/ana/AppData/Local/Quillbay/Lexmera"},
        {"windows blank",
         OsKind::Windows,
         {{"LOCALAPPDATA", " \t "}},
         "/home/ana/AppData/Local/Quillbay/Lexmera"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(perUserRootFor(c.os, envOf(c.env), home), c.expected) << c.name;
}

TEST(PerUserRoot, FileOrFolderByLastComponent)
{
    // Only the last component counts: it must hold a dot with text on both sides, so "v1.2" is a
    // file, while ".hidden", "name." and "" are not.
    const std::pair<const char *, bool> cases[] = {
        {"custom_settings.ini", true},
        {"corpora/user/a.db", true},
        {"models/v1.2", true},
        {"cache", false},
        {"corpora/.hidden", false},
        {"name.", false},
        {"", false},
    };
    for (const auto &[path, isFile] : cases)
        EXPECT_EQ(looksLikeFile(path), isFile) << path;
}

TEST_F(PathsTest, SupportPathMakesOnlyTheParent)
{
    GetBaseNames names(setup);
    // On Linux the mode is per-user and no Windows distribution type is found.
    EXPECT_EQ(names.get_storage_mode(), "per-user");
    EXPECT_FALSE(names.detect_windows_distribution_type().has_value());
    EXPECT_EQ(names.get_resource_path("help/help.md"), resources + "/help/help.md");
    // Without an argument the resource root itself comes back, with no trailing slash.
    EXPECT_EQ(names.get_resource_path(), resources);

    Result<QString> root = names.get_application_support_path();
    ASSERT_TRUE(root.ok()) << root.error().text().toStdString();
    EXPECT_EQ(*root, userRoot);
    // Asking for the root makes it.
    EXPECT_TRUE(QFileInfo(userRoot).isDir());

    Result<QString> user = names.get_application_support_path("corpora/user");
    ASSERT_TRUE(user.ok());
    EXPECT_EQ(*user, userRoot + "/corpora/user");
    EXPECT_TRUE(QFileInfo(userRoot + "/corpora").isDir());
    // For a subpath only the parent is made; the last part is left for the caller to create.
    EXPECT_FALSE(QFileInfo::exists(userRoot + "/corpora/user"));

    // A corpus name with ".." cannot lead out of the per-user root.
    EXPECT_FALSE(names.get_application_support_path("corpora/user/../../../x.db").ok());
    EXPECT_FALSE(names.get_writable_path("../outside").ok());
    // The refused "../outside" also made nothing beside the per-user root.
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/data/outside"));
}

TEST_F(PathsTest, WritablePathFolderIsMadeAndMergedFromResources)
{
    writeTestFile(resources + "/ai_models/list.json", "seed");
    writeTestFile(resources + "/ai_models/sub/deep.txt", "deep");
    writeTestFile(userRoot + "/ai_models/list.json", "old");
    writeTestFile(userRoot + "/ai_models/mine.txt", "mine");
    GetBaseNames names(setup);

    // Nothing named "cache" is among the resources, so the folder is simply made empty.
    Result<QString> cache = names.get_writable_path("cache");
    ASSERT_TRUE(cache.ok());
    EXPECT_TRUE(QFileInfo(userRoot + "/cache").isDir());

    Result<QString> models = names.get_writable_path("ai_models");
    ASSERT_TRUE(models.ok());
    // A resource file replaces the per-user file of the same name, sub-folders are copied, and
    // files only the user has are kept.
    EXPECT_EQ(readFile(userRoot + "/ai_models/list.json"), "seed"); // replaced
    EXPECT_EQ(readFile(userRoot + "/ai_models/sub/deep.txt"), "deep");
    EXPECT_EQ(readFile(userRoot + "/ai_models/mine.txt"), "mine"); // merged, not wiped
}

TEST_F(PathsTest, WritablePathFileIsCopiedOnceOrLeftMissing)
{
    GetBaseNames names(setup);
    Result<QString> missing = names.get_writable_path("custom_settings.ini");
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, userRoot + "/custom_settings.ini");
    EXPECT_FALSE(QFileInfo::exists(*missing));
    // A file missing from the resources is neither copied nor made, yet its per-user path is still
    // returned.
    EXPECT_EQ(QDir(userRoot).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);

    writeTestFile(resources + "/custom_settings.ini", "seed");
    Result<QString> copied = names.get_writable_path("custom_settings.ini");
    ASSERT_TRUE(copied.ok());
    EXPECT_EQ(readFile(*copied), "seed");
    // The copy keeps the resource file's modification time.
    EXPECT_EQ(QFileInfo(*copied).lastModified(),
              QFileInfo(resources + "/custom_settings.ini").lastModified());

    // An existing per-user file wins over a newer resource copy.
    writeTestFile(*copied, "user edit");
    writeTestFile(resources + "/custom_settings.ini", "newer seed");
    ASSERT_TRUE(names.get_writable_path("custom_settings.ini").ok());
    // Once the per-user file exists it is never copied over again, even from a changed resource.
    EXPECT_EQ(readFile(*copied), "user edit");
}

TEST_F(PathsTest, PortableWindowsBuildKeepsStateInResources)
{
    setup.os = OsKind::Windows;
    setup.env = envOf({{"LOCALAPPDATA", tmp.path() + "/local"}});
    writeTestFile(resources + "/custom_settings.ini", "seed");
    {
        GetBaseNames names(setup);
        // No uninstaller next to the executable means a portable build, which keeps its state in
        // the resource tree instead of under LOCALAPPDATA.
        EXPECT_EQ(names.detect_windows_distribution_type(), QString("windows_portable"));
        EXPECT_EQ(names.get_storage_mode(), "portable");
        Result<QString> user = names.get_application_support_path("corpora/user");
        ASSERT_TRUE(user.ok());
        EXPECT_EQ(*user, resources + "/corpora/user");
        Result<QString> ini = names.get_writable_path("custom_settings.ini");
        ASSERT_TRUE(ini.ok());
        EXPECT_EQ(*ini, resources + "/custom_settings.ini");
        EXPECT_EQ(readFile(*ini), "seed");
    }

    writeTestFile(tmp.path() + "/unins000.exe", "");
    GetBaseNames installed(setup);
    // "unins000.exe" in the executable's folder marks an installed build, whose per-user root
    // comes from LOCALAPPDATA.
    EXPECT_EQ(installed.detect_windows_distribution_type(), QString("windows_installer"));
    EXPECT_EQ(installed.get_application_support_path().value(),
              tmp.path() + "/local/Quillbay/Lexmera");

    QFile::remove(tmp.path() + "/unins000.exe");
    setup.developmentRun = true;
    // A development run counts as installed even without the uninstaller.
    EXPECT_EQ(GetBaseNames(setup).detect_windows_distribution_type(), QString("windows_installer"));
}

TEST_F(PathsTest, CompanionProgramsFoundAndMadeExecutable)
{
    GetBaseNames names(setup);
    const QString bin = resources + "/binaries";
    // Nothing there: the expected path, although missing.
    EXPECT_EQ(names.get_llamafile_binary_path(), bin + "/llamafile-thin");

    QDir().mkpath(bin + "/llamafile-a-folder");
    writeTestFile(bin + "/llamafile-0.9.3", "#!/bin/sh\n");
    writeTestFile(bin + "/whisperfile", "#!/bin/sh\n");
    // A folder whose name starts with "llamafile" is skipped; the file is chosen and made
    // executable.
    EXPECT_EQ(names.get_llamafile_binary_path(), bin + "/llamafile-0.9.3");
    EXPECT_TRUE(QFileInfo(bin + "/llamafile-0.9.3").isExecutable());
    EXPECT_EQ(names.get_whisperfile_binary_path(), bin + "/whisperfile");
    EXPECT_TRUE(QFileInfo(bin + "/whisperfile").isExecutable());

    writeTestFile(bin + "/llamafile-thin", "");
    // Once "llamafile-thin" exists it is chosen before a versioned file.
    EXPECT_EQ(names.get_llamafile_binary_path(), bin + "/llamafile-thin");
}

TEST_F(PathsTest, PerUserFoldersAreMadeOrTheFailureIsReported)
{
    {
        GetBaseNames names(setup);
        ASSERT_TRUE(names.ensurePerUserFolders().ok());
        for (const QString &folder : perUserFolders())
            EXPECT_TRUE(QFileInfo(userRoot + "/" + folder).isDir()) << folder.toStdString();
    }

    // XDG_DATA_HOME below a regular file: nothing can be made there.
    writeTestFile(tmp.path() + "/plain_file", "x");
    // The per-user root now lies below a regular file, so no folder can be made there.
    setup.env = envOf({{"XDG_DATA_HOME", tmp.path() + "/plain_file/data"}});
    GetBaseNames blocked(setup);
    EXPECT_FALSE(blocked.get_application_support_path("corpora/user").ok());
    const Status made = blocked.ensurePerUserFolders();
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().message, perUserFoldersFailedMessage());
    // The message is a fixed text; the detail names the path that failed.
    EXPECT_TRUE(made.error().detail.contains("plain_file")) << made.error().detail.toStdString();
}

TEST(DefaultPaths, AreAbsoluteWithForwardSlashes)
{
    // The default constructor uses the real resource root, whose folder name depends on how the
    // program is laid out.
    GetBaseNames names;
    const QString root = names.get_resource_path();
    EXPECT_TRUE(QDir::isAbsolutePath(root)) << root.toStdString();
    EXPECT_TRUE(root.endsWith("/to_include") || root.endsWith("/app_resources"));
    EXPECT_FALSE(root.contains('\\'));
    EXPECT_FALSE(names.get_resource_path("icons/").endsWith('/'));
}
