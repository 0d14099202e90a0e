// The API key store: keys trimmed into Global.AI and the credential store, an
// unreachable store keeping keys for the run only with one warning per
// service, a key read from the store once when first needed, and the key a
// request resolves from the store, the environment and the per-user ".env"
// file.
#include "base/api_key_store.h"

#include "../test_files.h"
#include "base/dot_env.h"
#include "base/global.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Every variable the resolver may read a key from; SetUp and TearDown unset each one, so a key
// exported in the shell that runs the tests cannot reach a case. Claude has two of them,
// ANTHROPIC_API_KEY and CLAUDE_API_KEY, as the resolve test shows.
const char *const kKeyVariables[] = {"OPENAI_API_KEY", "GEMINI_API_KEY", "ANTHROPIC_API_KEY",
                                     "CLAUDE_API_KEY"};

class ApiKeyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Global is shared by the whole process, so each case starts from defaults; otherwise a
        // key stored in one case would still be in Global.AI in the next.
        Global::resetToDefaults();
        // A fresh in-memory store stands in for the credential store in every case, so no case
        // touches the system keyring; cases that need a store that refuses or counts install their
        // own after this.
        store = std::make_shared<InMemoryCredentialStore>();
        setCredentialStore(store);
        for (const char *name : kKeyVariables)
            qunsetenv(name);
        ASSERT_TRUE(dir.isValid());
        // The per-user ".env" path points into the temp folder. Its "per-user" folder is not made
        // here, so there is no ".env" to read until a case writes one.
        setDotEnvPath(dir.filePath("per-user/.env"));
    }
    void TearDown() override
    {
        // The handlers set by the cases capture local lists by reference, so the handler is
        // cleared before those lists go away.
        setApiKeyWarningHandler(nullptr);
        for (const char *name : kKeyVariables)
            qunsetenv(name);
        Global::resetToDefaults();
    }

    QTemporaryDir dir;
    // The same object is handed to the library, so a case can read its entries and switch its
    // availability while the code under test uses it.
    std::shared_ptr<InMemoryCredentialStore> store;
};

} // namespace

TEST_F(ApiKeyStoreTest, StoreTrimsSetsTheFieldAndAnEmptyKeyRemovesTheEntry)
{
    // Spaces on both sides and the newline are trimmed: "  cl-1 \n" becomes "cl-1", both in the
    // field and in the entry named "Claude".
    ASSERT_TRUE(store_api_key("Claude", "  cl-1 \n").ok());
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "cl-1");
    EXPECT_EQ(store->entries().value("Claude"), "cl-1");

    // Text of spaces only trims to empty, which clears the field and removes the entry instead of
    // storing an empty one.
    ASSERT_TRUE(store_api_key("Claude", "   ").ok());
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "");
    EXPECT_FALSE(store->entries().contains("Claude"));

    // Only the known service names are accepted; any other name fails.
    EXPECT_FALSE(store_api_key("Other Service", "x").ok());
}

TEST_F(ApiKeyStoreTest, LoadFillsEveryFieldAndMissingEntriesGiveEmptyText)
{
    // The stale value shows that load overwrites: OpenAI has no entry, so its field becomes empty
    // rather than keeping "stale".
    Global::AI().set("openai_api_key", QString("stale"));
    // Entries are named by the service ("Google Gemini"), while the Global.AI fields use names
    // such as "gemini_api_key".
    store->write("Google Gemini", "gm-2");
    ASSERT_TRUE(load_api_keys().ok());
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "");
    EXPECT_EQ(Global::AI().toString("gemini_api_key"), "gm-2");
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "");
}

TEST_F(ApiKeyStoreTest, WithoutAStoreKeysLiveForTheRunWithOneWarningPerService)
{
    QStringList heard;
    setApiKeyWarningHandler([&](const QString &message) { heard << message; });
    store->setAvailable(false);
    // The store fails, but the key is still put into Global.AI and resolves for the rest of the
    // run.
    const Status stored = store_api_key("OpenAI", "sk-secret-1");
    ASSERT_FALSE(stored.ok());
    const QString words = "OpenAI: API keys cannot be saved on this system: no credential store "
                          "is running; they are kept until the program closes.";
    EXPECT_EQ(stored.error().message, words);
    // The key itself appears nowhere in the error text, only the service and the cause.
    EXPECT_EQ(stored.error().text().indexOf("sk-secret"), -1);
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-secret-1");
    EXPECT_EQ(resolve_api_key("OpenAI"), "sk-secret-1");
    store_api_key("OpenAI", "sk-secret-12"); // typed on: no second warning
    EXPECT_EQ(heard, QStringList{words});

    // Reading is no cause to speak: a store that is not running holds no key.
    EXPECT_TRUE(load_api_keys().ok());
    // Loading from a store that is not running fails nothing and leaves the key typed in this run
    // in place.
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-secret-12");
    EXPECT_EQ(heard, QStringList{words});
    // The warning is counted per service, so Claude gets its own first warning.
    EXPECT_FALSE(store_api_key("Claude", "cl-1").ok());
    ASSERT_EQ(heard.size(), 2);
    EXPECT_TRUE(heard[1].startsWith("Claude: API keys")) << heard[1].toStdString();

    // Once the store takes the key again, a later refusal is told anew.
    store->setAvailable(true);
    // A successful store clears OpenAI's warned state, so the next refusal warns again and the
    // count goes from 2 to 3.
    ASSERT_TRUE(store_api_key("OpenAI", "sk-4").ok());
    store->setAvailable(false);
    store_api_key("OpenAI", "sk-45");
    EXPECT_EQ(heard.size(), 3);
}

// A running store that refuses access, as a locked keyring whose unlock the
// user declined does.
class DenyingStore : public InMemoryCredentialStore
{
public:
    // Every read fails with this text; the rest of the store behaves as the in-memory store.
    Result<QString> read(const QString &) override
    {
        // This text becomes the cause in the warning, between "on this system: " and "; they are
        // kept".
        return makeError(QStringLiteral("the credential store refused access"));
    }
};

TEST_F(ApiKeyStoreTest, AStoreThatRefusesAccessToAKeyIsNamedWhenTheKeyIsRead)
{
    QStringList heard;
    setApiKeyWarningHandler([&](const QString &message) { heard << message; });
    setCredentialStore(std::make_shared<DenyingStore>());
    const Status loaded = load_api_key("Google Gemini");
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(heard, QStringList{"Google Gemini: API keys cannot be saved on this system: the "
                                 "credential store refused access; they are kept until the "
                                 "program closes."});
    // The second load neither asks the store again nor warns again: a key is read once per run,
    // and a failed read counts as that read.
    EXPECT_TRUE(load_api_key("Google Gemini").ok()) << "asked once per run";
    EXPECT_EQ(heard.size(), 1);
}

// A store that counts what it is asked.
class CountingStore : public InMemoryCredentialStore
{
public:
    Result<QString> read(const QString &entry) override
    {
        // Counts every read, successful or not, before passing it on to the in-memory store.
        ++reads;
        return InMemoryCredentialStore::read(entry);
    }
    int reads = 0;
};

TEST_F(ApiKeyStoreTest, AKeyIsReadFromTheStoreOnceWhenFirstNeeded)
{
    auto counting = std::make_shared<CountingStore>();
    counting->write("Google Gemini", "gm-stored");
    counting->write("Claude", "cl-stored");
    setCredentialStore(counting);
    // Installing the store reads nothing; reads happen only when a key is first needed.
    EXPECT_EQ(counting->reads, 0);

    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-stored");
    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-stored");
    EXPECT_EQ(counting->reads, 1) << "one read per run";
    // The "Claude" entry exists, but nothing needed it, so its field stays empty.
    EXPECT_EQ(Global::AI().toString("claude_api_key"), "") << "a key nobody needed is not read";

    // A key given in this run is the run's key: the store is not asked.
    store_api_key("Claude", "cl-typed");
    // Gemini was read already and Claude was given in this run, so the load asks the store only
    // for OpenAI: reads go from 1 to 2.
    ASSERT_TRUE(load_api_keys().ok());
    EXPECT_EQ(counting->reads, 2); // OpenAI's only
    EXPECT_EQ(resolve_api_key("Claude"), "cl-typed");
}

TEST_F(ApiKeyStoreTest, ResolveTakesTheStoredKeyThenTheEnvironmentAfterDotEnv)
{
    // The file mixes an export prefix, double quotes, an unquoted value with a trailing comment
    // and single quotes.
    writeTestFile(dotEnvPath(), "# keys\n"
                                "export GEMINI_API_KEY=\"gm-from-file\"\n"
                                "OPENAI_API_KEY=sk-from-file # comment\n"
                                "CLAUDE_API_KEY='cl-from-file'\n");
    // OpenAI is set both here and in the file; the environment value wins.
    qputenv("OPENAI_API_KEY", "sk-from-env");
    qputenv("ANTHROPIC_API_KEY", "");

    EXPECT_EQ(resolve_api_key("OpenAI"), "sk-from-env"); // a set variable is not replaced
    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-from-file");
    // ANTHROPIC_API_KEY is set but empty: CLAUDE_API_KEY serves.
    EXPECT_EQ(resolve_api_key("Claude"), "cl-from-file");
    // Once ANTHROPIC_API_KEY is not empty, it is taken before CLAUDE_API_KEY.
    qputenv("ANTHROPIC_API_KEY", "an-from-env");
    EXPECT_EQ(resolve_api_key("Claude"), "an-from-env");

    store_api_key("Google Gemini", "gm-stored");
    // A stored key is taken before the value from the file.
    EXPECT_EQ(resolve_api_key("Google Gemini"), "gm-stored");
    EXPECT_EQ(resolve_api_key("Unknown"), "");
}

TEST_F(ApiKeyStoreTest, DotEnvInTheWorkingFolderIsNotRead)
{
    const QString previous = QDir::currentPath();
    writeTestFile(dir.filePath("work/.env"), "OPENAI_API_KEY=sk-working-folder\n");
    ASSERT_TRUE(QDir::setCurrent(dir.filePath("work")));
    const QString resolved = resolve_api_key("OpenAI");
    // The working folder is restored before the check, so a failing expectation cannot leave later
    // cases in the temp folder.
    QDir::setCurrent(previous);
    EXPECT_EQ(resolved, "");
}

TEST(DotEnv, ParsesAssignmentsAndSkipsTheRest)
{
    // Spaces around "=" and at the ends go, and so does "export"; double quotes decode "\n" into a
    // newline; single quotes keep "#" as text; an unquoted "#" starts a comment. Lines without
    // "=", names that begin with a digit and empty names are dropped, while "F=" gives an empty
    // value.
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
    // The pairs keep the order of the lines in the file.
    const QVector<QPair<QString, QString>> expected = {{"A", "1"},           {"B", "two words"},
                                                       {"C", "line\nbreak"}, {"D", "x # y"},
                                                       {"E", "v"},           {"F", ""}};
    EXPECT_EQ(entries, expected);
}
