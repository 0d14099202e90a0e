// The AI settings page: the model-list caches in their read and written
// forms, the recommended selection, live saving with keys in the credential
// store, Reset, the service warnings, model lists refreshed from a local fake
// service, and the llamafile server stopped by a save that leaves it.
#include "prefs/ai_settings.h"

#include "../fake_http_server.h"
#include "../manager/ui/user_answers.h"
#include "../test_files.h"
#include "ai/chat_ai_engine.h"
#include "base/api_key_store.h"
#include "base/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using testing::FakeHttpServer;

// Returns the combo box's item texts in display order, so one assertion can compare a whole list,
// order included.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A file that cannot be opened reads as an empty byte array, so a cache that was never written
// compares as empty instead of failing here.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Five model names used as a listing in several tests. With the default OpenAI rules the tests
// expect three of them, chatgpt-4o-latest, gpt-4o and o3, to be recommended. The audio and
// embedding names appear only in the full list.
const QStringList kOpenAINames = {"gpt-4o", "gpt-4o-audio-preview", "text-embedding-3-small", "o3",
                                  "chatgpt-4o-latest"};

// Gives each test its own data directory, an in-memory credential store and a local HTTP server
// that serves as the OpenAI address.
class AISettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data home is moved into the temporary directory before any page is built, so data
        // placed under it by this test lands in a directory removed with the fixture.
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        // Pages write to Global as soon as a field changes, so defaults come back before each
        // test; a later check expects gemini_model to still hold its default.
        Global::resetToDefaults();
        store = std::make_shared<InMemoryCredentialStore>();
        // Installing the store here lets tests read what the page saved through store->entries(),
        // without touching any credential store of the system.
        setCredentialStore(store);
        setDotEnvPath(QString());
        // The server must be running before its URL is built, because the URL carries the port it
        // was given.
        ASSERT_TRUE(server.start());
        ChatAIEngine::Setup setup;
        setup.openaiBaseUrl = QString::fromStdString(server.url("/v1"));
        setup.modelsTimeoutMs = 5000;
        // The engine setup is global, so TearDown puts back a default Setup to keep this server's
        // address out of later tests.
        ChatAIEngine::setSetup(setup);
        // Removes the cache of every service, so a cache left by an earlier test cannot fill a
        // combo box; QFile::remove on a missing file only returns false.
        for (const QString &key : aiModelServiceKeys())
            QFile::remove(AISettings::cachePath(key));
    }
    void TearDown() override
    {
        // Cleared first because a test may install a lambda that captures its own locals by
        // reference, and those are gone once the test body ends.
        setApiKeyWarningHandler(nullptr);
        server.stop();
        // Stops any llamafile server a test started, so its process and port do not outlive the
        // test.
        ChatAIEngine::shutdown_llamafile_server();
        ChatAIEngine::setSetup(ChatAIEngine::Setup());
        Global::resetToDefaults();
        qunsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir dir;
    FakeHttpServer server;
    // Shared with the credential-store setter, so the test keeps a handle to inspect entries and
    // switch availability.
    std::shared_ptr<InMemoryCredentialStore> store;
};

// The reader accepts a bare list or an object. In the rows, names are trimmed and empty ones
// dropped, a number becomes its text, "models" wins over "items" and "all_models" is also read. A
// "models" value that is not an array falls back to "items", and rules count only when they are an
// object. A string, broken JSON or an object without any list gives nothing.
TEST_F(AISettingsTest, CachesAreReadFromListsAndObjects)
{
    const struct
    {
        const char *content;
        QStringList models;
        bool rules;
    } rows[] = {
        {R"([" gpt-4o ", "", "o3", 5])", {"gpt-4o", "o3", "5"}, false},
        {R"({"items": ["a"], "models": ["b", "c"]})", {"b", "c"}, false},
        {R"({"all_models": ["x"], "rules": {"exclude_patterns": []}})", {"x"}, true},
        {R"({"models": "not a list", "items": ["i"], "rules": []})", {"i"}, false},
        {R"({"service": "openai"})", {}, false},
        {R"("text")", {}, false},
        {"{broken", {}, false},
    };
    for (const auto &row : rows) {
        // Every row overwrites the same file, so each read sees only that row's content.
        const QString path = writeTestFile(dir.filePath("cache.json"), row.content);
        const ModelCacheContent content = readModelCache(path);
        EXPECT_EQ(content.models, row.models) << row.content;
        EXPECT_EQ(content.rules.has_value(), row.rules) << row.content;
    }
    // A path with no file behaves like an unreadable cache and yields no names.
    EXPECT_TRUE(readModelCache(dir.filePath("missing.json")).models.isEmpty());
}

// Recommended names come back sorted with the excluded ones removed, while All mode keeps every
// name in alphabetical order. When the rules exclude every name, the whole list returns sorted
// with duplicates collapsed: tts-1 and two gpt-audio give two names. An invalid pattern is
// ignored, and the ^b pattern puts b before a( although a( sorts first.
TEST_F(AISettingsTest, RecommendedSelectionAndAllOrder)
{
    const ModelRules openai = DEFAULT_MODEL_RULES("openai");
    EXPECT_EQ(recommendedModels(kOpenAINames, openai),
              (QStringList{"chatgpt-4o-latest", "gpt-4o", "o3"}));
    EXPECT_EQ(displayModels(kOpenAINames, true, openai),
              (QStringList{"chatgpt-4o-latest", "gpt-4o", "gpt-4o-audio-preview", "o3",
                           "text-embedding-3-small"}));
    // A cache whose rules exclude nothing recommends every name.
    const ModelRules open = rulesInForce("openai", QJsonObject{{"exclude_patterns", QJsonArray()}});
    // An exclude list taken from the cache replaces the default one; here it excludes nothing, so
    // all five names are recommended.
    EXPECT_EQ(recommendedModels(kOpenAINames, open).size(), kOpenAINames.size());
    // Only exclude_patterns was given, so the priority patterns stay the default ones.
    EXPECT_EQ(open.priority_patterns, openai.priority_patterns);
    // Everything excluded: the whole list, sorted.
    EXPECT_EQ(recommendedModels({"tts-1", "gpt-audio", "gpt-audio"}, openai),
              (QStringList{"gpt-audio", "tts-1"}));
    // An invalid pattern is skipped, not fatal.
    EXPECT_EQ(recommendedModels({"b", "a("}, {{"(("}, {"^b"}}), (QStringList{"b", "a("}));
}

TEST_F(AISettingsTest, WrittenCacheHasItsExactForm)
{
    // The 120 ms are written with six fraction digits, as .120000, and UTC is written as +00:00.
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7, 120), Qt::UTC);
    // The input is the five names plus " o3 ", which trims to a duplicate, an empty name that is
    // dropped, and gpt-ö. That gives count_all 6 and count_recommended 4: chatgpt-4o-latest,
    // gpt-4o, o3 and gpt-ö, which matches ^gpt-.
    const QByteArray json =
        modelCacheJson("openai", kOpenAINames + QStringList{" o3 ", "", "gpt-ö"},
                       DEFAULT_MODEL_RULES("openai"), false, at);
    // The prefix pins the key order, the two-space indentation and one line per array item, so the
    // file's exact text is checked and not only its parsed JSON.
    EXPECT_TRUE(json.startsWith("{\n  \"service\": \"openai\",\n  \"updated_at_utc\": "
                                "\"2025-03-04T05:06:07.120000+00:00\",\n  \"count_all\": 6,\n"
                                "  \"count_recommended\": 4,\n  \"show_all_default\": false,\n"
                                "  \"filter_version\": \"v2-exclude-first\",\n  \"rules\": {\n"
                                "    \"exclude_patterns\": [\n      \"(?i)audio\",\n"))
        << json.toStdString();
    // The written JSON escapes the backslash of \d, so the C++ literal needs four backslashes to
    // match the two in the file.
    EXPECT_TRUE(json.contains("    \"priority_patterns\": [\n      \"(?i)-latest$\",\n      "
                              "\"(?i)^gpt-\",\n      \"(?i)^o\\\\d\"\n    ]\n  },\n"));
    EXPECT_TRUE(json.contains("\"gpt-ö\"")); // characters outside ASCII as they are
    // text-embedding-3-small is the alphabetically last of the six names, so the last array is the
    // sorted full list and the file ends with a newline.
    EXPECT_TRUE(json.endsWith("    \"text-embedding-3-small\"\n  ]\n}\n"));
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    // When the file is parsed back, each count must agree with the array it describes.
    EXPECT_EQ(object.value("count_all").toInt(), object.value("all_models").toArray().size());
    EXPECT_EQ(object.value("count_recommended").toInt(),
              object.value("recommended_models").toArray().size());
    EXPECT_EQ(object.value("filter_version").toString(), "v2-exclude-first");
    // A time with no milliseconds is written with no fraction part at all.
    EXPECT_EQ(isoUtcTimestamp(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC)),
              "2025-01-02T03:04:05+00:00");
}

TEST_F(AISettingsTest, FillsFromCachesAndSavesEveryChangeAtOnce)
{
    // The cache is a bare JSON array, the plainer of the forms the reader accepts.
    writeTestFile(AISettings::cachePath("openai"),
                  QJsonDocument(QJsonArray::fromStringList(kOpenAINames)).toJson());
    Global::AI().set("openai_model", "gpt-4o");
    AISettings page;
    // Recommended mode is the default, so only the three recommended names are offered, and the
    // stored gpt-4o is selected among them.
    EXPECT_EQ(items(page.comboOpenAIModel), (QStringList{"chatgpt-4o-latest", "gpt-4o", "o3"}));
    EXPECT_EQ(page.comboOpenAIModel->currentText(), "gpt-4o");
    EXPECT_EQ(page.lineEditOpenAIKey->echoMode(), QLineEdit::Password);
    // Lists that no cache gives are empty: the stored model stays.
    EXPECT_EQ(page.comboGeminiModel->count(), 0);

    QSignalSpy changed(&page, &SettingsPage::valueChanged);
    QTest::keyClicks(page.lineEditOpenAIKey, "sk-1");
    // Four typed characters give four valueChanged signals, one per edit, and each carries the
    // page itself.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(changed.first().first().value<QWidget *>(), &page);
    // Each keystroke is saved at once, both to Global and to the credential store under the
    // service name "OpenAI".
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-1");
    EXPECT_EQ(store->entries().value("OpenAI"), "sk-1");
    EXPECT_EQ(Global::AI().toString("gemini_model"), "models/gemini-pro-latest");

    page.radioModelListAll->setChecked(true);
    EXPECT_EQ(Global::AI().toString("model_list_mode"), "All");
    // All mode offers all five names and keeps the selected model.
    EXPECT_EQ(items(page.comboOpenAIModel).size(), 5);
    EXPECT_EQ(page.comboOpenAIModel->currentText(), "gpt-4o");

    page.comboOpenAIModel->setCurrentText("o3");
    // Picking a model saves it without any Apply.
    EXPECT_EQ(Global::AI().toString("openai_model"), "o3");
}

// The page shows the keys: it reads them from the store when this run has
// not. A store that is not running is no news while the page only reads; it
// is told once per service whose key is typed, however many keys are typed
// after.
TEST_F(AISettingsTest, ThePageReadsTheStoredKeysAndARefusingStoreIsToldOncePerService)
{
    store->write("Claude", "cl-stored");
    // The page reads the stored key when it is built; this temporary page is destroyed right after
    // the check.
    EXPECT_EQ(AISettings().lineEditClaudeKey->text(), "cl-stored");

    store->setAvailable(false);
    // Installing the store again starts a run that has read no keys yet, now from a store that
    // reports itself unavailable.
    setCredentialStore(store); // a run that has read nothing yet
    QStringList heard;
    // Collects each warning text instead of showing it.
    setApiKeyWarningHandler([&](const QString &message) { heard << message; });
    {
        AISettings page;
        // Building the page reads keys from the refusing store but raises no warning.
        EXPECT_TRUE(heard.isEmpty()) << heard.join("\n").toStdString();
        QTest::keyClicks(page.lineEditOpenAIKey, "sk-123");
        QTest::keyClicks(page.lineEditClaudeKey, "ck-9");
        // Six and four keystrokes give only two messages, one per service, in the order the keys
        // were typed.
        ASSERT_EQ(heard.size(), 2) << heard.join("\n").toStdString();
        EXPECT_TRUE(heard[0].startsWith("OpenAI: ")) << heard[0].toStdString();
        EXPECT_TRUE(heard[1].startsWith("Claude: ")) << heard[1].toStdString();
        for (const QString &message : heard)
            EXPECT_TRUE(message.endsWith(": API keys cannot be saved on this system: no "
                                         "credential store is running; they are kept until "
                                         "the program closes."))
                << message.toStdString();
        // The session keeps the key it was given.
        EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-123");
    }
}

TEST_F(AISettingsTest, ResetRestoresKeyAddressAndListModeAndTheStore)
{
    // The key is stored before the page exists, so "sk-old" is both the value the page fills in
    // and the one Reset returns to.
    store_api_key("OpenAI", "sk-old");
    AISettings page;
    // The typed text goes after the filled text, giving sk-old-new, which is saved to the store at
    // once.
    QTest::keyClicks(page.lineEditOpenAIKey, "-new");
    page.lineEditLMStudioEndpoint->setText("http://127.0.0.1:9999/v1");
    page.radioModelListAll->setChecked(true);
    EXPECT_EQ(store->entries().value("OpenAI"), "sk-old-new");

    // Reset restores the values the page was filled with and writes them through to Global and the
    // store.
    page.pushButtonReset->click();
    EXPECT_EQ(page.lineEditOpenAIKey->text(), "sk-old");
    // The test never stored an endpoint, so the filled value here is the default.
    EXPECT_EQ(page.lineEditLMStudioEndpoint->text(), "http://127.0.0.1:1234/v1");
    EXPECT_TRUE(page.radioModelListRecommended->isChecked());
    EXPECT_EQ(Global::AI().toString("openai_api_key"), "sk-old");
    EXPECT_EQ(Global::AI().toString("lmstudio_endpoint"), "http://127.0.0.1:1234/v1");
    EXPECT_EQ(Global::AI().toString("model_list_mode"), "Recommended");
    EXPECT_EQ(store->entries().value("OpenAI"), "sk-old");
}

TEST_F(AISettingsTest, ServiceWarningsFollowTheirSwitchAndTheChoiceIsSavedLater)
{
    AISettings page;
    {
        // Collects the messages shown while it exists; it is destroyed at the end of this block,
        // before Apply.
        UserAnswers answers;
        page.comboCurrentService->setCurrentText("Claude");
        page.comboCurrentService->setCurrentText("Lexmera (Llamafile)");
        page.comboCurrentService->setCurrentText("LM Studio (Bridge)");
        // Three switches give two warnings: the first is Claude's, checked in full below, and the
        // second points to the AI Model Manager. The third switch shows none.
        ASSERT_EQ(answers.seen.size(), 2);
        EXPECT_EQ(answers.seen[0],
                  "Warning: You have selected Claude as your current service. Make sure you have "
                  "entered a valid API key and have an active internet connection. If you "
                  "experience issues, you can switch back to a local service like Lexmera "
                  "(Llamafile) or LM Studio (Bridge).");
        EXPECT_TRUE(answers.seen[1].contains("File => AI Model Manager"));
    }
    // The choice alone writes nothing; Apply saves and reports "chatai".
    EXPECT_EQ(Global::AI().toString("current_service"), "OpenAI");
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.applyButton()->click();
    // Only the last of the three choices reaches Global, and only once Apply is clicked.
    EXPECT_EQ(Global::AI().toString("current_service"), "LM Studio (Bridge)");
    ASSERT_EQ(applied.count(), 1);
    // The key "chatai" names this page to whatever handles updateSettings.
    EXPECT_EQ(applied.first().first().toString(), "chatai");

    // With the warning switch off, a new service choice shows nothing; the 20 ms wait gives any
    // queued message time to appear before the check.
    page.checkBoxShowAIServiceWarning->setChecked(false);
    UserAnswers none;
    page.comboCurrentService->setCurrentText("Google Gemini");
    QTest::qWait(20);
    EXPECT_TRUE(none.seen.isEmpty());
}

TEST_F(AISettingsTest, UpdateFillsTheListAndWritesTheCache)
{
    server.reply("GET", "/v1/models", 200,
                 R"({"data":[{"id":"gpt-4o"},{"id":"o3"},{"id":"gpt-4o-audio-preview"},)"
                 R"({"id":"dall-e-3"},{"id":"chatgpt-4o-latest"}]})");
    AISettings page;
    UserAnswers answers;
    // The update button fetches the listing and reports the endpoint it asked in a single
    // information message.
    page.btnUpdateOpenAIModels->click();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0], QString("Information: Updated model list for openai.\nEndpoint: %1")
                                   .arg(QString::fromStdString(server.url("/v1/models"))));
    // The combo box is refilled with the recommended names of the new listing.
    EXPECT_EQ(items(page.comboOpenAIModel), (QStringList{"chatgpt-4o-latest", "gpt-4o", "o3"}));
    const QJsonObject cache =
        QJsonDocument::fromJson(readBytes(AISettings::cachePath("openai"))).object();
    // The server returned five ids, but count_all is 4. One id is therefore left out of the full
    // list before it is written, and three of the remaining four are recommended.
    EXPECT_EQ(cache.value("count_all").toInt(), 4);
    EXPECT_EQ(cache.value("count_recommended").toInt(), 3);
    EXPECT_EQ(cache.value("service").toString(), "openai");
    // Global holds the same full list as the cache: four names.
    EXPECT_EQ(Global::AI().toStringList("openai_models").size(), 4);
}

TEST_F(AISettingsTest, AnEmptyListingChangesNothing)
{
    // A cache written before the update holds one name, and it must survive an empty listing.
    writeTestFile(AISettings::cachePath("gemini"), R"(["gemini-2.0-flash"])");
    server.reply("GET", "/v1/models", 200, R"({"data":[]})");
    Global::AI().set("gemini_api_key", "g-key");
    // The variable is set before the page is built and removed right after the click, so the
    // Gemini listing is requested from the local server's /v1 path.
    qputenv("GEMINI_OPENAI_BASE_URL", server.url("/v1").c_str());
    AISettings page;
    UserAnswers answers;
    page.btnUpdateGeminiModels->click();
    qunsetenv("GEMINI_OPENAI_BASE_URL");
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0], "Warning: No models returned for gemini.");
    // The empty listing leaves the cache byte for byte as it was, and the combo box keeps its
    // cached name.
    EXPECT_EQ(readBytes(AISettings::cachePath("gemini")), R"(["gemini-2.0-flash"])");
    EXPECT_EQ(items(page.comboGeminiModel), QStringList{"gemini-2.0-flash"});
}

#ifdef LEXMERA_FAKE_MODEL_SERVER
TEST_F(AISettingsTest, LeavingTheLlamafileServiceStopsItsServerAtTheNextSave)
{
    // A llamafile stand-in in a resource tree of the test's own.
    const QString root = dir.filePath("resources");
    // The script runs the program named by LEXMERA_FAKE_MODEL_SERVER and passes on every argument
    // unchanged.
    const QString script =
        writeTestFile(root + "/binaries/llamafile-thin",
                      QByteArray("exec \"") + LEXMERA_FAKE_MODEL_SERVER + "\" \"$@\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner);
    // Starts from the current setup, so the OpenAI address set in SetUp is kept.
    ChatAIEngine::Setup setup = ChatAIEngine::setup();
    setup.resourceRoot = root;
    setup.os = OsKind::Linux;
    // Probes pause 20 ms between tries, with up to 200 tries at first (about 4 s of pauses), and
    // each try is limited to 0.5 s.
    setup.probePauseMs = 20;
    setup.probeTimeoutSeconds = 0.5;
    setup.firstWaitProbes = 200;
    ChatAIEngine::setSetup(setup);
    // Starting and stopping a server is how the test finds a port that is free now for the
    // llamafile endpoint.
    FakeHttpServer probe; // a port that is free now
    ASSERT_TRUE(probe.start());
    const int port = probe.port();
    probe.stop();
    const QString endpoint = QString("http://127.0.0.1:%1/v1").arg(port);
    Global::AI().set("current_service", ChatAIEngine::SERVICE_LLAMAFILE());
    Global::AI().set("llamafile_model_path", writeTestFile(dir.filePath("m.gguf"), "GGUF"));
    Global::AI().set("llamafile_endpoint", endpoint);
    // No warning is shown when the service changes during this test.
    Global::AI().set("show_ai_service_warning", false);
    {
        // Running the engine with the llamafile service starts its server. The block then destroys
        // the engine, yet the server keeps running, as the next line checks.
        AIParams request;
        request.messages = {{"user", "hi"}};
        ChatAIEngine engine(request);
        engine.configure_run(false);
        engine.run_get_response();
    }
    ASSERT_TRUE(ChatAIEngine::is_api_running(endpoint + "/models"));

    AISettings page;
    page.comboCurrentService->setCurrentText("OpenAI");
    // Choosing another service does not save anything, so the server still runs.
    EXPECT_TRUE(ChatAIEngine::is_api_running(endpoint + "/models"));
    // One keystroke in a key field saves the page, current_service included. That save leaves the
    // llamafile service and stops its server.
    QTest::keyClick(page.lineEditOpenAIKey, Qt::Key_A);
    EXPECT_EQ(Global::AI().toString("current_service"), "OpenAI");
    EXPECT_FALSE(ChatAIEngine::is_api_running(endpoint + "/models"));
}
#endif

} // namespace
} // namespace lexmera
