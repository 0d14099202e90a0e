/*
 * Checks the resource catalogue code. It covers how a family's config forms its base, manifest and
 * entry addresses, and how a manifest file or JSON text becomes entries with normalised paths,
 * sizes, versions and metadata. It checks which malformed manifests are refused and with which
 * exact message. It also checks the relative-path filter that keeps catalogue entries inside the
 * library, the builders that make entries and manifests, size formatting, and the preferences that
 * turn a manifest on disk into catalogue rows. The helpers below give every parse the corpora
 * family by default and wrap an entry list in an otherwise valid schema-2 manifest.
 */
#include "manager/resource_library.h"

#include "../test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// LIBRARY defaults to the corpora family, so a manifest naming another family is refused unless
// the caller passes that family.
Result<ResourceManifest> parse(const QByteArray &json, const QString &library = "corpora")
{
    return parse_resource_manifest(json, library);
}

// Wraps ENTRY (zero or more comma-separated entry objects) in a schema-2 corpora manifest. EXTRA
// is spliced in just before the entries key, so it must end with a comma and a space, as in
// R"("manifest_version": 4, )".
QByteArray manifestWith(const QByteArray &entry, const QByteArray &extra = "")
{
    return R"({"schema_version": 2, "library": "corpora", "resource_version": "v2", )" + extra +
           R"("entries": [)" + entry + "]}";
}

} // namespace

TEST(ResourceLibrary, Addresses)
{
    // This base ends in a slash and the AI models base below does not; both give the same layout,
    // with lexmera_resources, the family folder and v2 appended.
    auto c = ResourceFamilyConfig::corpora("https://res.example/");
    EXPECT_EQ(c.resource_base_url(), "https://res.example/lexmera_resources/corpora/v2");
    EXPECT_EQ(c.manifest_url(),
              "https://res.example/lexmera_resources/corpora/v2/available_corpora.json");
    // A leading slash on the relative path is dropped, so both spellings map to one remote
    // address.
    EXPECT_EQ(c.build_remote_url("/00_Demos/x.db"), c.build_remote_url("00_Demos/x.db"));
    EXPECT_EQ(c.build_remote_url("00_Demos/x.db"),
              "https://res.example/lexmera_resources/corpora/v2/00_Demos/x.db");
    auto a = ResourceFamilyConfig::aiModels("https://res.example");
    EXPECT_EQ(a.manifest_url(),
              "https://res.example/lexmera_resources/ai_models/v2/available_ai_models.json");
    // The AI models family carries eight default metadata keys, which catalogue rows later fill
    // in.
    EXPECT_EQ(a.metadata_defaults.size(), 8);
}

TEST(ResourceLibrary, MissingFileGivesEmptyCatalogueAndMakesFolder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("corpora/default/available_corpora.json");
    // A missing manifest is not an error: loading gives version 0 and no entries, and creates the
    // folder that would hold the file.
    auto m = load_resource_manifest(path, "corpora");
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m->library, "corpora");
    EXPECT_EQ(m->manifest_version, 0);
    EXPECT_TRUE(m->entries.isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("corpora/default")).exists());
}

TEST(ResourceLibrary, GoodEntriesLoad)
{
    // The JSON is prefixed with three bytes before its opening brace, and the parser must still
    // accept it. Unknown keys such as extra and other are ignored. The first path's doubled slash
    // and dot segment collapse, giving 00_Demos/a.db.
    QByteArray json =
        "\xEF\xBB\xBF" + manifestWith(R"({"path": "00_Demos//./a.db", "size": 12.7, "extra": 1},
                                      {"path": "b.db", "size": "2048", "version": 3, "metadata": null},
                                      {"path": "c.db", "metadata": {"Genre": "news", "n": 5}})",
                                      R"("manifest_version": 4, "other": true, )");
    auto m = parse(json);
    ASSERT_TRUE(m.ok()) << m.error().text().toStdString();
    ASSERT_EQ(m->entries.size(), 3);
    EXPECT_EQ(m->manifest_version, 4);
    EXPECT_EQ(m->entries[0].path, "00_Demos/a.db");
    // A fractional size is truncated, so 12.7 becomes 12. An absent version defaults to 0.
    EXPECT_EQ(m->entries[0].size, 12);
    EXPECT_EQ(m->entries[0].version, 0);
    // A size written as the text "2048" is read as a number, and a null metadata gives an empty
    // map.
    EXPECT_EQ(m->entries[1].size, 2048);
    EXPECT_EQ(m->entries[1].version, 3);
    EXPECT_TRUE(m->entries[1].metadata.isEmpty());
    EXPECT_EQ(m->entries[2].metadata.value("Genre"), "news");
    // Non-text metadata values are stored as text, so the number 5 comes back as "5".
    EXPECT_EQ(m->entries[2].metadata.value("n"), "5");
    // Writing and reading again keeps the catalogue.
    auto again = parse(m->toJson());
    ASSERT_TRUE(again.ok());
    // Entries compare by value, so path, size, version and metadata must all survive the round
    // trip through toJson.
    EXPECT_EQ(again->entries, m->entries);
}

TEST(ResourceLibrary, InvalidManifestsAreRejectedWithTheirMessage)
{
    // Each case pairs a manifest and the family the caller expects with the exact message the
    // parser must give.
    struct Case
    {
        const char *name;
        QByteArray json;
        QString library;
        QString message;
    };
    // Versions must be JSON integers written without a fraction or an exponent. So 1.0, 2e0 and
    // 1e30 are refused although they hold whole values, and so are strings, bools and null. Sizes,
    // unlike versions, may be fractional or text, but must fit in 64 bits.
    const Case cases[] = {
        {"not an object", "[1]", "corpora", "Resource manifest must be a JSON object."},
        {"schema 1", R"({"schema_version": 1, "library": "corpora", "entries": []})", "corpora",
         "Unsupported resource manifest schema version: 1"},
        {"wrong family", R"({"schema_version": 2, "library": "ai_models", "entries": []})",
         "corpora", "Resource manifest library mismatch: expected corpora, got ai_models"},
        {"entries not a list", R"({"schema_version": 2, "library": "corpora", "entries": {}})",
         "corpora", "Resource manifest entries must be a list."},
        {"entry not object", manifestWith("3"), "corpora",
         "Each resource manifest entry must be an object."},
        {"no path", manifestWith(R"({"size": 1})"), "corpora",
         "Each resource manifest entry must include a path."},
        {"metadata list", manifestWith(R"({"path": "a", "metadata": [1]})"), "corpora",
         "Resource manifest metadata must be an object."},
        {"version true", manifestWith(R"({"path": "a", "version": true})"), "corpora",
         "Resource version must be an integer."},
        {"version null", manifestWith(R"({"path": "a", "version": null})"), "corpora",
         "Resource version must be an integer."},
        {"version text", manifestWith(R"({"path": "a", "version": "1"})"), "corpora",
         "Resource version must be an integer."},
        {"version fraction", manifestWith(R"({"path": "a", "version": 1.5})"), "corpora",
         "Resource version must be an integer."},
        {"version beyond 64 bits", manifestWith(R"({"path": "a", "version": 1e30})"), "corpora",
         "Resource version must be an integer."},
        {"version written with a fraction", manifestWith(R"({"path": "a", "version": 1.0})"),
         "corpora", "Resource version must be an integer."},
        {"version with an exponent", manifestWith(R"({"path": "a", "version": 2e0})"), "corpora",
         "Resource version must be an integer."},
        {"second entry's version 3.0",
         manifestWith(R"({"path": "a", "version": 3}, {"path": "b", "version": 3.0})"), "corpora",
         "Resource version must be an integer."},
        {"manifest version 1.0", manifestWith("", R"("manifest_version": 1.0, )"), "corpora",
         "Resource manifest version must be an integer."},
        {"version negative", manifestWith(R"({"path": "a", "version": -1})"), "corpora",
         "Resource version cannot be negative."},
        {"size beyond 64 bits", manifestWith(R"({"path": "a", "size": 1e30})"), "corpora",
         "Resource size must be a whole number."},
        {"size text beyond 64 bits",
         manifestWith(R"({"path": "a", "size": "99999999999999999999999"})"), "corpora",
         "Resource size must be a whole number."},
        {"manifest version bool", manifestWith("", R"("manifest_version": false, )"), "corpora",
         "Resource manifest version must be an integer."},
        {"manifest version negative", manifestWith("", R"("manifest_version": -2, )"), "corpora",
         "Resource manifest version cannot be negative."},
        {"bad entry reported before bad manifest version",
         manifestWith(R"({"path": "a", "version": -1})", R"("manifest_version": -2, )"), "corpora",
         "Resource version cannot be negative."},
    };
    // Each case must fail with exactly its message. In the last case both the entry and
    // manifest_version are invalid, yet only the entry's error appears, so entries are validated
    // first.
    for (const Case &c : cases) {
        auto m = parse(c.json, c.library);
        ASSERT_FALSE(m.ok()) << c.name;
        EXPECT_EQ(m.error().message, c.message) << c.name;
    }
    // Text that is not JSON at all fails too; its message is not checked here.
    EXPECT_FALSE(parse("{not json").ok());
}

TEST(ResourceLibrary, OnlyPathsInsideTheLibraryAreSafe)
{
    // The filter refuses absolute paths, drive letters with or without a slash,
    // backslash-separated parent steps, any .. that climbs out of the root, the empty path, and a
    // path that reduces to nothing.
    const struct
    {
        const char *path;
        bool safe;
    } cases[] = {
        {"00_Demos/a.db", true}, {"a.db", true},          {"/etc/passwd", false},
        {"../a.db", false},      {"x/../../a.db", false}, {"C:/Windows/a.db", false},
        {"c:a.db", false},       {"a\\..\\b.db", false},  {"", false},
        {"./.", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(safeRelativeResourcePath(c.path).has_value(), c.safe) << c.path;
    // The loader keeps such an entry; readers refuse it through the check.
    auto m = parse(manifestWith(R"({"path": "../../outside.db"})"));
    ASSERT_TRUE(m.ok());
    // Parsing succeeds with the path as written, and only safeRelativeResourcePath rejects it, so
    // each reader must apply the filter itself.
    EXPECT_FALSE(safeRelativeResourcePath(m->entries[0].path).has_value());
}

TEST(ResourceLibrary, BuildManifest)
{
    // Backslashes in an entry path become slashes, so a\b.db is stored as a/b.db.
    auto e = build_manifest_entry("a\\b.db", 10, {{"k", "v"}}, 2);
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->path, "a/b.db");
    // The builder applies the parser's version rules with the same messages: a bool, a whole
    // double such as 1.0, and a negative value are each refused.
    EXPECT_FALSE(build_manifest_entry("a", 1, {}, true).ok());
    EXPECT_EQ(build_manifest_entry("a", 1, {}, 1.0).error().message,
              "Resource version must be an integer.");
    EXPECT_EQ(build_manifest_entry("a", 1, {}, -1).error().message,
              "Resource version cannot be negative.");
    auto m = build_resource_manifest(ResourceFamilyConfig::corpora("h"), {*e}, 5);
    ASSERT_TRUE(m.ok());
    const QByteArray json = m->toJson();
    // toJson writes keys in a fixed order: schema_version before library, and manifest_version
    // before entries.
    EXPECT_LT(json.indexOf("schema_version"), json.indexOf("library"));
    EXPECT_LT(json.indexOf("manifest_version"), json.indexOf("entries"));
    // A double manifest version is refused even when whole, such as 2.0, just as 1.5 is.
    EXPECT_EQ(build_resource_manifest(ResourceFamilyConfig::corpora("h"), {}, 2.0).error().message,
              "Resource manifest version must be an integer.");
    EXPECT_EQ(build_resource_manifest(ResourceFamilyConfig::corpora("h"), {}, 1.5).error().message,
              "Resource manifest version must be an integer.");
}

TEST(ResourceLibrary, FormatSize)
{
    const struct
    {
        double bytes;
        const char *text;
    } cases[] = {
        {0, "0.0 B"},        {1023, "1023.0 B"},       {1024, "1.0 KB"},
        {1280, "1.2 KB"},    {1536, "1.5 KB"},         {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"}, {5368709120.0, "5.0 GB"}, {2048.0 * 1099511627776.0, "2048.0 TB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(format_size(c.bytes), QString(c.text)) << c.bytes;
}

#include "manager/library_preferences.h"

TEST(LibraryPreferences, FoldersAndCatalogueRowsStayInsideTheLibrary)
{
    QTemporaryDir dir;
    // The base is given with a trailing slash, and the expected manifest and user folder paths
    // show that no doubled slash results.
    PreBuiltCorpusBuilderPreferences prefs(dir.path() + "/");
    EXPECT_EQ(prefs.manifestPath(), dir.path() + "/corpora/default/available_corpora.json");
    EXPECT_EQ(prefs.userFolder(), dir.path() + "/corpora/user");

    // Of the four entries, only 00_Demos/a.db passes the path filter. The parent-climbing,
    // absolute and drive-letter entries give no row.
    writeTestFile(prefs.manifestPath(), manifestWith(R"({"path": "00_Demos/a.db", "size": 2048},
                            {"path": "../../evil.db"}, {"path": "/abs.db"},
                            {"path": "C:/x.db"})"));
    auto rows = listCatalogueRows(prefs);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->size(), 1);
    // A row's local path is the entry path under the default folder. Its size text comes from
    // format_size (2048 bytes gives 2.0 KB), and its remote address is built from the corpora
    // family config.
    EXPECT_EQ(rows->at(0).localPath, prefs.defaultFolder() + "/00_Demos/a.db");
    EXPECT_EQ(rows->at(0).sizeText, "2.0 KB");
    EXPECT_TRUE(rows->at(0).remoteUrl.endsWith("/lexmera_resources/corpora/v2/00_Demos/a.db"));

    // This base has no trailing slash, unlike the corpora preferences above.
    PreBuiltAIModelPreferences ai(dir.path());
    // For AI models, a URL metadata value replaces the built remote address, with surrounding
    // spaces trimmed. The family's default metadata keys are added to the row, DisplayGroup among
    // them.
    writeTestFile(ai.manifestPath(), R"({"schema_version": 2, "library": "ai_models", "entries": [
               {"path": "m.gguf", "metadata": {"URL": " https://models.example/m.gguf "}}]})");
    auto aiRows = listCatalogueRows(ai);
    ASSERT_TRUE(aiRows.ok());
    ASSERT_EQ(aiRows->size(), 1);
    EXPECT_EQ(aiRows->at(0).remoteUrl, "https://models.example/m.gguf");
    EXPECT_TRUE(aiRows->at(0).metadata.contains("DisplayGroup"));
}
