// Claude's Messages transport against a local fake service reached through
// ANTHROPIC_BASE_URL: payload and headers, whole answers, status and
// connection failures, the event stream, the model list, and the key and
// base-address rules.
#include "ai/chat_ai_engine.h"

#include "ai/token_counts.h"
#include "ai_test_support.h"

#include <QJsonArray>
#include <QTest>

#include <future>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

using Responder = FakeHttpServer::Responder;
using Request = FakeHttpServer::Request;

// Second warning that whole (non-streamed) answers add after the failure's own warning; the
// streamed failure test below expects only the first one.
const QString kIncomplete = "The request could not be completed. Please try again.";

// Each test starts with Claude as the service, "cl-key-1" as its stored key, and the base address
// pointing at the fake server, so no request leaves the machine.
class ClaudeTest : public AiEngineTest
{
protected:
    void SetUp() override
    {
        AiEngineTest::SetUp();
        useService("claude");
        store_api_key("Claude", "cl-key-1");
        // The doubled slash is deliberate: the requests still arrive at "/v1/messages", so the
        // transport must join base and path without doubling it.
        qputenv("ANTHROPIC_BASE_URL", server.url("/v1//").c_str());
    }
    // Only the message list is set; the first test's payload shows what the engine fills in for
    // the rest (model "claude-sonnet-4-6", max_tokens 1024, stream false).
    static AIParams messages(const QVector<ChatMessage> &list)
    {
        AIParams params;
        params.messages = list;
        return params;
    }
    // Each call sets the canned reply for the runs that follow it, so one test can try several
    // answers in turn.
    void answerWith(const std::string &reply, int status = 200)
    {
        server.reply("POST", "/v1/messages", status, reply);
    }
};

} // namespace

TEST_F(ClaudeTest, PayloadHeadersAndLimitsFollowTheRequest)
{
    answerWith(R"({"content":[{"type":"text","text":"ok"}]})");
    // The system message is not sent as a chat entry; it becomes the top-level "system" member,
    // leaving one user entry in "messages".
    run(messages({{"system", "Be brief."}, {"user", "words meaning big"}}));
    ASSERT_EQ(server.requestCount(), 1u);
    const Request sent = server.requests()[0];
    EXPECT_EQ(sent.path, "/v1/messages");
    EXPECT_EQ(sent.header("x-api-key"), "cl-key-1");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(sent.header("content-type"), "application/json");
    // Members in their fixed order.
    EXPECT_EQ(sent.body, R"({"model":"claude-sonnet-4-6","messages":[{"content":"words meaning )"
                         R"(big","role":"user"}],"max_tokens":1024,"stream":false,)"
                         R"("system":"Be brief."})");

    // Four messages in, three out: the "tool" entry is dropped, and with no system message the
    // "system" member is left out entirely.
    AIParams chat =
        messages({{"user", "a"}, {"assistant", "b"}, {"tool", "dropped"}, {"user", "c"}});
    chat.max_tokens = 300;
    chat.temperature = 0.25;
    chat.model = QString("claude-x");
    run(chat);
    const QJsonObject second = body(1);
    EXPECT_EQ(second["max_tokens"].toInt(), 300);
    EXPECT_DOUBLE_EQ(second["temperature"].toDouble(), 0.25);
    EXPECT_EQ(second["model"].toString(), "claude-x");
    EXPECT_EQ(second["messages"].toArray().size(), 3);
    EXPECT_FALSE(second.contains("system"));

    chat.max_tokens = 0; // no usable limit: the default
    run(chat);
    EXPECT_EQ(body(2)["max_tokens"].toInt(), 1024);
}

TEST_F(ClaudeTest, SystemMessagesGoToTheSystemText)
{
    answerWith(R"({"content":[]})");
    // With only a system message, "messages" would be empty, so one user entry with empty content
    // is sent; the system text is trimmed.
    run(messages({{"system", "  Only system.  "}}));
    EXPECT_EQ(body(0)["messages"].toArray(),
              (QJsonArray{QJsonObject{{"role", "user"}, {"content", ""}}}));
    EXPECT_EQ(body(0)["system"].toString(), "Only system.");

    // Blank system texts are skipped, and several are joined with a blank line, e.g. "A" and "B"
    // give "A\n\nB".
    run(messages({{"system", "   "}, {"system", " First rule. "}, {"user", "x"}}));
    EXPECT_EQ(body(1)["system"].toString(), "First rule.");
    run(messages({{"system", "A"}, {"system", "B"}, {"user", "x"}}));
    EXPECT_EQ(body(2)["system"].toString(), "A\n\nB");
}

TEST_F(ClaudeTest, WholeAnswersJoinTextBlocksAndReportUsage)
{
    // The tool_use block is skipped, and text blocks are concatenated with no separator added:
    // "large" + "\nhuge" gives "large\nhuge".
    answerWith(
        R"({"content":[{"type":"text","text":"large"},{"type":"tool_use","id":"t"},)"
        R"({"type":"text","text":"\nhuge"}],"usage":{"input_tokens":20,"output_tokens":3}})");
    QStringList events = run(messages({{"user", "x"}}));
    EXPECT_EQ(only(events, "response"), QStringList{"large\nhuge"});
    // Usage is reported as "input,output", here 20 and 3.
    EXPECT_EQ(only(events, "tokens"), QStringList{"20,3"});
    EXPECT_EQ(only(events, "time"), QStringList{"Time taken (creating ChatAI result)"});
    EXPECT_TRUE(only(events, "warning").isEmpty());

    // The service's error message contains the key, and the check below proves the warning never
    // passes that text on, only the status code.
    answerWith(R"({"type":"error","error":{"message":"cl-key-1 is invalid"}})", 401);
    events = run(messages({{"user", "x"}}));
    EXPECT_EQ(only(events, "warning"),
              (QStringList{"Claude returned an error (401). Check API key, model access, and "
                           "request settings.",
                           kIncomplete}));
    // A failed whole answer reports zero tokens both ways, unlike the streamed failure, which
    // reports its prompt estimate.
    EXPECT_EQ(only(events, "tokens"), QStringList{"0,0"});
    EXPECT_FALSE(events.join('\n').contains("cl-key-1"));

    // A 200 reply that is not JSON gives the same warning as an unreachable service.
    answerWith("<html>not json</html>");
    events = run(messages({{"user", "x"}}));
    EXPECT_EQ(only(events, "warning"),
              (QStringList{"Could not get a response from Claude. Check connection and API "
                           "settings, then try again.",
                           kIncomplete}));
    EXPECT_EQ(events.last(), "finished");
}

TEST_F(ClaudeTest, StreamEventsAreReadLineByLineUntilDone)
{
    // Tests the line reader: ": ping" lines and non-JSON data are ignored, surrounding spaces are
    // trimmed, an empty delta emits nothing, input tokens come from message_start and output
    // tokens from message_delta.
    server.on("POST", "/v1/messages", [](const Request &, Responder &out) {
        out.begin();
        out.send("event: message_start\n"
                 R"(data: {"type":"message_start","message":{"usage":{"input_tokens":42}}})"
                 "\n\n");
        out.send(": ping\n\ndata: not json\n\n");
        out.send(R"(data: {"type":"content_block_delta","delta":{"text":"Hel"}})"
                 "\n");
        // The pause makes the two deltas arrive in separate reads, so the reader must carry state
        // across chunks.
        out.pause(30);
        out.send(R"(  data: {"type":"content_block_delta","delta":{"text":"lo"}}  )"
                 "\n\n");
        out.send(R"(data: {"type":"content_block_delta","delta":{"text":""}})"
                 "\n");
        out.send(R"(data: {"type":"message_delta","usage":{"output_tokens":57}})"
                 "\n");
        // "[DONE]" ends reading even though the connection stays open; the "late" delta after it
        // must never appear.
        out.send("data: [DONE]\n\n");
        out.send(R"(data: {"type":"content_block_delta","delta":{"text":"late"}})"
                 "\n");
        out.hold(); // left open after [DONE]
    });
    AIParams params = messages({{"user", "x"}});
    params.streamResponse = true;
    const QStringList events = run(params);
    EXPECT_EQ(only(events, "response"), (QStringList{"Hel", "lo"}));
    EXPECT_EQ(only(events, "tokens"), QStringList{"42,57"});
    EXPECT_TRUE(only(events, "warning").isEmpty());
    EXPECT_TRUE(body(0)["stream"].toBool());
}

TEST_F(ClaudeTest, StreamFailuresAndStopsGiveOneWarning)
{
    AIParams params = messages({{"user", "x"}});
    params.streamResponse = true;
    // A streamed status failure gives one warning, without the kIncomplete follow-up that whole
    // answers add.
    answerWith(R"({"error":{}})", 400);
    QStringList events = run(params);
    EXPECT_EQ(only(events, "warning"),
              QStringList{"Claude returned an error (400). Check API key, model access, and "
                          "request settings."});
    // The token report uses the local estimate for the prompt and 0 for output, counted with the
    // default model.
    const int prompt = int(get_num_tokens_from_messages(params.messages, "claude-sonnet-4-6"));
    EXPECT_EQ(only(events, "tokens"), QStringList{QString("%1,0").arg(prompt)});

    server.on("POST", "/v1/messages", [](const Request &, Responder &out) {
        out.begin();
        out.send(R"(data: {"type":"content_block_delta","delta":{"text":"one"}})"
                 "\n");
        out.hold();
    });
    // A stop gives only the cancel warning, and the chunk already received stays in the responses.
    events = runAndStopAfterFirstChunk(params);
    EXPECT_EQ(only(events, "warning"), QStringList{"AI response cancelled"});
    EXPECT_EQ(only(events, "response"), QStringList{"one"});
}

TEST_F(ClaudeTest, KeysComeFromClaudeVariableWhenAnthropicIsEmpty)
{
    // An empty stored key and an empty ANTHROPIC_API_KEY both count as absent, so CLAUDE_API_KEY
    // is used.
    store_api_key("Claude", "");
    qputenv("ANTHROPIC_API_KEY", "");
    qputenv("CLAUDE_API_KEY", "from-claude-variable");
    answerWith(R"({"content":[{"type":"text","text":"ok"}]})");
    EXPECT_EQ(only(run(messages({{"user", "x"}})), "response"), QStringList{"ok"});
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "from-claude-variable");
}

TEST_F(ClaudeTest, ABaseAddressThatIsNeitherSecureNorLocalGetsNothing)
{
    // A plain-http address that is not local is refused before any connection: both the chat and
    // the model list fail, and the server sees no request.
    qputenv("ANTHROPIC_BASE_URL", "http://192.0.2.1/v1");
    QStringList events = run(messages({{"user", "x"}}));
    EXPECT_EQ(only(events, "warning"),
              (QStringList{"Could not get a response from Claude. Check connection and API "
                           "settings, then try again.",
                           kIncomplete}));
    ChatAIEngine lister;
    EngineRecorder listed(lister);
    EXPECT_TRUE(lister.get_models("Claude").isEmpty());
    EXPECT_EQ(listed.of("warning"), QStringList{"Could not load available models for Claude."});
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ClaudeTest, ModelListKeepsObjectIdsSortedAndReportsFailures)
{
    // The list keeps only object entries with a non-empty id, drops duplicates and sorts the rest;
    // "anthropic claude" is accepted as the service name.
    server.reply("GET", "/v1/models", 200,
                 R"({"data":[{"id":"claude-z"},"stray",{"id":""},{"id":"claude-a"},)"
                 R"({"id":"claude-z"},{"name":"no id"}]})");
    ChatAIEngine lister;
    EngineRecorder recorder(lister);
    EXPECT_EQ(lister.get_models("anthropic claude"), (QStringList{"claude-a", "claude-z"}));
    EXPECT_EQ(server.requests()[0].header("x-api-key"), "cl-key-1");

    // A status failure adds the "Check service connection" sentence that the refused base address
    // above lacks.
    server.reply("GET", "/v1/models", 403, "{}");
    EXPECT_TRUE(lister.get_models("Claude").isEmpty());
    EXPECT_EQ(recorder.of("warning"),
              QStringList{"Could not load available models for Claude. Check service connection "
                          "and credentials."});

    store_api_key("Claude", ""); // an engine takes its settings when it is built
    ChatAIEngine keyless;
    EngineRecorder silent(keyless);
    // Without a key, listing models sends no request and stays silent instead of warning.
    const size_t before = server.requestCount();
    EXPECT_TRUE(keyless.get_models("Claude").isEmpty());
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_TRUE(silent.of("warning").isEmpty());
}
