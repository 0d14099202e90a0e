// The API key store: keys trimmed into Global.AI and the credential store, an
// unreachable store keeping keys for the run only, and the key a request
// resolves from the store, the environment and the per-user ".env" file.
#include "base/api_key_store.h"

#include "../test_files.h"
#include "base/dot_env.h"
#include "base/global.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

const char *const kKeyVariables[] = {"OPENAI_API_KEY", "GEMINI_API_KEY", "ANTHROPIC_API_KEY",
                                     "CLAUDE_API_KEY"};

class ApiKeyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        store = std::make_shared<InMemoryCredentialStore>();
        setCredentialStore(store);
        for (const char *name : kKeyVariables)
            qunsetenv(name);
        ASSERT_TRUE(dir.isValid());
        setDotEnvPath(dir.filePath("per-user/.env"));
    }
    void TearDown() override
    {
        for (const char *name : kKeyVariables)
            qunsetenv(name);
        Global::resetToDefaults();
    }

    QTemporaryDir dir;
    std::shared_ptr<InMemoryCredentialStore> store;
};

} // namespace

TEST_F(ApiKeyStoreTest, StoreTrimsSetsTheFieldAndAnEmptyKeyRemovesTheEntry)
{
    ASSERT_TRUE(store_api_key("Claude", "  cl-1 \n").ok());
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "cl-1");
    EXPECT_EQ(store->entries().value("Claude"), "cl-1");

    ASSERT_TRUE(store_api_key("Claude", "   ").ok());
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "");
    EXPECT_FALSE(store->entries().contains("Claude"));

    EXPECT_FALSE(store_api_key("Other Service", "x").ok());
}

TEST_F(ApiKeyStoreTest, LoadFillsEveryFieldAndMissingEntriesGiveEmptyText)
{
    Global::AI().set("openai_api_key", QString("stale"));
    store->write("Google Gemini", "gm-2");
    ASSERT_TRUE(load_api_keys().ok());
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "");
    EXPECT_EQ(Global::AI().toString("gemini_api_key"), "gm-2");
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "");
}

TEST_F(ApiKeyStoreTest, WithoutAStoreKeysLiveForTheRunAndNoMessageHoldsThem)
{
    store->setAvailable(false);
    const Status stored = store_api_key("OpenAI", "sk-secret-1");
    ASSERT_FALSE(stored.ok());
    EXPECT_EQ(stored.error().text().indexOf("sk-secret"), -1);
    EXPECT_NE(stored.error().text().indexOf("session only"), -1);
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-secret-1");
    EXPECT_EQ(resolve_api_key("OpenAI"), "sk-secret-1");

    const Status loaded = load_api_keys();
    EXPECT_FALSE(loaded.ok());
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-secret-1");
}

TEST_F(ApiKeyStoreTest, ResolveTakesTheStoredKeyThenTheEnvironmentAfterDotEnv)
{
    writeTestFile(dotEnvPath(), "# keys\n"
                                "export GEMINI_API_KEY=\"gm-from-file\"\n"
                                "OPENAI_API_KEY=sk-from-file # comment\n"
                                "CLAUDE_API_KEY='cl-from-file'\n");
    qputenv("OPENAI_API_KEY", "sk-from-env");
    qputenv("ANTHROPIC_API_KEY", "");

    EXPECT_EQ(resolve_api_key("OpenAI"), "sk-from-env"); // a set variable is not replaced
    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-from-file");
    // ANTHROPIC_API_KEY is set but empty: CLAUDE_API_KEY serves.
    EXPECT_EQ(resolve_api_key("Claude"), "cl-from-file");
    qputenv("ANTHROPIC_API_KEY", "an-from-env");
    EXPECT_EQ(resolve_api_key("Claude"), "an-from-env");

    store_api_key("Google Gemini", "gm-stored");
    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-stored");
    EXPECT_EQ(resolve_api_key("Unknown"), "");
}

TEST_F(ApiKeyStoreTest, DotEnvInTheWorkingFolderIsNotRead)
{
    const QString previous = QDir::currentPath();
    writeTestFile(dir.filePath("work/.env"), "OPENAI_API_KEY=sk-working-folder\n");
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("work")));
    const QString resolved = resolve_api_key("OpenAI");
    QDir::setCurrent(previous);
    EXPECT_EQ(resolved, "");
}

TEST(DotEnv, ParsesAssignmentsAndSkipsTheRest)
{
    const auto entries = parseDotEnv("A=1\n"
                                     "  # comment\n"
                                     "\n"
                                     "export B = two words \n"
                                     "C=\"line\\nbreak\"\n"
                                     "D='x # y'\n"
                                     "E=v # trailing\n"
                                     "not an assignment\n"
                                     "1BAD=x\n"
                                     "=novalue\n"
                                     "F=\n");
    const QVector<QPair<QString, QString>> expected = {{"A", "1"},           {"B", "two words"},
                                                       {"C", "line\nbreak"}, {"D", "x # y"},
                                                       {"E", "v"},           {"F", ""}};
    EXPECT_EQ(entries, expected);
}
