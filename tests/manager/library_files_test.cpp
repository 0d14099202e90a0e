// Library archives and file imports: a round trip with empty folders, hostile
// member names, side files and folders named like them, files in use, the
// check of every corpus member, the ".zip" name rule, and imports of files and
// folders with vanished files and replacements; deletion with the media folder;
// a media folder left without its corpus.
#include "manager/library_archive.h"

#include "../test_files.h"
#include "corpus/create/media_folder_removal.h"
#include "corpus/store/sqlite_db.h"
#include "library_test_corpus.h"
#include "manager/library_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <unistd.h>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file and folder below ROOT, relative, folders ending in "/".
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? "/" : "");
    }
    out.sort();
    return out;
}

// An archive with the given members (name -> content) written by libzip.
void writeZip(const QString &path, const QVector<QPair<QByteArray, QByteArray>> &members)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto &m : members) {
        zip_source_t *src = zip_source_buffer(za, m.second.constData(), m.second.size(), 0);
        ASSERT_GE(zip_file_add(za, m.first.constData(), src, ZIP_FL_ENC_RAW), 0)
            << m.first.constData();
    }
    ASSERT_EQ(zip_close(za), 0);
}

// The first value of SQL on the corpus at PATH as text, or the error.
QString corpusValue(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadOnly);
    if (!db)
        return db.error().text();
    auto value = db->scalar(sql);
    return value ? value->toString() : value.error().text();
}

QStringList refusedNames(const LibraryArchiveFigures &figures)
{
    QStringList names;
    for (const RefusedMember &member : figures.refused)
        names << member.name;
    return names;
}

TEST(LibraryArchiveTest, ArchivePathTakesZipInPlaceOfTheLastExtension)
{
    EXPECT_EQ(libraryArchivePath("/a/backup.tar"), "/a/backup.zip");
    EXPECT_EQ(libraryArchivePath("/a/library.zip"), "/a/library.zip");
    EXPECT_EQ(libraryArchivePath("/a/b.c/name"), "/a/b.c/name.zip");
    EXPECT_EQ(libraryArchivePath("/a/x.tar.gz"), "/a/x.tar.zip");
}

TEST(LibraryArchiveTest, RoundTripReproducesTheTreeWithEmptyFolders)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("corpora");
    writeTestFile(library + "/default/available_corpora.json", "{}");
    buildLibraryTestCorpus(library + "/user/x.db", false);
    ASSERT_TRUE(
        SqliteDb::open(library + "/user/x.db")->exec("UPDATE corpus_info SET full_name = 'x'"));
    writeTestFile(library + "/user/x_iav/images/p.png", "png");
    buildLibraryTestCorpus(library + "/user/Straße/ü.db", false);
    writeTestFile(library + "/user/.x.db.building-00abc123", "in progress");
    QDir().mkpath(library + "/user/empty/deeper");
    const QString zip = library + "/user/library.zip"; // inside the library on purpose

    const auto exported = export_library_archive(library, zip);
    ASSERT_TRUE(exported) << exported.error().text().toStdString();
    EXPECT_EQ(exported->files, 4);

    const QString other = dir.filePath("other/corpora");
    writeTestFile(other + "/user/x.db", "old content");
    writeTestFile(other + "/user/keep.db", "kept");
    const auto imported = import_library_archive(zip, other);
    ASSERT_TRUE(imported) << imported.error().text().toStdString();
    EXPECT_TRUE(imported->refused.isEmpty());

    QStringList expected = treeOf(library);
    expected.removeAll("user/library.zip");
    expected.removeAll("user/.x.db.building-00abc123");
    expected << "user/keep.db";
    expected.sort();
    EXPECT_EQ(treeOf(other), expected);
    EXPECT_EQ(corpusValue(other + "/user/x.db", "SELECT full_name FROM corpus_info"), "x");
    EXPECT_EQ(corpusValue(other + "/user/Straße/ü.db", "PRAGMA integrity_check"), "ok");
}

TEST(LibraryArchiveTest, RelativeLibraryPathGivesMembersRelativeToTheLibrary)
{
    QTemporaryDir dir;
    buildLibraryTestCorpus(dir.filePath("corpora/user/a.db"), false);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto exported = export_library_archive("corpora", "out.zip");
    const auto imported = import_library_archive("out.zip", "copy");
    QDir::setCurrent(previous);
    ASSERT_TRUE(exported && imported);
    EXPECT_EQ(treeOf(dir.filePath("copy")), QStringList({"user/", "user/a.db"}));
}

TEST(LibraryArchiveTest, HostileMembersAndFilesInUseAreSkipped)
{
    QTemporaryDir dir;
    QTemporaryDir build;
    const QByteArray fine = readAll(buildLibraryTestCorpus(build.filePath("fine.db"), false));
    const QString zip = dir.filePath("hostile.zip");
    writeZip(zip, {{"../x.db", "up"},
                   {"/abs.db", "abs"},
                   {"a/../../y.db", "up2"},
                   {"C:/drive.db", "drive"},
                   {"dir\\back.db", "back"},
                   {"user/busy.db", "new"},
                   {"user/fine.db", fine}});
    const QString library = dir.filePath("lib/corpora");
    writeTestFile(library + "/user/busy.db", "old");
    LibraryArchiveImport options;
    options.inUse = [](const QString &path) { return path.endsWith("busy.db"); };
    const auto imported = import_library_archive(zip, library, options);
    ASSERT_TRUE(imported);
    QStringList refused;
    for (const RefusedMember &member : imported->refused)
        refused << member.name;
    EXPECT_EQ(refused, QStringList({"../x.db", "/abs.db", "a/../../y.db", "C:/drive.db",
                                    "dir\\back.db", "user/busy.db"}));
    EXPECT_EQ(readAll(library + "/user/busy.db"), "old");
    EXPECT_EQ(readAll(library + "/user/fine.db"), fine);
    EXPECT_EQ(treeOf(dir.path()),
              QStringList({"hostile.zip", "lib/", "lib/corpora/", "lib/corpora/user/",
                           "lib/corpora/user/busy.db", "lib/corpora/user/fine.db"}));
}

// A folder named like a side file beside a corpus is taken by SQLite for the
// corpus's journal or log, and every read of the corpus then fails: such a
// folder is refused like a side file, with everything below it, and nothing
// is made beside the corpus.
TEST(LibraryArchiveTest, AFolderNamedLikeASideFileIsRefusedWithAllItHolds)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("corpora");
    const QString a = buildLibraryTestCorpus(library + "/user/a.db", false);
    const QString zip = dir.filePath("folders.zip");
    writeZip(zip, {{"user/", {}},
                   {"user/a.db-journal/", {}},
                   {"user/a.db-wal/inner.txt", "x"},
                   {"user/a.db-shm/deeper/", {}},
                   {"user/notes.txt", "notes"}});
    const auto imported = import_library_archive(zip, library);
    ASSERT_TRUE(imported) << imported.error().text().toStdString();
    EXPECT_EQ(refusedNames(*imported), QStringList({"user/a.db-journal/", "user/a.db-wal/inner.txt",
                                                    "user/a.db-shm/deeper/"}));
    for (const RefusedMember &member : imported->refused)
        EXPECT_EQ(member.reason, "A database's side file is never imported.");
    EXPECT_EQ(treeOf(library), QStringList({"user/", "user/a.db", "user/notes.txt"}));
    EXPECT_EQ(corpusValue(a, "PRAGMA integrity_check"), "ok");
}

// The check of a corpus member is the import's own: called with no options,
// as the benchmark's import calls it, a file that is no corpus and a corpus
// cut short are refused, a sound corpus is taken.
TEST(LibraryArchiveTest, EveryCorpusMemberIsCheckedWithoutTheCallerAskingForIt)
{
    QTemporaryDir dir;
    const QByteArray sound = readAll(buildLibraryTestCorpus(dir.filePath("src/b.db"), false));
    const QString zip = dir.filePath("lib.zip");
    writeZip(zip, {{"user/b.db", sound},
                   {"user/junk.db", "just some bytes"},
                   {"user/truncated.db", sound.left(sound.size() * 6 / 10)}});
    const QString library = dir.filePath("corpora");
    const auto imported = import_library_archive(zip, library);
    ASSERT_TRUE(imported) << imported.error().text().toStdString();
    ASSERT_EQ(refusedNames(*imported), QStringList({"user/junk.db", "user/truncated.db"}));
    EXPECT_TRUE(imported->refused[0].reason.startsWith("The file is not a corpus database."))
        << imported->refused[0].reason.toStdString();
    EXPECT_TRUE(imported->refused[1].reason.startsWith("The corpus database is damaged."))
        << imported->refused[1].reason.toStdString();
    EXPECT_EQ(treeOf(library), QStringList({"user/", "user/b.db"}));
    EXPECT_EQ(corpusValue(library + "/user/b.db", "PRAGMA integrity_check"), "ok");
}

TEST(LibraryArchiveTest, NotAnArchiveFailsWithAMessage)
{
    QTemporaryDir dir;
    const QString fake = writeTestFile(dir.filePath("fake.zip"), "not a zip");
    const auto imported = import_library_archive(fake, dir.filePath("lib"));
    ASSERT_FALSE(imported);
    EXPECT_FALSE(imported.error().text().isEmpty());
}

TEST(LibraryFilesTest, ImportCopiesReplacesAndReportsVanishedAndBusyFiles)
{
    QTemporaryDir dir;
    const QString user = dir.filePath("corpora/user");
    const QString a = writeTestFile(dir.filePath("in/a.db"), "A");
    const QString gone = dir.filePath("in/gone.db");
    const QString busy = writeTestFile(dir.filePath("in/busy.db"), "new");
    writeTestFile(user + "/a.db", "older a");
    writeTestFile(user + "/busy.db", "role");
    QFile::setPermissions(a, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList warnings;
    ImportFilesCallbacks callbacks;
    callbacks.warning = [&](const QString &w) { warnings << w; };

    const auto report = importLibraryFiles(
        {a, gone, busy}, {}, user, [](const QString &p) { return p.endsWith("busy.db"); },
        callbacks);
    EXPECT_EQ(report.imported, QStringList({a}));
    EXPECT_EQ(report.not_imported, QStringList({gone, busy}));
    EXPECT_EQ(readAll(user + "/a.db"), "A");
    EXPECT_TRUE(QFileInfo(user + "/a.db").permissions() & QFile::ExeOwner)
        << "permission bits kept";
    EXPECT_EQ(readAll(user + "/busy.db"), "role");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Import failed for " + busy + ": "));
}

TEST(LibraryFilesTest, FolderImportKeepsTheFolderLayout)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("src/texts/a.db"), "a");
    writeTestFile(dir.filePath("src/texts/sub/b.DB"), "b");
    writeTestFile(dir.filePath("src/texts/notes.txt"), "n");
    const FolderImport found = collectFolderImport(dir.filePath("src/texts"), {"*.db"});
    EXPECT_EQ(found.destinations, QStringList({"texts/a.db", "texts/sub/b.DB"}));
    QStringList statuses;
    ImportFilesCallbacks callbacks;
    callbacks.status = [&](const QString &s) { statuses << s; };
    const QString user = dir.filePath("corpora/user");
    const auto report = importLibraryFiles(found.files, found.destinations, user, {}, callbacks);
    EXPECT_EQ(report.imported.size(), 2);
    EXPECT_EQ(readAll(user + "/texts/sub/b.DB"), "b");
    EXPECT_EQ(statuses.value(0), "Importing to: " + user + "/texts/a.db");
    EXPECT_FALSE(
        importLibraryFiles({found.files[0]}, {"../escape.db"}, user, {}).not_imported.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("corpora/escape.db")));
}

TEST(LibraryFilesTest, RemovalTakesTheMediaFolderAndAnEmptiedFolderButNeverARoot)
{
    QTemporaryDir dir;
    const QString user = dir.filePath("corpora/user");
    const QString x = writeTestFile(user + "/proj/x.db", "x");
    writeTestFile(user + "/proj/x_iav/audio/a.wav", "w");
    const QString top = writeTestFile(user + "/top.db", "t");
    EXPECT_TRUE(removeLibraryResource(x, {user}).ok);
    EXPECT_FALSE(QFileInfo::exists(user + "/proj")) << "emptied folder removed";
    EXPECT_TRUE(removeLibraryResource(top, {user}).ok);
    EXPECT_TRUE(QFileInfo(user).isDir()) << "the root stays";
    EXPECT_TRUE(removeLibraryResource(user + "/missing.db", {user}).ok) << "gone already";

    const QString locked = writeTestFile(dir.filePath("ro/l.db"), "l");
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    const RemoveOutcome refused = removeLibraryResource(locked, {});
    QFile::setPermissions(dir.filePath("ro"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (getuid() != 0) { // root may remove anything
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.permission);
    }
}

// A media folder that a Delete marked and left without its corpus goes when
// a corpus of its name enters the library, by a file import or a library
// archive (whose new media folder may come ahead of its corpus), and with a
// Delete of that name; a media folder beside its corpus stays, and so does a
// folder of such a name that no Delete marked (a user's own, another
// program's import in progress), whatever comes in beside it.
TEST(LibraryFilesTest, AMarkedMediaFolderLeftWithoutItsCorpusGoesWithTheNextCorpusOrDeleteOfItsName)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("corpora");
    const QString user = library + "/user";
    for (const char *name : {"a", "b", "c", "kept", "u", "v"})
        writeTestFile(user + "/" + name + "_iav/images/old.png", "old");
    for (const char *name : {"a", "b", "c", "kept"})
        ASSERT_TRUE(markMediaFolderForRemoval(user + "/" + name + ".db"));
    writeTestFile(user + "/kept.db", "x");

    const QString a = buildLibraryTestCorpus(dir.filePath("in/a.db"), false);
    const QString u = buildLibraryTestCorpus(dir.filePath("in/u.db"), false);
    EXPECT_EQ(importLibraryFiles({a, u}, {}, user, {}).imported, QStringList({a, u}));
    const QString zip = dir.filePath("b.zip");
    const QByteArray corpus = readAll(buildLibraryTestCorpus(dir.filePath("in/b.db"), false));
    writeZip(zip, {{"user/b_iav/", {}},
                   {"user/b_iav/images/new.png", "new"},
                   {"user/b.db", corpus},
                   {"user/v.db", corpus}});
    const auto imported = import_library_archive(zip, library);
    ASSERT_TRUE(imported) << imported.error().text().toStdString();
    EXPECT_EQ(refusedNames(*imported), QStringList());
    const RemoveOutcome removed = removeLibraryResource(user + "/c.db", {user});
    EXPECT_TRUE(removed.ok && removed.mediaLeft.isEmpty()) << removed.error.toStdString();
    EXPECT_EQ(removed.mediaFilesRemoved, 1);

    EXPECT_EQ(treeOf(user).join(' ').toStdString(),
              "a.db b.db b_iav/ b_iav/images/ b_iav/images/new.png kept.db kept_iav/ "
              "kept_iav/.lexmera-deleted-corpus kept_iav/images/ kept_iav/images/old.png u.db "
              "u_iav/ u_iav/images/ u_iav/images/old.png v.db v_iav/ v_iav/images/ "
              "v_iav/images/old.png");
}

// The mark is the library's own: an export leaves it out, and an archive
// that brings one has it refused, so that an import in progress never fills a
// folder that the library takes for a leftover.
TEST(LibraryArchiveTest, TheMarkOfALeftoverIsNeitherExportedNorImported)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("corpora");
    writeTestFile(library + "/user/gone_iav/images/a.png", "a");
    ASSERT_TRUE(markMediaFolderForRemoval(library + "/user/gone.db"));
    const QString zip = dir.filePath("library.zip");
    ASSERT_TRUE(export_library_archive(library, zip));
    const QString copy = dir.filePath("copy");
    const auto imported = import_library_archive(zip, copy);
    ASSERT_TRUE(imported);
    EXPECT_EQ(refusedNames(*imported), QStringList()) << "not in the archive";
    EXPECT_EQ(treeOf(copy), QStringList({"user/", "user/gone_iav/", "user/gone_iav/images/",
                                         "user/gone_iav/images/a.png"}));

    writeZip(zip, {{"user/m_iav/.lexmera-deleted-corpus",
                    readAll(library + "/user/gone_iav/.lexmera-deleted-corpus")},
                   {"user/m_iav/images/1.png", "new"}});
    const auto marked = import_library_archive(zip, copy);
    ASSERT_TRUE(marked);
    ASSERT_EQ(refusedNames(*marked), QStringList({"user/m_iav/.lexmera-deleted-corpus"}));
    EXPECT_EQ(marked->refused.front().reason,
              "The mark of a deleted corpus's media folder is never imported.");
    EXPECT_FALSE(hasRemovalMark(copy + "/user/m_iav"));

    // An archive kept in the leftover of one of its corpora stays, and that
    // corpus with it.
    const QString inside = copy + "/user/gone_iav/library.zip";
    ASSERT_TRUE(markMediaFolderForRemoval(copy + "/user/gone.db"));
    writeZip(inside, {{"user/gone.db",
                       readAll(buildLibraryTestCorpus(dir.filePath("in/gone.db"), false))}});
    const auto kept = import_library_archive(inside, copy);
    ASSERT_TRUE(kept);
    ASSERT_EQ(refusedNames(*kept), QStringList({"user/gone.db"}));
    EXPECT_TRUE(kept->refused.front().reason.contains("library.zip"));
    EXPECT_TRUE(QFileInfo(inside).isFile());
    EXPECT_FALSE(QFileInfo::exists(copy + "/user/gone.db"));
}

// A Delete of a corpus whose media folder holds corpus files removes
// nothing: not the corpus file, not the folder, and it leaves no mark.
TEST(LibraryFilesTest, ADeleteWhoseMediaFolderHoldsCorporaRemovesNothing)
{
    QTemporaryDir dir;
    const QString user = dir.filePath("corpora/user");
    const QString notes = writeTestFile(user + "/notes.db", "x");
    writeTestFile(user + "/notes_iav/a.db", "a");
    writeTestFile(user + "/notes_iav/sub/b.DB", "b");
    const QStringList before = treeOf(user);
    const RemoveOutcome refused = removeLibraryResource(notes, {user});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal.toStdString(),
              ("The corpus \"notes.db\" was not deleted.\n\nThe media folder " + user +
               "/notes_iav is not removed, because it holds corpus files, which are not media. "
               "Move them out of it first.\n\na.db\nsub/b.DB")
                  .toStdString());
    EXPECT_EQ(treeOf(user), before);
}

} // namespace
} // namespace lexmera
