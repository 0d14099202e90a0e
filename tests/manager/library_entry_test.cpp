// Listing the corpus library: the catalogue merged with the "default" root,
// the "user" root, sorting, the indexed flag, hidden build files, unsafe
// catalogue paths, media folders left without their corpus and an unreadable
// catalogue.
#include "manager/library_entry.h"

#include "corpus/create/media_folder_removal.h"
#include "library_test_corpus.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Each test gets a fresh temporary folder as the library base, with preferences built on it, so
// both roots and the catalogue start out absent.
class LibraryEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops here, before any preferences
        // point at it.
        ASSERT_TRUE(dir.isValid());
        prefs = std::make_unique<PreBuiltCorpusBuilderPreferences>(dir.path());
    }

    // Wraps the given comma-separated entry objects in a schema-2 catalogue whose library
    // "corpora" and resource version "v2" reappear in each remote URL, as test CatalogueMerges
    // checks.
    void writeCatalogue(const QString &entries)
    {
        writeTestFile(prefs->manifestPath(),
                      QStringLiteral("{\"schema_version\": 2, \"library\": \"corpora\", "
                                     "\"resource_version\": \"v2\", \"entries\": [%1]}")
                          .arg(entries)
                          .toUtf8());
    }

    // A failed listing is recorded as a non-fatal failure with its error text, and an empty vector
    // is returned so the test can go on.
    QVector<LibraryEntry> list()
    {
        auto entries = GetEntries(*prefs).get_entries();
        EXPECT_TRUE(entries) << entries.error().text().toStdString();
        return entries ? *entries : QVector<LibraryEntry>();
    }

    QTemporaryDir dir;
    std::unique_ptr<PreBuiltCorpusBuilderPreferences> prefs;
};

TEST_F(LibraryEntryTest, EmptyLibraryWithoutCatalogueListsNothing)
{
    // A missing catalogue is not an error: list() would otherwise record a failure.
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(LibraryEntryTest, CatalogueMergesWithDefaultFilesAndUserFilesStayApart)
{
    // The same relative path holds a real indexed corpus in the default root and junk in the user
    // root, to show that the two roots give separate rows.
    buildLibraryTestCorpus(prefs->defaultFolder() + "/Cat/here.db", true);
    writeTestFile(prefs->userFolder() + "/Cat/here.db", "not a database");
    writeTestFile(prefs->userFolder() + "/sub/b.db", "x");
    // A file without ".db" is expected to be left out; only the four ".db" paths appear below.
    writeTestFile(prefs->userFolder() + "/notes.txt", "x");
    writeCatalogue(R"({"path": "Cat/here.db", "size": 1536, "metadata": {"UseCase": "demo"}},
                      {"path": "Cat/remote.db", "size": 10})");

    const QVector<LibraryEntry> entries = list();
    ASSERT_EQ(entries.size(), 4);
    QStringList order;
    for (const auto &e : entries)
        order << e.local_tree_path;
    // Default rows come before user rows, and the catalogue-only remote.db sorts among the files
    // on disk by its path.
    EXPECT_EQ(order, QStringList({"default/Cat/here.db", "default/Cat/remote.db",
                                  "user/Cat/here.db", "user/sub/b.db"}));

    const LibraryEntry &here = entries[0];
    EXPECT_TRUE(here.in_cloud && here.in_local && !here.in_user);
    EXPECT_EQ(here.indexed, std::optional<bool>(true));
    // The catalogue's 1536 bytes are shown as 1536 / 1024 = "1.5 KB" in place of the size on disk;
    // the one-byte b.db below shows as "1.0 B".
    EXPECT_EQ(here.resource_params.value("size").toString(), "1.5 KB") << "the catalogue's size";
    EXPECT_EQ(here.resource_params.value("UseCase").toString(), "demo");
    EXPECT_EQ(here.local_path, prefs->defaultFolder() + "/Cat/here.db");
    ASSERT_TRUE(here.remote_url.has_value());
    EXPECT_TRUE(here.remote_url->endsWith("/lexmera_resources/corpora/v2/Cat/here.db"));

    const LibraryEntry &remote = entries[1];
    EXPECT_TRUE(remote.in_cloud && !remote.in_local);
    EXPECT_EQ(remote.indexed, std::optional<bool>(false));
    EXPECT_EQ(remote.local_path, prefs->defaultFolder() + "/Cat/remote.db");

    const LibraryEntry &userCopy = entries[2];
    EXPECT_TRUE(!userCopy.in_cloud && userCopy.in_user && !userCopy.remote_url);
    // A user file that is not a database still gets indexed false, not an empty optional.
    EXPECT_EQ(userCopy.indexed, std::optional<bool>(false)) << "not a database";
    EXPECT_EQ(entries[3].resource_params.value("size").toString(), "1.0 B");
}

TEST_F(LibraryEntryTest, SortsByCodePointsAndRecordsTheIndexedFlag)
{
    const QString plain = buildLibraryTestCorpus(prefs->userFolder() + "/b.db", false);
    writeTestFile(prefs->userFolder() + "/B.db", "x");
    writeTestFile(prefs->userFolder() + "/a.db", "x");
    QStringList order;
    for (const auto &e : list())
        order << e.fileName();
    // Code-point order puts "B" (0x42) before "a" (0x61) before "b" (0x62), so case is not folded.
    EXPECT_EQ(order, QStringList({"B.db", "a.db", "b.db"}));
    auto db = SqliteDb::open(plain, SqliteDb::Mode::ReadOnly);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->scalar("SELECT indexed FROM corpus_info")->toString(), "FALSE");
}

TEST_F(LibraryEntryTest, HiddenBuildFilesAndUnsafeCataloguePathsAreNotListed)
{
    // Build files are hidden by a leading dot, and their ".building-<hex>" part may come after
    // ".db" or before it; both forms are expected to be left out.
    writeTestFile(prefs->userFolder() + "/.mine.db.building-1a2b3c", "x");
    writeTestFile(prefs->userFolder() + "/.mine.building-1a2b3c4d.db", "x");
    // "../user/evil.db" climbs out of the default root into the user root and "C:/x.db" is a drive
    // path; only "ok.db" should survive, under default.
    writeCatalogue(R"({"path": "../user/evil.db"}, {"path": "C:/x.db"}, {"path": "ok.db"})");
    const auto entries = list();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].local_tree_path, "default/ok.db");
}

TEST_F(LibraryEntryTest, LinkedFolderLeadingOutOfTheDefaultRootIsRefused)
{
    QDir().mkpath(prefs->defaultFolder());
    QDir().mkpath(dir.filePath("outside"));
    // The link sits inside the default root but points at a sibling folder, so a catalogue path
    // that reads as plain still leads outside and is refused.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), prefs->defaultFolder() + "/linked"));
    writeCatalogue(R"({"path": "linked/x.db"})");
    EXPECT_TRUE(list().isEmpty());
}

// A media folder that a Delete marked and whose corpus file is gone (the
// Delete could not finish) is a row of that corpus, at any depth and merged
// with its catalogue entry; one beside its corpus (".db" in any case), one
// of a corpus being written, a link, a folder inside a media folder and a
// folder that no Delete marked (a user's own, another program's import in
// progress) are not.
TEST_F(LibraryEntryTest, AMediaFolderLeftWithoutItsCorpusIsListedAsARowOfThatCorpus)
{
    const QString user = prefs->userFolder();
    writeTestFile(user + "/gone_iav/images/a.png", "a");
    writeTestFile(user + "/gone_iav/inner_iav/b.png", "b");
    writeTestFile(user + "/sub/deep_iav/audio/c.wav", "c");
    writeTestFile(user + "/kept.DB", "x");
    writeTestFile(user + "/kept_iav/images/d.png", "d");
    writeTestFile(user + "/built_iav/images/e.png", "e");
    // A build writing built.db makes built_iav the media folder of a corpus being written, so it
    // gives no row although it is marked.
    writeTestFile(user + "/.built.db.building-1a2b3c4d", "a build writing it");
    QDir().mkpath(dir.filePath("elsewhere"));
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), user + "/linked_iav"));
    writeTestFile(prefs->defaultFolder() + "/Cat/remote_iav/images/f.png", "f");
    writeTestFile(user + "/photos_iav/holiday.jpg", "the user's own");
    // m_iav was never marked, so it stays out like photos_iav.
    writeTestFile(user + "/m_iav/images/1.png", "an import writing it");
    // The mark for gone_iav/inner.db falls on a folder inside gone_iav, which must not yield a row
    // of its own.
    for (const QString &corpus :
         {user + "/gone.db", user + "/gone_iav/inner.db", user + "/sub/deep.db", user + "/kept.db",
          user + "/built.db", prefs->defaultFolder() + "/Cat/remote.db"})
        ASSERT_TRUE(markMediaFolderForRemoval(corpus)) << corpus.toStdString();
    writeCatalogue(R"({"path": "Cat/remote.db", "size": 10})");

    QStringList listed;
    QStringList leftovers;
    for (const LibraryEntry &e : list()) {
        listed << e.local_tree_path;
        if (!e.leftover_media.isEmpty())
            leftovers << e.local_path + " <- " + e.leftover_media;
    }
    // kept_iav is marked but lies beside kept.DB (".db" matched in any case), so kept.DB is listed
    // once with no leftover.
    EXPECT_EQ(listed.join('\n').toStdString(),
              "default/Cat/remote.db\nuser/gone.db\nuser/kept.DB\nuser/sub/deep.db");
    EXPECT_EQ(leftovers.join('\n').toStdString(),
              QStringList({prefs->defaultFolder() + "/Cat/remote.db <- " + prefs->defaultFolder() +
                               "/Cat/remote_iav",
                           user + "/gone.db <- " + user + "/gone_iav",
                           user + "/sub/deep.db <- " + user + "/sub/deep_iav"})
                  .join('\n')
                  .toStdString());
    // Each list() call scans again, and the order from the earlier call is relied on here.
    const LibraryEntry remote = list().value(0);
    EXPECT_TRUE(remote.in_cloud && remote.in_local) << "merged with its catalogue entry";
    const LibraryEntry gone = list().value(1);
    EXPECT_TRUE(gone.in_local && gone.in_user && !gone.in_cloud);
    // The row's local_path names the vanished corpus file, not its media folder.
    EXPECT_FALSE(QFileInfo::exists(gone.local_path));
}

TEST_F(LibraryEntryTest, UnreadableCatalogueFailsTheListingButTheTreeListingKeepsTheDisk)
{
    writeTestFile(prefs->userFolder() + "/a.db", "x");
    // A schema version this code does not read, with no entries, makes the catalogue unreadable.
    writeTestFile(prefs->manifestPath(), "{\"schema_version\": 3}");
    EXPECT_FALSE(GetEntries(*prefs).get_entries());
    QString warning;
    // The tree listing turns the catalogue failure into a warning and still lists the user root
    // from disk.
    const auto entries = GetEntries(*prefs).get_entries_or_disk(&warning);
    EXPECT_FALSE(warning.isEmpty());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].local_tree_path, "user/a.db");
}

} // namespace
} // namespace lexmera
