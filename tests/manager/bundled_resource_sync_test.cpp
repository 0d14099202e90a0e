// The start-up copy of demo corpora, catalogues and model-list caches: first
// and later starts, new releases, deleted and newer-recorded demos, a demo
// that another running program holds, unsafe catalogue paths, broken state
// files and caches that are only ever seeded.
#include "manager/bundled_resource_sync.h"

#include "../test_files.h"
#include "killed_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Builds schema-2 catalogue text. entries is spliced in as already-formed JSON objects, and the
// resource version defaults to "v2", the value the installed-catalogue test compares against.
QByteArray catalogue(const QString &library, int manifestVersion, const QString &entries,
                     const QString &resourceVersion = "v2")
{
    return QStringLiteral("{\"schema_version\": 2, \"library\": \"%1\", \"resource_version\": "
                          "\"%2\", \"manifest_version\": %3, \"entries\": [%4]}")
        .arg(library, resourceVersion)
        .arg(manifestVersion)
        .arg(entries)
        .toUtf8();
}

// Every entry claims size 3. version is the demo version compared with the installed-versions
// record in the state file.
QString entry(const QString &path, int version)
{
    return QStringLiteral("{\"path\": \"%1\", \"size\": 3, \"version\": %2}")
        .arg(path)
        .arg(version);
}

// Returns an empty array for a missing file, so a missing file and an empty one compare the same.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// source stands for the bundled resources and target for the user's data. The state file sits one
// level above target, in data/corpora.
class DemoCorpusSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("resources/corpora/default");
        target = dir.filePath("data/corpora/default");
        statePath = dir.filePath("data/corpora/bundled_corpora_state.json");
        writeTestFile(source + "/00_Demos/a.db", "AAA");
        writeTestFile(source + "/00_Demos/b.db", "BBB");
        // The seed lists both demos at version 1 under manifest version 1.
        writeSeed(1, entry("00_Demos/a.db", 1) + "," + entry("00_Demos/b.db", 1));
    }

    // Overwrites the seed catalogue. Tests call this to simulate a new release.
    void writeSeed(int manifestVersion, const QString &entries, const QString &rv = "v2")
    {
        writeTestFile(source + "/available_corpora.json",
                      catalogue("corpora", manifestVersion, entries, rv));
    }

    CorpusResourceSyncResult sync() { return sync_bundled_demo_corpora(source, target); }

    QTemporaryDir dir;
    QString source, target, statePath;
};

TEST_F(DemoCorpusSyncTest, FirstStartCopiesEverythingAndSecondStartNothing)
{
    // The first start copies both demos and installs the catalogue.
    const auto first = sync();
    EXPECT_EQ(first.copied_paths, QStringList({"00_Demos/a.db", "00_Demos/b.db"}));
    EXPECT_TRUE(first.manifest_replaced);
    EXPECT_TRUE(first.warning.isEmpty()) << first.warning.toStdString();
    EXPECT_EQ(readAll(target + "/00_Demos/a.db"), "AAA");
    // The exact text shows sorted keys, two-space indentation and a trailing newline.
    EXPECT_EQ(readAll(statePath), "{\n  \"installed_versions\": {\n    \"00_Demos/a.db\": 1,\n    "
                                  "\"00_Demos/b.db\": 1\n  },\n  \"schema_version\": 1\n}\n");
    EXPECT_TRUE(
        QDir(target + "/00_Demos").entryList(QDir::Hidden | QDir::Files).filter(".tmp").isEmpty())
        << "no temporary file stays behind";

    // The state file's modification time is kept so the test can later prove that an unchanged
    // start does not rewrite it.
    const QDateTime stateTime = QFileInfo(statePath).lastModified();
    // The user edits a copy. With unchanged versions, the second start must leave that edit in
    // place.
    writeTestFile(target + "/00_Demos/a.db", "user's copy");
    const auto second = sync();
    EXPECT_TRUE(second.copied_paths.isEmpty());
    EXPECT_EQ(second.unchanged_paths, QStringList({"00_Demos/a.db", "00_Demos/b.db"}));
    EXPECT_FALSE(second.manifest_replaced);
    EXPECT_EQ(readAll(target + "/00_Demos/a.db"), "user's copy");
    EXPECT_EQ(QFileInfo(statePath).lastModified(), stateTime) << "state not rewritten";
}

TEST_F(DemoCorpusSyncTest, NewReleaseCopiesCatalogueAndOnlyTheNewerCorpus)
{
    sync();
    writeTestFile(source + "/00_Demos/b.db", "B2");
    // Only b's version rises, to 2, together with the manifest version, so only b is copied and
    // the state file records 2 for it.
    writeSeed(2, entry("00_Demos/a.db", 1) + "," + entry("00_Demos/b.db", 2));
    const auto result = sync();
    EXPECT_TRUE(result.manifest_replaced);
    EXPECT_EQ(result.copied_paths, QStringList({"00_Demos/b.db"}));
    EXPECT_EQ(result.unchanged_paths, QStringList({"00_Demos/a.db"}));
    EXPECT_EQ(readAll(target + "/00_Demos/b.db"), "B2");
    EXPECT_TRUE(readAll(statePath).contains("\"00_Demos/b.db\": 2"));
}

// A newer demo corpus is not copied over the installed one while another
// running program holds that as its target corpus; a later start copies it.
TEST_F(DemoCorpusSyncTest, ADemoCorpusThatAnotherProgramHoldsIsCopiedOnlyOnceLetGo)
{
    sync();
    const QString installed = target + "/00_Demos/b.db";
    writeTestFile(source + "/00_Demos/b.db", "B2");
    writeSeed(2, entry("00_Demos/a.db", 1) + "," + entry("00_Demos/b.db", 2));
    {
        // A child process is started with the "role" argument and the installed path. The test
        // waits until it is ready before syncing.
        ReplacementChild other({"role", installed});
        ASSERT_TRUE(other.startUntilReady());
        const auto refused = sync();
        EXPECT_EQ(refused.failed_paths, QStringList({"00_Demos/b.db"}));
        EXPECT_EQ(refused.warning.toStdString(),
                  "Bundled corpus \"00_Demos/b.db\" was not copied: The corpus \"b.db\" is the "
                  "target or reference corpus of another running Lexmera and cannot be replaced. "
                  "Choose another corpus for that role in that program first.");
        // The refused copy leaves the installed file untouched.
        EXPECT_EQ(readAll(installed), "BBB");
        // Closing the child's input and waiting for it lets go of the corpus, so the next start
        // copies b.
        ASSERT_TRUE(other.closeInputAndWait());
    }
    EXPECT_EQ(sync().copied_paths, QStringList({"00_Demos/b.db"}));
    EXPECT_EQ(readAll(installed), "B2");
}

TEST_F(DemoCorpusSyncTest, DeletedDemoComesBackUnlessTheRecordIsNewer)
{
    sync();
    QFile::remove(target + "/00_Demos/a.db");
    // A deleted demo whose record matches the bundled version 1 is copied back.
    EXPECT_EQ(sync().copied_paths, QStringList({"00_Demos/a.db"}));

    // The record now claims version 5 for a, above the bundled version 1. The missing file is then
    // reported as failed and not restored.
    writeTestFile(statePath, R"({"installed_versions": {"00_Demos/a.db": 5, "00_Demos/b.db": 1},
                                 "schema_version": 1})");
    QFile::remove(target + "/00_Demos/a.db");
    const auto result = sync();
    EXPECT_TRUE(result.copied_paths.isEmpty());
    EXPECT_EQ(result.failed_paths, QStringList({"00_Demos/a.db"}));
    EXPECT_EQ(result.warning.toStdString(),
              "Bundled corpus \"00_Demos/a.db\" is missing, but the available version is older "
              "than the installed version record.");
    EXPECT_FALSE(QFileInfo::exists(target + "/00_Demos/a.db"));
}

TEST_F(DemoCorpusSyncTest, InstalledCatalogueOfAnotherResourceVersionIsReplaced)
{
    // The installed catalogue has manifest version 99 but resource version "v1". It is replaced
    // despite the higher manifest number.
    writeTestFile(target + "/available_corpora.json", catalogue("corpora", 99, "", "v1"));
    EXPECT_TRUE(sync().manifest_replaced);
    EXPECT_TRUE(readAll(target + "/available_corpora.json").contains("\"v2\""));
    // Same resource version and a higher manifest version: kept.
    writeTestFile(target + "/available_corpora.json", catalogue("corpora", 99, ""));
    EXPECT_FALSE(sync().manifest_replaced);
}

TEST_F(DemoCorpusSyncTest, UnsafeAndForeignEntriesAreSkipped)
{
    writeTestFile(dir.filePath("resources/corpora/secret.db"), "S");
    writeTestFile(source + "/00_Demos/notes.txt", "N");
    writeTestFile(source + "/Other/c.db", "C");
    // The entries cover four situations: "../../" climbs above source, notes.txt is not a .db,
    // Other/c.db lies outside 00_Demos, and only a.db is a normal demo.
    writeSeed(1, entry("00_Demos/../../secret.db", 1) + "," + entry("00_Demos/notes.txt", 1) + "," +
                     entry("Other/c.db", 1) + "," + entry("00_Demos/a.db", 1));
    const auto result = sync();
    EXPECT_EQ(result.copied_paths, QStringList({"00_Demos/a.db"}));
    EXPECT_TRUE(
        result.warning.contains("Unsafe bundled corpus path ignored: 00_Demos/../../secret.db"))
        << result.warning.toStdString();
    EXPECT_TRUE(result.warning.contains("Non-database bundled corpus ignored: 00_Demos/notes.txt"));
    // The Other/ entry is skipped without any warning.
    EXPECT_FALSE(result.warning.contains("Other"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("data/secret.db")));
    EXPECT_FALSE(QFileInfo::exists(target + "/Other/c.db"));
}

TEST_F(DemoCorpusSyncTest, RefusedStateFilesAreResetWithTheirReason)
{
    struct Case
    {
        const char *state;
        const char *reason;
    };
    const Case cases[] = {
        {R"({"installed_versions": {}, "schema_version": 2})", "unsupported state schema version"},
        {R"([1, 2])", "state must be a JSON object"},
        {R"({"installed_versions": [], "schema_version": 1})",
         "installed_versions must be a JSON object"},
        {R"({"installed_versions": {"00_Demos/a.db": true}, "schema_version": 1})",
         "installed corpus versions must be non-negative integers"},
        {R"({"installed_versions": {"00_Demos/a.db": -1}, "schema_version": 1})",
         "installed corpus versions must be non-negative integers"},
        {R"({"installed_versions": {"": 1}, "schema_version": 1})",
         "installed corpus paths must be non-empty strings"},
    };
    for (const Case &c : cases) {
        // Removing data each round clears both target and state, so every case starts from the
        // broken state file alone.
        QDir(dir.filePath("data")).removeRecursively();
        writeTestFile(statePath, c.state);
        writeTestFile(target + "/00_Demos/a.db", "old");
        writeTestFile(target + "/00_Demos/b.db", "old");
        const auto result = sync();
        EXPECT_TRUE(result.warning.startsWith(
            QStringLiteral("Bundled corpus installation state was reset: ") + c.reason))
            << c.state << " -> " << result.warning.toStdString();
        // Every demo counts as never installed: both are copied again.
        EXPECT_EQ(result.copied_paths, QStringList({"00_Demos/a.db", "00_Demos/b.db"})) << c.state;
        // After a reset, the state file is rewritten at schema version 1.
        EXPECT_TRUE(readAll(statePath).contains("\"schema_version\": 1")) << c.state;
    }
}

TEST_F(DemoCorpusSyncTest, MissingOrBrokenSeedCatalogueOnlyWarns)
{
    QFile::remove(source + "/available_corpora.json");
    EXPECT_EQ(sync().warning.toStdString(), "Bundled corpus resources were not synchronized: The "
                                            "bundled corpus manifest is missing.");
    writeTestFile(source + "/available_corpora.json", "{not json");
    const auto broken = sync();
    EXPECT_TRUE(broken.warning.startsWith("Bundled corpus resources were not synchronized: "));
    EXPECT_TRUE(broken.copied_paths.isEmpty());
    // A broken seed creates nothing under target.
    EXPECT_FALSE(QFileInfo::exists(target + "/00_Demos"));
}

TEST_F(DemoCorpusSyncTest, SameFolderCopiesNothing)
{
    // "source/../default" names the same folder as source, so nothing is copied and no warning is
    // given.
    const auto result = sync_bundled_demo_corpora(source, source + "/../default");
    EXPECT_TRUE(result.copied_paths.isEmpty());
    EXPECT_TRUE(result.warning.isEmpty());
}

TEST(AiResourceSyncTest, SeedsCataloguesAndCachesButNeverRefreshesACache)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("resources/ai_models");
    const QString target = dir.filePath("data/ai_models");
    writeTestFile(source + "/default/available_ai_models.json", catalogue("ai_models", 1, ""));
    // Only two of the three caches are seeded. The missing claude cache becomes a failed path and
    // the only warning.
    writeTestFile(source + "/openai_models_latest.json", "seed-openai");
    writeTestFile(source + "/gemini_models_latest.json", "seed-gemini");

    const auto first = sync_bundled_ai_resources(source, target);
    EXPECT_TRUE(first.manifest_replaced);
    EXPECT_EQ(first.seeded_cache_paths,
              QStringList({"openai_models_latest.json", "gemini_models_latest.json"}));
    EXPECT_EQ(first.failed_paths, QStringList({"claude_models_latest.json"}));
    EXPECT_EQ(first.warning.toStdString(),
              "Bundled AI model cache \"claude_models_latest.json\" is missing.");
    // The user model folder is created even though the seed holds nothing for it.
    EXPECT_TRUE(QFileInfo(target + "/user").isDir());

    // A cache changed after seeding must survive later starts, because caches are only ever
    // seeded.
    writeTestFile(target + "/openai_models_latest.json", "refreshed by the AI page");
    const auto second = sync_bundled_ai_resources(source, target);
    EXPECT_FALSE(second.manifest_replaced);
    EXPECT_TRUE(second.seeded_cache_paths.isEmpty());
    EXPECT_EQ(readAll(target + "/openai_models_latest.json"), "refreshed by the AI page");

    // Without its manifest, the AI sync only warns.
    QFile::remove(source + "/default/available_ai_models.json");
    EXPECT_EQ(sync_bundled_ai_resources(source, target).warning.toStdString(),
              "Bundled AI model manifest was not synchronized: file is missing.");
}

TEST(AiResourceSyncTest, TheResourceTreeSeedsAreValid)
{
    QTemporaryDir dir;
    // Uses the real resource tree under LEXMERA_SOURCE_DIR. All three caches are expected to seed
    // with no warning.
    const auto result = sync_bundled_ai_resources(
        QStringLiteral(LEXMERA_SOURCE_DIR "/to_include/ai_models"), dir.filePath("ai_models"));
    EXPECT_TRUE(result.warning.isEmpty()) << result.warning.toStdString();
    EXPECT_EQ(result.seeded_cache_paths.size(), 3);
    const QJsonObject cache =
        QJsonDocument::fromJson(readAll(dir.filePath("ai_models/claude_models_latest.json")))
            .object();
    // The seeded claude cache is expected to name its service and hold an all_models array.
    EXPECT_EQ(cache.value("service").toString(), "claude");
    EXPECT_TRUE(cache.value("all_models").isArray());
}

} // namespace
} // namespace lexmera
