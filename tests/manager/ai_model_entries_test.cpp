// The AI model listing: roots and their order, whisper files on disk with
// their own metadata, display groups, the merge of a downloaded file with its
// catalogue entry (also under a display group), catalogue addresses, unsafe
// catalogue paths and an unreadable catalogue.
#include "manager/ai_model_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Fixture for the model listing. Each test gets a fresh temporary folder, preferences made from
// that folder's path, their default and user folders created, and helpers that write model files
// and a catalogue.
class AIModelEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prefs = std::make_unique<PreBuiltAIModelPreferences>(dir.path());
        QDir().mkpath(prefs->defaultFolder());
        QDir().mkpath(prefs->userFolder());
    }

    // Writes `bytes` copies of 'm', creating parent folders first. The byte count becomes the
    // listed size: 1536 bytes shows as "1.5 KB" and 3 bytes as "3.0 B".
    void file(const QString &path, int bytes = 10)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(bytes, 'm'));
    }

    // Builds a manifest from the entries with the preferences' resource config and writes its JSON
    // to the manifest path, replacing any earlier catalogue. A build failure stops the test and
    // prints the error text.
    void catalogue(const QVector<ManifestEntry> &entries)
    {
        const auto manifest = build_resource_manifest(prefs->resource_config(), entries, 1);
        ASSERT_TRUE(manifest) << manifest.error().text().toStdString();
        QFile out(prefs->manifestPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(manifest->toJson());
    }

    // Catalogue entries made here carry their metadata keys (DisplayGroup, NormalizedName, URL,
    // UseCase) into the manifest unchanged.
    static ManifestEntry model(const QString &path, int64_t size,
                               const QMap<QString, QString> &metadata = {})
    {
        return *build_manifest_entry(path, size, metadata);
    }

    // A failed listing is recorded as a non-fatal failure with its error text and returns an empty
    // vector, so the test goes on to fail on its own checks.
    QVector<LibraryEntry> list()
    {
        const auto entries = GetAIModelEntries(*prefs).get_entries();
        EXPECT_TRUE(entries) << entries.error().text().toStdString();
        return entries ? *entries : QVector<LibraryEntry>();
    }

    // Joins each entry's local_tree_path in listed order with " | ", so a single string comparison
    // checks both which rows appear and their order.
    static std::string treePaths(const QVector<LibraryEntry> &entries)
    {
        QStringList paths;
        for (const LibraryEntry &e : entries)
            paths << e.local_tree_path;
        return paths.join(" | ").toStdString();
    }

    // QTemporaryDir removes itself and its contents when the fixture is destroyed after each test.
    QTemporaryDir dir;
    std::unique_ptr<PreBuiltAIModelPreferences> prefs;
};

} // namespace

// The expected order puts the default folder's .gguf files first: top-level Alpha before zeta
// without regard to case, then sub/beta. The whisper .bin group follows, then User Models, then
// the catalogue's display groups Agents and Chat Models.
TEST_F(AIModelEntriesTest, RootsSortByOrderThenFolderThenDisplayNameWithoutCase)
{
    file(prefs->defaultFolder() + "/zeta.gguf");
    file(prefs->defaultFolder() + "/Alpha.gguf");
    file(prefs->defaultFolder() + "/sub/beta.gguf");
    file(prefs->defaultFolder() + "/ggml-small-en.bin");
    file(prefs->userFolder() + "/mine.bin"); // a user's .bin stays a user model
    file(prefs->userFolder() + "/mine.gguf");
    // notes.txt is neither .gguf nor .bin and is expected nowhere in the listing.
    file(prefs->defaultFolder() + "/notes.txt");
    // These entries have no files on disk, yet they are listed. The padded group "  Chat Models "
    // is expected trimmed to "Chat Models".
    catalogue({model("chat/Gamma.gguf", 2048, {{"DisplayGroup", "  Chat Models "}}),
               model("aaa.gguf", 5, {{"DisplayGroup", "Agents"}})});

    // Within "User Models" the whisper file sorts by its display name,
    // "Whisper mine".
    EXPECT_EQ(treePaths(list()), "Available Language Models (.gguf)/Alpha.gguf"
                                 " | Available Language Models (.gguf)/zeta.gguf"
                                 " | Available Language Models (.gguf)/sub/beta.gguf"
                                 " | Available Whisper Models (.bin)/ggml-small-en.bin"
                                 " | User Models/mine.gguf | User Models/mine.bin"
                                 " | Agents/aaa.gguf | Chat Models/chat/Gamma.gguf");
}

TEST_F(AIModelEntriesTest, WhisperFilesOnDiskCarryTheirOwnMetadata)
{
    file(prefs->defaultFolder() + "/ggml-small-en.bin", 1536);
    file(prefs->defaultFolder() + "/plain.gguf", 3);
    const QVector<LibraryEntry> entries = list();
    ASSERT_EQ(entries.size(), 2);

    // The .gguf row comes first because the language-model root sorts ahead of the whisper root.
    const LibraryEntry &gguf = entries[0];
    EXPECT_EQ(gguf.resource_params.value("DisplayName"), "plain.gguf");
    EXPECT_EQ(gguf.resource_params.value("Model"), "plain.gguf");
    EXPECT_EQ(gguf.resource_params.value("Size"), "3.0 B");
    EXPECT_EQ(gguf.remote_url, QString()); // empty text, not null
    EXPECT_FALSE(gguf.in_cloud);
    // With no catalogue, a disk-only file has in_cloud false and no indexed value.
    EXPECT_FALSE(gguf.indexed.has_value());

    const LibraryEntry &whisper = entries[1];
    EXPECT_EQ(whisper.local_tree_path, "Available Whisper Models (.bin)/ggml-small-en.bin");
    // The display name comes from the file name: "ggml-" and ".bin" are dropped, dashes become
    // spaces, and "Whisper " is put in front.
    EXPECT_EQ(whisper.resource_params.value("DisplayName"), "Whisper small en");
    EXPECT_EQ(whisper.resource_params.value("Arch"), "Whisper");
    EXPECT_EQ(whisper.resource_params.value("Publisher"), kWhisperPublisher);
    EXPECT_EQ(whisper.resource_params.value("Model"), "ggml-small-en.bin");
    EXPECT_EQ(whisper.resource_params.value("Size"), "1.5 KB");
    EXPECT_EQ(whisper.local_path, prefs->defaultFolder() + "/ggml-small-en.bin");
    EXPECT_TRUE(whisper.in_local);
}

TEST_F(AIModelEntriesTest, ADownloadedFileIsOneRowWithItsCatalogueEntryEvenInADisplayGroup)
{
    // tiny carries a display group and a NormalizedName, base carries its own URL padded with
    // spaces, and absent.gguf is never written to disk.
    catalogue(
        {model("llm/tiny.gguf", 4096,
               {{"DisplayGroup", "Small"}, {"NormalizedName", "Tiny 1B"}, {"UseCase", "chat"}}),
         model("ggml-base.bin", 100, {{"URL", " ftp://mirror.example/ggml-base.bin "}}),
         model("absent.gguf", 1)});
    // The disk copy is 7 bytes, but the row is expected to show the catalogue's 4096 as "4.0 KB".
    file(prefs->defaultFolder() + "/llm/tiny.gguf", 7);
    file(prefs->defaultFolder() + "/ggml-base.bin", 7);

    const QVector<LibraryEntry> entries = list();
    // Five inputs give three rows, because each downloaded file merges with its catalogue entry
    // instead of adding a second row.
    ASSERT_EQ(entries.size(), 3) << treePaths(entries);
    const LibraryEntry *tiny = nullptr;
    const LibraryEntry *base = nullptr;
    const LibraryEntry *absent = nullptr;
    // Rows are picked by local_path suffix because this test does not check their order.
    for (const LibraryEntry &e : entries) {
        if (e.local_path.endsWith("tiny.gguf"))
            tiny = &e;
        else if (e.local_path.endsWith("ggml-base.bin"))
            base = &e;
        else
            absent = &e;
    }
    ASSERT_TRUE(tiny && base && absent);
    // The display group "Small" is put in front of the catalogue path.
    EXPECT_EQ(tiny->local_tree_path, "Small/llm/tiny.gguf");
    EXPECT_TRUE(tiny->in_cloud && tiny->in_local);
    EXPECT_EQ(tiny->resource_params.value("DisplayName"), "Tiny 1B");
    EXPECT_EQ(tiny->resource_params.value("Size"), "4.0 KB"); // the catalogue's size
    EXPECT_EQ(tiny->resource_params.value("UseCase"), "chat");
    // With no URL in the catalogue, the address is a fixed base followed by the entry's path. The
    // same address is copied into the URL parameter.
    EXPECT_EQ(*tiny->remote_url,
              "https://quillbay.example/lexmera_resources/ai_models/v2/llm/tiny.gguf");
    EXPECT_EQ(tiny->resource_params.value("URL"), *tiny->remote_url);

    // The catalogue's own address wins, trimmed.
    EXPECT_EQ(*base->remote_url, "ftp://mirror.example/ggml-base.bin");
    EXPECT_TRUE(base->in_local);

    EXPECT_FALSE(absent->in_local);
    // A catalogue entry with no file still gets a local_path in the default folder, with in_local
    // false.
    EXPECT_EQ(absent->local_path, prefs->defaultFolder() + "/absent.gguf");
}

TEST_F(AIModelEntriesTest, UnsafeCataloguePathsAreLeftOutAndABrokenCatalogueFails)
{
    {
        QFile out(prefs->manifestPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The JSON is written raw instead of through catalogue(), so a ".." path can be given.
        // Only ok.gguf is expected to survive.
        out.write(R"({"schema_version": 2, "library": "ai_models", "entries": [
            {"path": "../escape.gguf"}, {"path": "ok.gguf", "size": 1}]})");
    }
    EXPECT_EQ(treePaths(list()), "Available Language Models (.gguf)/ok.gguf");

    {
        QFile out(prefs->manifestPath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("{ not json");
    }
    // A disk file is written so the fallback below has something to list once the catalogue is
    // unreadable.
    file(prefs->defaultFolder() + "/disk.gguf");
    // get_entries fails outright on unparseable JSON. get_entries_or_disk instead fills the
    // warning and returns the disk files alone.
    EXPECT_FALSE(GetAIModelEntries(*prefs).get_entries());
    QString warning;
    const auto entries = GetAIModelEntries(*prefs).get_entries_or_disk(&warning);
    EXPECT_FALSE(warning.isEmpty());
    EXPECT_EQ(treePaths(entries), "Available Language Models (.gguf)/disk.gguf");
}

TEST(AIModelNames, DisplayAndWhisperNames)
{
    // A DisplayName of only whitespace counts as absent. The fallback chain is NormalizedName,
    // then Model, then the path's file name.
    EXPECT_EQ(build_display_name({{"DisplayName", " "}, {"NormalizedName", "N"}}, "x/y.gguf"), "N");
    EXPECT_EQ(build_display_name({{"Model", "M"}}, "x/y.gguf"), "M");
    EXPECT_EQ(build_display_name({}, "x/y.gguf"), "y.gguf");
    EXPECT_EQ(build_whisper_display_name("ggml-large-v3-turbo.bin"), "Whisper large v3 turbo");
    EXPECT_EQ(build_whisper_display_name("tiny.bin"), "Whisper tiny");
    // ".BIN" in capitals still lands in the whisper group, so the extension is compared without
    // regard to case.
    EXPECT_EQ(build_library_tree_path("a/B.BIN", {}, false),
              "Available Whisper Models (.bin)/a/B.BIN");
    // The user flag puts the file under "User Models" even though a DisplayGroup is given.
    EXPECT_EQ(build_library_tree_path("a.bin", {{"DisplayGroup", "G"}}, true), "User Models/a.bin");
}
