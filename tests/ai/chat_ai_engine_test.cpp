// ChatAIEngine against a local fake OpenAI-compatible service: aliases, the
// preflight check, whole and streamed answers, the token-limit names and
// their retry, error classes and the two special signals, model lists, demo
// mode, status replay, base addresses from the environment or ".env", keys
// kept out of every text, LM Studio, and verified HTTPS.
#include "ai/chat_ai_engine.h"

#include "../base/https_test_server.h"
#include "../test_files.h"
#include "ai/token_counts.h"
#include "ai_test_support.h"

#include <QJsonArray>
#include <QTest>

#include <chrono>
#include <future>
#include <thread>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

using Responder = FakeHttpServer::Responder;
using Request = FakeHttpServer::Request;

// Expected texts shared by several tests: the not-ready warning follows a failed preparation, the
// incomplete warning closes most failed whole answers, and the service warning stands for every
// unclassified refusal.
const QString kNotReady =
    "AI service is not ready. Check Global Settings -> AI Settings and try again.";
const QString kIncomplete = "The request could not be completed. Please try again.";
const QString kServiceWarning = "The AI service could not process this request. Check the service "
                                "connection and model settings, then try again.";

using ChatAIEngineTest = AiEngineTest;

// One server-sent event: a "data: " line closed by a blank line.
std::string sse(const std::string &json)
{
    return "data: " + json + "\n\n";
}

// Both arguments are raw JSON, so content is either a quoted string or null, and finish is null or
// a quoted reason; deltaChunk(R"("hi")") gives
// {"choices":[{"delta":{"content":"hi"},"finish_reason":null}]}.
std::string deltaChunk(const std::string &content, const char *finish = "null")
{
    return R"({"choices":[{"delta":{"content":)" + content + R"(},"finish_reason":)" + finish +
           "}]}";
}

} // namespace

// Known aliases are matched after trimming and regardless of case, while an unknown name, blanks
// included, and the empty string come back unchanged.
TEST(ChatAIEngineAliases, KnownAliasesMapAndOthersStayAsWritten)
{
    const struct
    {
        QString in, out;
    } rows[] = {
        {"gemini", "Google Gemini"},          {"  LM Studio  ", "LM Studio (Bridge)"},
        {"LMSTUDIO", "LM Studio (Bridge)"},   {"Anthropic Claude", "Claude"},
        {"llamafile", "Lexmera (Llamafile)"}, {"openai", "OpenAI"},
        {" Mystery ", " Mystery "},           {"", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ChatAIEngine::_normalize_service(row.in), row.out) << row.in.toStdString();
}

TEST(ChatAIEngineContent, ContentPartsBecomeOneText)
{
    const auto parse = [](const char *json) {
        // The text is wrapped in brackets so that a bare string becomes a parseable array, and its
        // first element is returned.
        return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
    };
    EXPECT_EQ(ChatAIEngine::_normalize_content_to_text(QJsonValue::Null), "");
    EXPECT_EQ(ChatAIEngine::_normalize_content_to_text(parse(R"("plain")")), "plain");
    // Plain strings and the "text" or "content" fields of parts are joined in order; a part with
    // neither field and a null text add nothing.
    EXPECT_EQ(ChatAIEngine::_normalize_content_to_text(parse(
                  R"(["a",{"text":"b"},{"content":"c"},{"type":"image"},{"text":null},"d"])")),
              "abcd");
}

// Preparation fails before any request: three warnings, zero token counts, and the usual progress,
// time and finish closing the run.
TEST_F(ChatAIEngineTest, AServiceOutsideTheTableFailsPreparationThenHasNoClient)
{
    useService("Mystery");
    const QStringList events = run(request("hi"));
    EXPECT_EQ(only(events, "warning"),
              (QStringList{"Could not initialize the selected AI service. Check Global Settings -> "
                           "AI Settings and try again.",
                           kNotReady, kIncomplete}));
    EXPECT_EQ(only(events, "tokens"), QStringList{"0,0"});
    EXPECT_EQ(
        events.mid(events.size() - 3),
        (QStringList{"progress:100", "time:Time taken (creating chatai result)", "finished"}));
    EXPECT_EQ(server.requestCount(), 0u);
}

// A missing key stops the run in the preflight, so unlike a failed preparation no time event is
// sent; the loop reuses one fixture, which is why the request count is checked once at the end.
TEST_F(ChatAIEngineTest, MissingKeysFailThePreflightWithoutTime)
{
    const struct
    {
        QString service, warning;
    } rows[] = {
        {"OpenAI", "OpenAI API key is not set."},
        {"gemini", "Google Gemini API key is not set."},
        {"Claude", "Claude API key is not set."},
    };
    for (const auto &row : rows) {
        useService(row.service);
        const QStringList events = run(request("hi"));
        EXPECT_EQ(only(events, "warning"),
                  QStringList{row.warning +
                              " Add it in Global Settings -> AI Settings, then try again."});
        EXPECT_EQ(events.mid(events.size() - 3),
                  (QStringList{"tokens:0,0", "progress:100", "finished"}));
        EXPECT_TRUE(only(events, "time").isEmpty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ChatAIEngineTest, WholeAnswerIsSentAndReportedAndStatusesReplayed)
{
    store_api_key("OpenAI", "sk-test-123");
    // The end marker in the content is stripped from the response, and the counts 11,4 come from
    // the usage block that chatReply adds.
    server.reply("POST", "/v1/chat/completions", 200, chatReply(R"("large\nhuge<|eot_id|>")"));
    const QStringList events = run(request("words meaning big"));

    EXPECT_EQ(only(events, "response"), QStringList{"large\nhuge"});
    EXPECT_EQ(only(events, "tokens"), QStringList{"11,4"});
    // "Using OpenAI" comes twice because the statuses are replayed, and the first event of the run
    // is that status.
    EXPECT_EQ(only(events, "status"), (QStringList{"Using OpenAI", "Using OpenAI"}));
    EXPECT_TRUE(only(events, "warning").isEmpty());
    EXPECT_EQ(events.first(), "status:Using OpenAI");
    EXPECT_EQ(events.last(), "finished");

    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer sk-test-123");
    const QJsonObject sent = body(0);
    EXPECT_EQ(sent["model"].toString(), "gpt-5-chat-latest");
    EXPECT_EQ(sent["messages"].toArray().size(), 2);
    EXPECT_EQ(sent["messages"].toArray()[1].toObject()["content"].toString(), "words meaning big");
    // Options left unset in AIParams are not sent at all, and neither is "stream" for a whole
    // answer.
    for (const char *absent : {"max_tokens", "max_completion_tokens", "temperature", "stream"})
        EXPECT_FALSE(sent.contains(absent)) << absent;
}

TEST_F(ChatAIEngineTest, AnAnswerWithoutUsageIsStillDeliveredWithZeroCounts)
{
    store_api_key("OpenAI", "sk-test");
    server.reply("POST", "/v1/chat/completions", 200, chatReply(R"("kept")", false));
    const QStringList events = run(request("x"));
    EXPECT_EQ(only(events, "response"), QStringList{"kept"});
    EXPECT_EQ(only(events, "tokens"), QStringList{"0,0"});
    EXPECT_TRUE(only(events, "warning").isEmpty());

    // Without a choice there is no text to deliver, so the run ends with the incomplete warning
    // instead of a response.
    server.reply("POST", "/v1/chat/completions", 200, R"({"choices":[]})");
    const QStringList empty = run(request("x"));
    EXPECT_TRUE(only(empty, "response").isEmpty());
    EXPECT_EQ(only(empty, "warning"), QStringList{kIncomplete});
}

TEST_F(ChatAIEngineTest, TheLimitIsNamedByModelAndRetriedOnceUnderTheOtherName)
{
    store_api_key("OpenAI", "sk-test");
    int calls = 0;
    // Only the third call is refused, and only when it names "max_tokens", so the first two runs
    // show the name chosen by model and the third shows the retry.
    server.on("POST", "/v1/chat/completions", [&](const Request &r, Responder &out) {
        ++calls;
        if (r.body.find("\"max_tokens\"") != std::string::npos && calls == 3)
            out.reply(400, R"({"error":{"message":"Unsupported parameter: 'max_tokens' is not )"
                           R"(supported with this model. Use 'max_completion_tokens' instead."}})");
        else
            out.reply(200, chatReply(R"("ok")"));
    });
    AIParams params = request("x");
    params.max_tokens = 300;
    params.temperature = 0.5;
    params.model = QString("GPT-5-mini");
    run(params);
    // The mixed-case "GPT-5-mini" gets max_completion_tokens, so the model match ignores case; the
    // temperature is sent as given.
    EXPECT_EQ(body(0)["max_completion_tokens"].toInt(), 300);
    EXPECT_FALSE(body(0).contains("max_tokens"));
    EXPECT_DOUBLE_EQ(body(0)["temperature"].toDouble(), 0.5);

    params.model = QString("gpt-4o");
    run(params);
    EXPECT_EQ(body(1)["max_tokens"].toInt(), 300);

    // Requests 2 and 3 belong to this run: the refused first try with max_tokens, then one retry
    // under the other name, which succeeds without any maxTokens signal.
    const QStringList events = run(params); // refused once, then retried
    ASSERT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(body(2)["max_tokens"].toInt(), 300);
    EXPECT_EQ(body(3)["max_completion_tokens"].toInt(), 300);
    EXPECT_EQ(only(events, "response"), QStringList{"ok"});
    EXPECT_TRUE(only(events, "maxTokens").isEmpty());
}

TEST_F(ChatAIEngineTest, RefusalsAreClassifiedIntoTheSpecialSignalsOrOneWarning)
{
    store_api_key("OpenAI", "sk-test");
    const struct
    {
        int status;
        std::string body;
        QString signal; // "maxTokens", "temperature" or "warning"
    } rows[] = {
        {400, R"({"error":{"message":"Unsupported parameter: 'max_tokens'."}})", "maxTokens"},
        {400,
         R"({"error":{"message":"Unsupported VALUE: 'temperature' does not support 0.2, only )"
         R"(the DEFAULT (1) value"}})",
         "temperature"},
        {400, "plain failure text", "warning"},
        {401, R"({"error":{"message":"bad key"}})", "warning"},
        {404, R"({"error":{"message":"model not found"}})", "warning"},
    };
    // A token-limit refusal and a temperature refusal each give only their own signal, whose text
    // starts with "Unsupported" and which matches despite the upper-case words; plain text, 401
    // and 404 give the service warning and the incomplete warning.
    for (const auto &row : rows) {
        server.reply("POST", "/v1/chat/completions", row.status, row.body);
        const QStringList events = run(request("x"));
        if (row.signal == "warning") {
            EXPECT_EQ(only(events, "warning"), (QStringList{kServiceWarning, kIncomplete}))
                << row.body;
        } else {
            EXPECT_TRUE(only(events, "warning").isEmpty()) << row.body;
            ASSERT_EQ(only(events, row.signal).size(), 1) << row.body;
            EXPECT_TRUE(only(events, row.signal)[0].startsWith("Unsupported"));
        }
        EXPECT_TRUE(only(events, "response").isEmpty());
        EXPECT_EQ(events.last(), "finished");
    }
}

TEST_F(ChatAIEngineTest, StreamedChunksArriveInOrderAndAnOpenStreamEndsAtDone)
{
    store_api_key("OpenAI", "sk-test");
    // The stream mixes a keep-alive comment, a role-only chunk, a chunk without choices and a line
    // that is not JSON; only the chunks with choices reach the response signal.
    server.on("POST", "/v1/chat/completions", [](const Request &, Responder &out) {
        out.begin();
        out.send(": keep-alive\n\n");
        out.send(sse(R"({"choices":[{"delta":{"role":"assistant"},"finish_reason":null}]})"));
        out.send(sse(deltaChunk(R"("Hello")")));
        out.pause(30);
        out.send(sse(R"({"id":"no-choices"})"));
        out.send(sse("not json"));
        out.send(sse(deltaChunk(R"(" world<|eot_id|>")", R"("stop")")));
        out.send("data: [DONE]\n\n");
        // The server never closes, so only [DONE] can end the run; the 4 s bound below is under
        // the fixture's 5 s chat timeout, which rules out a timeout ending it.
        out.hold(); // the connection stays open after [DONE]
    });
    AIParams params = request("greet", true);
    const auto start = std::chrono::steady_clock::now();
    const QStringList events = run(params);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    // The role-only chunk gives the empty first entry, and the end marker is stripped from the
    // last.
    EXPECT_EQ(only(events, "response"), (QStringList{"", "Hello", " world"}));
    EXPECT_TRUE(body(0)["stream"].toBool());
    // A stream carries no usage block, so both counts are computed locally: the prompt from the
    // messages under the default model, the completion as the sum of the counts of each text
    // chunk.
    const int prompt = int(get_num_tokens_from_messages(params.messages, "gpt-5-chat-latest"));
    const int completion =
        int(get_num_tokens_from_string("Hello", "") + get_num_tokens_from_string(" world", ""));
    EXPECT_EQ(only(events, "tokens"), QStringList{QString("%1,%2").arg(prompt).arg(completion)});
    EXPECT_EQ(only(events, "time"), QStringList{"Time taken (creating ChatAI result)"});
    EXPECT_TRUE(only(events, "warning").isEmpty());
}

TEST_F(ChatAIEngineTest, AStreamCutByTheLimitBeforeAnyTextSaysSo)
{
    store_api_key("OpenAI", "sk-test");
    server.on("POST", "/v1/chat/completions", [](const Request &, Responder &out) {
        out.begin();
        // A null content cut by "length" gives one empty response and the maxTokens signal, but
        // only while max_tokens is set.
        out.send(sse(deltaChunk("null", R"("length")")));
        out.send("data: [DONE]\n\n");
        out.end();
    });
    AIParams params = request("x", true);
    params.max_tokens = 5;
    const QStringList events = run(params);
    EXPECT_EQ(only(events, "maxTokens"),
              QStringList{"The model stopped due to the max token limit before producing output."});
    EXPECT_EQ(only(events, "response"), QStringList{""});

    params.max_tokens.reset();
    EXPECT_TRUE(only(run(params), "maxTokens").isEmpty());
}

TEST_F(ChatAIEngineTest, AStoppedStreamKeepsItsChunksAndSaysCancelled)
{
    store_api_key("OpenAI", "sk-test");
    // The connection is held open after one chunk, so the run can only end through stop_response.
    server.on("POST", "/v1/chat/completions", [](const Request &, Responder &out) {
        out.begin();
        out.send(sse(deltaChunk(R"("first")")));
        out.hold();
    });
    const QStringList events = runAndStopAfterFirstChunk(request("x", true));
    // Text delivered before the stop is kept; the cancel warning and the stopping status follow,
    // and the finish is still last.
    EXPECT_EQ(only(events, "response"), QStringList{"first"});
    EXPECT_EQ(only(events, "warning"), QStringList{"AI response cancelled"});
    EXPECT_TRUE(only(events, "status").contains("Stopping response..."));
    EXPECT_EQ(events.value(events.size() - 1), "finished");
}

TEST_F(ChatAIEngineTest, StreamFailuresGiveOnlyTheirWarning)
{
    store_api_key("OpenAI", "sk-test");
    // Unlike a failed whole answer, a failed stream adds no incomplete warning.
    server.reply("POST", "/v1/chat/completions", 500, R"({"error":{"message":"boom"}})");
    const QStringList events = run(request("x", true));
    EXPECT_EQ(only(events, "warning"), QStringList{kServiceWarning});
    EXPECT_EQ(events.last(), "finished");
}

// A service that never stops sending: each request ends at its bound with a
// warning naming the server, and the run still ends as usual.
TEST_F(ChatAIEngineTest, EndlessRepliesEndWithTheServerNamed)
{
    store_api_key("OpenAI", "sk-test");
    // Each piece is 64 KiB, so a bound is reached after a finite number of sends while the loop
    // keeps writing until the engine closes.
    const std::string piece(64 * 1024, 'x');
    const QString name = QStringLiteral("The server 127.0.0.1:%1 sent ").arg(server.port());
    const struct
    {
        const char *name;
        bool stream;
        std::string start; // what comes before the endless part
        std::string piece; // sent again and again
        QString warning;
    } rows[] = {
        {"whole answer", false, R"({"choices":[{"message":{"content":")", piece,
         name + "a reply larger than 8 MiB; the request was stopped."},
        {"one endless data line", true, sse(deltaChunk(R"("hi")")) + "data: ", piece,
         name + "a line longer than 4 MiB; the request was stopped."},
        {"an event that never ends", true, sse(deltaChunk(R"("hi")")), "data: " + piece + "\n",
         name + "an event larger than 4 MiB; the request was stopped."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Copied so the handler holds its own strings rather than references into the row.
        const std::string start = row.start, more = row.piece;
        server.on("POST", "/v1/chat/completions", [start, more](const auto &, Responder &out) {
            out.begin(200, "text/event-stream");
            out.send(start);
            while (out.open())
                out.send(more);
        });
        const QStringList events = run(request("x", row.stream));
        EXPECT_EQ(only(events, "warning").value(0), row.warning);
        EXPECT_EQ(events.last(), "finished");
    }

    server.on("GET", "/v1/models", [piece](const auto &, Responder &out) {
        out.begin(200, "application/json");
        out.send(R"({"data":[)");
        while (out.open())
            out.send(piece);
    });
    // Listing models has the same 8 MiB reply bound, and its warning puts the service name before
    // the server text.
    ChatAIEngine lister;
    EngineRecorder recorder(lister);
    EXPECT_TRUE(lister.get_models().isEmpty());
    EXPECT_EQ(recorder.of("warning"),
              QStringList{"Could not load available models for OpenAI. " + name +
                          "a reply larger than 8 MiB; the request was stopped."});
}

TEST_F(ChatAIEngineTest, DemoModeAnswersWithoutAnyService)
{
    // No Claude key is stored, yet demo mode answers, and no request reaches the server.
    useService("Claude"); // demo mode answers for Claude too
    for (const bool stream : {false, true}) {
        ChatAIEngine engine(request("x", stream));
        EngineRecorder recorder(engine);
        // configure_run is not called, so the engine stays in the demo mode it starts in.
        engine.run_get_response(); // a new engine is in demo mode
        if (stream) {
            EXPECT_EQ(recorder.of("response"), (QStringList{"", "Hello", "! I am a robot!"}));
        } else {
            EXPECT_EQ(recorder.of("response"),
                      QStringList{"Hello there, how may I assist you today?"});
            // Demo mode reports fixed counts for a whole answer; the streamed run is checked only
            // for its chunks.
            EXPECT_EQ(recorder.of("tokens"), QStringList{"9,12"});
        }
        EXPECT_TRUE(recorder.of("warning").isEmpty());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ChatAIEngineTest, ModelListsAreFilteredByServiceDeduplicatedAndSorted)
{
    store_api_key("OpenAI", "sk-test");
    // whisper-1 and GPT-4X are left out, the duplicate gpt-4o comes once, and the rest are sorted.
    server.reply("GET", "/v1/models", 200,
                 R"({"data":[{"id":"whisper-1"},{"id":"o3-mini"},{"id":"gpt-4o"},)"
                 R"({"id":"GPT-4X"},{"id":"chatgpt-4o-latest"},{"id":"gpt-4o"},{"id":"o1"}]})");
    ChatAIEngine lister; // no request record
    EngineRecorder recorder(lister);
    EXPECT_EQ(lister.get_models(), (QStringList{"chatgpt-4o-latest", "gpt-4o", "o1", "o3-mini"}));
    EXPECT_EQ(server.requests().back().header("authorization"), "Bearer sk-test");

    // Gemini at a local address from the environment: ids holding "gemini".
    qputenv("GEMINI_OPENAI_BASE_URL", server.url("/gem/").c_str());
    server.reply("GET", "/gem/models", 200,
                 R"({"data":[{"id":"models/Gemini-2"},{"id":"models/embedding"}]})");
    EXPECT_EQ(lister.get_models("gemini"), QStringList{"models/Gemini-2"});

    // A failed listing gives an empty list and one warning naming the service.
    server.reply("GET", "/v1/models", 500, "{}");
    EXPECT_TRUE(lister.get_models("OpenAI").isEmpty());
    EXPECT_EQ(recorder.of("warning"), QStringList{"Could not load available models for OpenAI."});
}

TEST_F(ChatAIEngineTest, BaseAddressesFromTheEnvironmentMustBeSecureOrLocal)
{
    store_api_key("Google Gemini", "gm-key");
    useService("Google Gemini");
    server.reply("POST", "/gem/chat/completions", 200, chatReply(R"("from gemini")"));

    // From ".env": read for the request, never exported into the process.
    writeTestFile(
        dir.filePath(".env"),
        ("GEMINI_OPENAI_BASE_URL=" + server.url("/gem/") + "\nOTHER_SETTING=1\n").c_str());
    EXPECT_EQ(only(run(request("x")), "response"), QStringList{"from gemini"});
    EXPECT_FALSE(qEnvironmentVariableIsSet("GEMINI_OPENAI_BASE_URL"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("OTHER_SETTING"));

    // A plain http address that is not local and an ftp address are refused during preparation;
    // since these fail although .env still holds a valid address, the environment variable wins
    // over .env.
    for (const char *refused : {"http://192.0.2.10:9/v1beta/openai/", "ftp://127.0.0.1/x"}) {
        qputenv("GEMINI_OPENAI_BASE_URL", refused);
        const QStringList events = run(request("x"));
        EXPECT_EQ(only(events, "warning").value(0),
                  "Could not initialize the selected AI service. Check Global Settings -> AI "
                  "Settings and try again.")
            << refused;
        EXPECT_TRUE(only(events, "response").isEmpty());
    }
    // Only the request made through the .env address reached the server.
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(ChatAIEngineTest, NoKeyAppearsInAnyTextAndLocalServicesGetPlaceholders)
{
    const std::string key = "sk-very-secret-key-42";
    store_api_key("OpenAI", QString::fromStdString(key));
    // The key is planted in a token-limit refusal, a 401 on a stream and a 401 on the model list;
    // every recorded text must hide it, and "***" shows a mask was put in its place.
    server.reply("POST", "/v1/chat/completions", 400,
                 R"({"error":{"message":"Unsupported parameter: max_tokens for key )" + key +
                     R"("}})");
    QStringList events = run(request("x"));
    server.reply("POST", "/v1/chat/completions", 401, R"({"error":{"message":")" + key + R"("}})");
    events += run(request("x", true));
    server.reply("GET", "/v1/models", 401, R"({"error":{"message":")" + key + R"("}})");
    ChatAIEngine lister;
    EngineRecorder listed(lister);
    lister.get_models();
    events += listed.events();
    EXPECT_FALSE(events.join('\n').contains(QString::fromStdString(key)));
    EXPECT_TRUE(events.join('\n').contains("***"));

    // LM Studio at "localhost" reaches 127.0.0.1 with a placeholder key.
    useService(" lm studio ");
    Global::AI().set("lmstudio_endpoint", QString("http://localhost:%1/v1/").arg(server.port()));
    server.reply("GET", "/v1/models", 200, R"({"data":[{"id":"local"}]})");
    server.reply("POST", "/v1/chat/completions", 200, chatReply(R"("local answer")"));
    const size_t before = server.requestCount();
    events = run(request("x"));
    EXPECT_EQ(only(events, "response"), QStringList{"local answer"});
    EXPECT_TRUE(only(events, "status").contains("Using LM Studio (Bridge)"));
    // The preflight model listing is the first new request, so before + 1 is the chat request,
    // which uses the LocalAI model name.
    EXPECT_EQ(body(before + 1)["model"].toString(), "LocalAI");
    // Each request to the local service, listing and chat, carries something other than the stored
    // key.
    for (size_t i = before; i < server.requestCount(); ++i)
        EXPECT_EQ(server.requests()[i].header("authorization").find(key), std::string::npos);
}

TEST_F(ChatAIEngineTest, LmStudioThatDoesNotAnswerFailsThePreflight)
{
    useService("LM Studio (Bridge)");
    // Started and stopped at once, so the endpoint points at a port where nothing listens any
    // more.
    FakeHttpServer closed;
    ASSERT_TRUE(closed.start());
    Global::AI().set("lmstudio_endpoint", QString::fromStdString(closed.url("/v1")));
    closed.stop();
    const QStringList events = run(request("x"));
    EXPECT_EQ(only(events, "warning"),
              QStringList{"Cannot connect to LM Studio. Start LM Studio (Bridge) and make sure the "
                          "endpoint is correct in Global Settings -> AI Settings."});
}

TEST_F(ChatAIEngineTest, ApiRunningMeansStatus200)
{
    server.reply("GET", "/ok", 200, "{}");
    server.reply("GET", "/gone", 404, "{}");
    EXPECT_TRUE(ChatAIEngine::is_api_running(QString::fromStdString(server.url("/ok"))));
    EXPECT_FALSE(ChatAIEngine::is_api_running(QString::fromStdString(server.url("/gone"))));
    // Port 1 on loopback refuses the connection, and the 0.5 s argument keeps the check short.
    EXPECT_FALSE(ChatAIEngine::is_api_running("http://127.0.0.1:1/x", 0.5));
    EXPECT_FALSE(ChatAIEngine::is_api_running("not a url"));
}

TEST_F(ChatAIEngineTest, HttpsServicesAreVerifiedAgainstTrustedRoots)
{
    HttpsTestServer https;
    ASSERT_TRUE(https.start());
    https.setReply("/gem/chat/completions",
                   {200, "OK", QByteArray::fromStdString(chatReply(R"("over tls")"))});
    store_api_key("Google Gemini", "gm-key");
    useService("Google Gemini");
    qputenv("GEMINI_OPENAI_BASE_URL", https.url("/gem").toUtf8());

    const auto runAside = [&] {
        auto pending = std::async(std::launch::async, [&] { return run(request("x")); });
        // The HTTPS server answers on this thread's event loop.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            20000));
        return pending.get();
    };
    // The first run fails with the service warning and the incomplete warning, because the system
    // store does not trust the test server's root.
    QStringList events = runAside(); // the system store does not know the test's root
    EXPECT_EQ(only(events, "warning"), (QStringList{kServiceWarning, kIncomplete}));

    // A copy of the current setup is changed so that the fixture's base address and timeouts stay
    // in force alongside the added CA file.
    ChatAIEngine::Setup setup = ChatAIEngine::setup();
    setup.caFile = https.caFile();
    ChatAIEngine::setSetup(setup);
    events = runAside();
    EXPECT_EQ(only(events, "response"), QStringList{"over tls"});
}
