// The ChatAI tab against a local fake OpenAI-compatible service: guards and
// prompts with source data under both context policies, budgets and trimming,
// the overflow question, learned limits, failed requests joined, the resend
// after a refused parameter, whole and streamed answers, Stop, Clear, the
// cloud notice, the local model's name, the prompt bar, the transcript's
// token labels and the settings page.
#include "tools/chatai/ui/chatai.h"

#include "../../../fake_http_server.h"
#include "../../../manager/ui/user_answers.h"
#include "ai/chat_ai_engine.h"
#include "ai/token_counts.h"
#include "base/api_key_store.h"
#include "base/global.h"
#include "tools/chatai/engine/chatai_settings.h"
#include "tools/chatai/ui/chatai_controller.h"
#include "tools/chatai/ui/chatai_settings_viewer.h"
#include "tools/chatai/ui/chatai_viewer.h"
#include "widgets/tool_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace lexmera {
namespace {

using testing::FakeHttpServer;
using Request = FakeHttpServer::Request;
using Responder = FakeHttpServer::Responder;

// A tab that exports fixed text.
class SourceTab : public ToolWidget
{
public:
    // A registry entry whose exported contents are m_text. The chat tab reads source data through
    // save_contents, so clearing m_text changes what a later prompt sends.
    SourceTab(const QString &label, QString text) : ToolWidget(label, nullptr), m_text(text) {}
    std::optional<SavedContents> save_contents() override
    {
        // The expected prompts carry this text unchanged after the marker line, for example "KWIC
        // data\n".
        return SavedContents{".txt", m_text, {}};
    }
    SettingsModule &getSettings() override
    {
        // One static module, made on the first call and shared by every SourceTab.
        static SettingsModule module("source");
        return module;
    }
    QString m_text;
};

// Wraps JSON as one server-sent event: a "data: " prefix and a blank line to end it.
std::string sse(const std::string &json)
{
    return "data: " + json + "\n\n";
}

// A streamed chunk in chat-completions form. TEXT is pasted in raw, so it must hold no quote or
// backslash that would break the JSON.
std::string delta(const std::string &text)
{
    return sse(R"({"choices":[{"delta":{"content":")" + text + R"("},"finish_reason":null}]})");
}

// A whole, non-streamed answer that reports 11 prompt and 4 completion tokens.
std::string whole(const std::string &text)
{
    return R"({"choices":[{"message":{"role":"assistant","content":")" + text +
           R"("}}],"usage":{"prompt_tokens":11,"completion_tokens":4}})";
}

// Dereferences the group lookup without a check, so the module must define a "Controllers" group.
SettingsClass &controllers()
{
    return *chatai_settings::module().find("Controllers");
}

SettingsClass &preferences()
{
    return *chatai_settings::module().find("Preferences");
}

class ChatAITest : public ::testing::Test
{
protected:
    // The order matters. XDG_DATA_HOME points into dir before the settings reset. The credential
    // store, the .env path and the key variables are emptied, so "sk-test" for OpenAI is the only
    // key. The OpenAI base URL points at the local server. Streaming starts off, matching
    // answerWith's whole replies.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        Global::resetToDefaults();
        chatai_settings::module().resetToDefaults();
        setCredentialStore(std::make_shared<InMemoryCredentialStore>());
        setDotEnvPath(QString());
        for (const char *name :
             {"OPENAI_API_KEY", "GEMINI_API_KEY", "ANTHROPIC_API_KEY", "CLAUDE_API_KEY"})
            qunsetenv(name);
        store_api_key("OpenAI", "sk-test");
        ASSERT_TRUE(server.start());
        ChatAIEngine::Setup setup;
        setup.openaiBaseUrl = QString::fromStdString(server.url("/v1"));
        setup.chatTimeoutMs = 5000;
        ChatAIEngine::setSetup(setup);
        controllers().set("checkBoxStreamResponse", false);

        // Nine tabs are registered before ChatAI. The first test expects the source list in this
        // order, without Plot, Wordcloud and ChatAI itself.
        for (const char *label : {"KWIC", "Plot", "File View", "Cluster", "N-Gram", "Collocate",
                                  "Word", "Keyword", "Wordcloud"}) {
            sources.push_back(std::make_unique<SourceTab>(label, QString("%1 data\n").arg(label)));
            registry.insert(label, sources.back().get());
        }
        chat = std::make_unique<ChatAI>(nullptr);
        registry.insert("ChatAI", chat.get());
        chat->setToolRegistry(&registry);
    }
    // chat goes first so its request thread is waited for while the server still answers. Then the
    // engine setup and settings go back to defaults for the next test.
    void TearDown() override
    {
        chat.reset();
        server.stop();
        ChatAIEngine::setSetup(ChatAIEngine::Setup());
        chatai_settings::module().resetToDefaults();
        Global::resetToDefaults();
        qunsetenv("XDG_DATA_HOME");
    }

    // Every chat request answers with TEXT (whole).
    void answerWith(const std::string &text)
    {
        // Each chat request is answered with status 200 and one whole message. A later server.on
        // for the same route replaces this handler.
        server.on("POST", "/v1/chat/completions",
                  [text](const Request &, Responder &out) { out.reply(200, whole(text)); });
    }
    // Types PROMPT and presses Start; waits for the request to be handled.
    void send(const QString &prompt)
    {
        chat->chatController->textEdit->setPlainText(prompt);
        chat->chatController->pushButtonStart->click();
        waitIdle();
    }
    // Waits for both conditions because Stop enables Start while the request thread may still be
    // ending. The bound is 10 s. The short wait afterwards gives events queued by the finished
    // request a turn before the test reads the UI.
    void waitIdle()
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !chat->isRequestRunning() &&
                       chat->chatController->pushButtonStart->isEnabled();
            },
            10000));
        QTest::qWait(10);
    }
    // The messages of recorded request I.
    QJsonArray sentMessages(size_t i) const
    {
        // at(i) needs at least i+1 recorded requests. The body is parsed as JSON, and the
        // "messages" array comes back.
        return QJsonDocument::fromJson(QByteArray::fromStdString(server.requests().at(i).body))
            .object()
            .value("messages")
            .toArray();
    }
    QJsonObject sentBody(size_t i) const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(server.requests().at(i).body))
            .object();
    }
    QString lastUser(size_t i) const
    {
        const QJsonArray m = sentMessages(i);
        // The last message's content: the prompt as sent, with any source data added.
        return m.last().toObject().value("content").toString();
    }

    QTemporaryDir dir;
    FakeHttpServer server;
    ToolRegistry registry;
    std::vector<std::unique_ptr<SourceTab>> sources;
    std::unique_ptr<ChatAI> chat;
};

TEST_F(ChatAITest, SourceListLeavesOutPlotWordcloudAndItself)
{
    EXPECT_EQ(
        chat->chatController->sources(),
        (QStringList{"KWIC", "File View", "Cluster", "N-Gram", "Collocate", "Word", "Keyword"}));
    EXPECT_EQ(chat->chatController->comboBoxSource->currentText(), "KWIC");
    EXPECT_EQ(controllers().toStringList("comboBoxSources"), chat->chatController->sources());
    // A wanted name that is not offered: nothing current, the setting untouched.
    chat->chatController->set_sources({"KWIC", "Word"}, "Plot");
    EXPECT_EQ(chat->chatController->comboBoxSource->currentIndex(), -1);
    EXPECT_EQ(controllers().toString("comboBoxSource"), "KWIC");
    // The greeting names the model.
    EXPECT_TRUE(
        chat->chatViewer->textEditChatUI->toPlainText().contains("AI  (gpt-5-chat-latest)"));
    EXPECT_TRUE(chat->chatViewer->textEditChatUI->toPlainText().contains("How can I help?"));
}

TEST_F(ChatAITest, GuardsComeInOrder)
{
    // UserAnswers records every message shown. Each step below trips a different guard, so the
    // expected list also fixes their order.
    UserAnswers answers;
    // Clicked directly: an empty editor must warn without a request.
    chat->chatController->pushButtonStart->click(); // empty editor
    // Claude has no key, because SetUp stored one only for OpenAI.
    Global::AI().set("current_service", "Claude");
    send("hi");
    // Llamafile with no model path set.
    Global::AI().set("current_service", "Lexmera (Llamafile)");
    send("hi");
    Global::AI().set("current_service", "OpenAI");
    controllers().set("checkBoxUseSource", true);
    // Wordcloud is never offered as a source.
    controllers().set("comboBoxSource", "Wordcloud");
    send("hi");
    // Stop with nothing running gives the last warning in the list.
    chat->stop_response();
    QTest::qWait(30);
    EXPECT_EQ(answers.seen,
              (QStringList{"Warning: No prompt is given.",
                           "Warning: No API key has been supplied for Claude. Add the key in "
                           "Global AI settings.",
                           "Warning: No local AI model is selected. Please select an AI model in "
                           "the AI Model Manager.",
                           "Warning: The source is not available.",
                           "Warning: No response is being generated to stop."}));
    EXPECT_EQ(server.requestCount(), 0u);
    // The prompt stays in the editor when nothing went out.
    EXPECT_EQ(chat->chatController->textEdit->toPlainText(), "hi");
}

TEST_F(ChatAITest, SourceDataUnderTheRollingPolicyGoesOutOncePerConversation)
{
    answerWith("ok");
    controllers().set("checkBoxUseSource", true);
    // setupInterface reads checkBoxUseSource into the controls, so the source is used from the
    // first prompt.
    chat->chatController->setupInterface();
    send("Explain");
    // The format is the prompt, a colon, the marker line, then the tab's text.
    EXPECT_EQ(lastUser(0), "Explain:\n>>>SOURCE DATA>>>\nKWIC data\n");
    EXPECT_TRUE(chat->chatViewer->textEditChatUI->toPlainText().contains(
        "Explain\n\n**********************\nSource: KWIC\n**********************"));
    send("More");
    // A later prompt in the same conversation goes out without source data.
    EXPECT_EQ(lastUser(1), "More");
    // Clearing starts a new conversation, so the next prompt carries the source again.
    chat->clear_messages();
    send("Again");
    EXPECT_TRUE(lastUser(2).startsWith("Again:\n>>>SOURCE DATA>>>\n"));
    // Choosing another source sends its data with the next prompt.
    chat->chatController->comboBoxSource->setCurrentText("Word");
    // An empty prompt is accepted here and still sent, because the newly chosen source has data to
    // send.
    send("");
    EXPECT_EQ(lastUser(3), ":\n>>>SOURCE DATA>>>\nWord data\n");
    send("Then");
    EXPECT_EQ(lastUser(4), "Then");
    // A source without results still sends the marker.
    sources[6]->m_text.clear();
    chat->clear_tool();
    send("Empty");
    EXPECT_EQ(lastUser(5), "Empty:\n>>>SOURCE DATA>>>\n");
}

TEST_F(ChatAITest, RemovePolicySendsTheSourceEveryTimeWithTheSystemMessageAlone)
{
    answerWith("ok");
    controllers().set("checkBoxUseSource", true);
    controllers().set("radioButtonContextRemove", true);
    controllers().set("radioButtonContextRolling", false);
    chat->chatController->setupInterface();
    send("One");
    send("Two");
    // Under the remove policy the first exchange is not sent again. The second request holds only
    // the default system prompt and the new prompt with source data.
    const QJsonArray second = sentMessages(1);
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].toObject().value("role").toString(), "system");
    EXPECT_EQ(second[0].toObject().value("content").toString(),
              chatai_settings::defaultSystemPrompt());
    EXPECT_EQ(second[1].toObject().value("content").toString(),
              "Two:\n>>>SOURCE DATA>>>\nKWIC data\n");
}

TEST_F(ChatAITest, BudgetsTrimTheHistory)
{
    answerWith("ok");
    // Default model, no max tokens: 4096 - 1024 = 3072 tokens for all.
    const QString block = QString("word ").repeated(600);
    for (int i = 0; i < 6; ++i) {
        chat->messages.append("user", block);
        chat->messages.append("assistant", QString("answer %1").arg(i));
    }
    send("question");
    const QVector<ChatMessage> sent = chat->lastRequest().messages;
    EXPECT_LE(get_num_tokens_from_messages(sent, "gpt-5-chat-latest"), 3072);
    // Within 700 of the budget, less than one block: only as much old history as needed is
    // dropped.
    EXPECT_GT(get_num_tokens_from_messages(sent, "gpt-5-chat-latest"), 3072 - 700);
    EXPECT_EQ(sent.first().role, "system");
    EXPECT_EQ(sent.last().content, "question");

    // Max tokens at the limit: the budget is 1 and only the system message stays.
    controllers().set("checkBoxMaxTokens", true);
    controllers().set("spinBoxMaxTokens", 4096);
    send("short");
    // Two messages: the system message and the prompt. All history is dropped.
    EXPECT_EQ(chat->lastRequest().messages.size(), 2);
    // The request carries the chosen max_tokens of 4096.
    EXPECT_EQ(chat->lastRequest().max_tokens.value_or(0), 4096);
}

TEST_F(ChatAITest, OverflowQuestionShortensOrCancelsWithoutTouchingTheConversation)
{
    answerWith("ok");
    preferences().set("checkBoxShowWarnings", true);
    controllers().set("checkBoxMaxTokens", true);
    // A max-token value above the default 4096 limit leaves no room for the prompt, so the
    // overflow question is asked.
    controllers().set("spinBoxMaxTokens", 9999);
    chat->messages.append("user", "earlier");
    chat->messages.append("assistant", "reply");
    const QVector<ChatMessage> before = chat->messages.messages();
    {
        // Answers are given in order to the questions shown inside the block.
        UserAnswers answers({"Cancel"});
        send("too long for a budget of one");
        EXPECT_EQ(answers.count("Estimated Prompt Overflow: This prompt is estimated to exceed"),
                  1);
    }
    EXPECT_EQ(chat->messages.messages(), before);
    {
        // "Shorten and Send", then an empty answer to the message that shortening failed. Nothing
        // fits a budget this small, so nothing is sent.
        UserAnswers answers({"Shorten and Send", ""});
        send("too long for a budget of one");
        EXPECT_EQ(answers.count("Your prompt could not be shortened enough to fit. Please shorten "
                                "it manually."),
                  1);
    }
    EXPECT_EQ(chat->messages.messages(), before);
    EXPECT_EQ(server.requestCount(), 0u);
    {
        // "Send Anyway" sends the prompt as written. It is request 0, because the two attempts
        // before it sent nothing.
        UserAnswers answers({"Send Anyway"});
        send("sent whole");
    }
    EXPECT_EQ(lastUser(0), "sent whole");
}

TEST_F(ChatAITest, ContextWarningsTeachLimitsAndShowOnlyWithTheOption)
{
    UserAnswers answers;
    // The 8192 is learned under the current service and default model. The later 100 is below 128,
    // so it neither adds nor replaces an entry.
    chat->handle_engine_warning("This model's maximum context length is 8192 tokens.");
    chat->handle_engine_warning("maximum context length is 100 tokens");
    // A warning that is not about context is shown even with the option off. Context warnings stay
    // hidden until checkBoxShowWarnings is set.
    chat->handle_engine_warning("The service is unavailable.");
    QTest::qWait(30);
    EXPECT_EQ(answers.seen, QStringList{"Warning: The service is unavailable."});
    EXPECT_EQ(learned_context_limits(Global::AI()),
              (QVariantMap{{"OpenAI:gpt-5-chat-latest", 8192}}));
    preferences().set("checkBoxShowWarnings", true);
    // With the option on, a context warning is shown with the advice text added after a blank
    // line.
    chat->handle_engine_warning("Too many tokens");
    QTest::qWait(30);
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_TRUE(answers.seen[1].endsWith(
        "Too many tokens\n\nThe API reported a context-window limit issue. You can try 'Shorten "
        "and Send', reduce max output tokens, or clear prior context."));
}

TEST_F(ChatAITest, TwoFailedRequestsAreJoinedInTheThird)
{
    int calls = 0;
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) {
        // The first two requests fail with status 500, and the third one succeeds.
        if (++calls <= 2)
            out.reply(500, R"({"error":{"message":"boom"}})");
        else
            out.reply(200, whole("fine"));
    });
    UserAnswers answers;
    send("first");
    send("second");
    send("third");
    const QJsonArray third = sentMessages(2);
    // The failed prompts stay in the conversation and are joined as one user run. The third
    // request has three messages: system, "first second" and "third".
    ASSERT_EQ(third.size(), 3);
    EXPECT_EQ(third[1].toObject().value("content").toString(), "first second");
    EXPECT_EQ(third[2].toObject().value("content").toString(), "third");
    EXPECT_GE(answers.seen.size(), 2); // the service's warnings of both failures
    EXPECT_EQ(chat->messages.messages().last(), (ChatMessage{"assistant", "fine"}));
}

TEST_F(ChatAITest, RefusedMaxTokensIsResentWithoutThemOnceConfirmed)
{
    int calls = 0;
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) {
        if (++calls == 1)
            out.reply(400, R"({"error":{"message":"Unsupported parameter: 'max_tokens'."}})");
        else
            out.reply(200, whole("answer"));
    });
    controllers().set("checkBoxMaxTokens", true);
    chat->chatController->setupInterface();
    // Pressing Start directly instead of send(), because two requests must be seen before waiting
    // for idle.
    UserAnswers answers({"Retry Without Token Limit"});
    chat->chatController->textEdit->setPlainText("prompt");
    chat->chatController->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() >= 2; }, 10000));
    waitIdle();
    EXPECT_EQ(answers.count("Max Token Limit Not Supported: This model does not support explicit "
                            "max token limit parameters."),
              1);
    // The resend leaves out both token parameters, and the setting is switched off, so later
    // requests leave them out too.
    EXPECT_FALSE(sentBody(1).contains("max_tokens") ||
                 sentBody(1).contains("max_completion_tokens"));
    EXPECT_EQ(lastUser(1), "prompt");
    EXPECT_FALSE(controllers().toBool("checkBoxMaxTokens"));
    EXPECT_FALSE(chat->chatController->spinBoxMaxTokens->isEnabled());
    // The answer stands under the refused request's header: one "You" header.
    EXPECT_EQ(chat->chatViewer->textEditChatUI->toPlainText().count("You"), 1);
    EXPECT_EQ(chat->messages.messages().last(), (ChatMessage{"assistant", "answer"}));
    send("later");
    EXPECT_FALSE(sentBody(2).contains("max_tokens") ||
                 sentBody(2).contains("max_completion_tokens"));
}

TEST_F(ChatAITest, StreamedAnswersAreShownAndRecordedUnlessBlank)
{
    std::string next = "Hello";
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) {
        out.begin();
        out.send(delta(next));
        out.send(delta(" there"));
        out.send("data: [DONE]\n\n");
        out.end();
    });
    controllers().set("checkBoxStreamResponse", true);
    // The spy records every time message the tab emits, and the loop below looks for the one
    // naming ChatAI results.
    QSignalSpy times(chat.get(), &ToolWidget::signalTime);
    send("hi");
    EXPECT_TRUE(chat->chatViewer->textEditChatUI->toPlainText().contains("Hello there"));
    EXPECT_EQ(chat->messages.messages().last(), (ChatMessage{"assistant", "Hello there"}));
    // After a successful request the prompt editor is emptied.
    EXPECT_TRUE(chat->chatController->textEdit->toPlainText().isEmpty());
    bool reported = false;
    for (const QList<QVariant> &t : times)
        reported = reported || t.at(0).toString() == "Time taken (creating ChatAI results): ";
    EXPECT_TRUE(reported);

    next = " ";
    // This handler streams only spaces. A blank answer is not recorded, so the conversation ends
    // with the user's prompt.
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) {
        out.begin();
        out.send(delta("  "));
        out.send("data: [DONE]\n\n");
        out.end();
    });
    send("blank please");
    EXPECT_EQ(chat->messages.messages().last(), (ChatMessage{"user", "blank please"}));
}

TEST_F(ChatAITest, StopEnablesStartAndTheStreamEnds)
{
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) {
        out.begin();
        out.send(delta("partial"));
        // hold keeps the connection open, so the answer never ends by itself.
        out.hold();
    });
    controllers().set("checkBoxStreamResponse", true);
    QSignalSpy status(chat.get(), &ToolWidget::signalStatus);
    chat->chatController->textEdit->setPlainText("go");
    chat->chatController->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->chatViewer->textEditChatUI->toPlainText().contains("partial"); },
        10000));
    EXPECT_FALSE(chat->chatController->pushButtonStart->isEnabled());
    {
        UserAnswers answers;
        // Stop enables Start at once, without waiting for the thread.
        chat->stop_response();
        EXPECT_TRUE(chat->chatController->pushButtonStart->isEnabled());
        // While the old thread still ends, a submit waits.
        if (chat->isRequestRunning()) {
            chat->submit_message();
            EXPECT_EQ(answers.count("Wait for the previous action to finish."), 1);
        }
        waitIdle();
    }
    bool stopped = false;
    for (const QList<QVariant> &s : status)
        stopped = stopped || s.at(0).toString() == "Response stopped.";
    EXPECT_TRUE(stopped);
    // The text streamed before Stop is kept as the assistant's message.
    EXPECT_EQ(chat->messages.messages().last(), (ChatMessage{"assistant", "partial"}));
}

TEST_F(ChatAITest, EachAnswerFollowsItsOwnRequestAndClearKeepsLateAnswersOut)
{
    std::mutex mutex;
    std::condition_variable go;
    bool release = false;
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) {
        out.begin();
        out.send(delta("streamed"));
        std::unique_lock<std::mutex> lock(mutex);
        // The handler blocks for up to 5 s, until the test sets release, so the clear below
        // happens mid-answer.
        go.wait_for(lock, std::chrono::seconds(5), [&] { return release; });
        out.send(delta(" answer"));
        out.send("data: [DONE]\n\n");
        out.end();
    });
    controllers().set("checkBoxStreamResponse", true);
    chat->chatController->textEdit->setPlainText("go");
    chat->chatController->pushButtonStart->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return chat->chatViewer->textEditChatUI->toPlainText().contains("streamed"); },
        10000));
    // The option changes and the conversation is cleared mid-answer.
    chat->chatController->checkBoxStreamResponse->setChecked(false);
    chat->clear_messages();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    go.notify_all();
    waitIdle();
    EXPECT_TRUE(chat->chatViewer->textEditChatUI->toPlainText().contains(" answer"));
    EXPECT_TRUE(chat->messages.isEmpty());
}

TEST_F(ChatAITest, EndingTheProgramDuringARequestWaitsForItsThread)
{
    // The request is never answered, so the thread is still running when chat is destroyed.
    server.on("POST", "/v1/chat/completions", [&](const Request &, Responder &out) { out.hold(); });
    chat->chatController->textEdit->setPlainText("never answered");
    chat->chatController->pushButtonStart->click();
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    // A QPointer becomes null once the QThread object is deleted. That shows destroying chat
    // waited for the thread and then deleted it.
    QPointer<QThread> thread = chat->objThread;
    ASSERT_TRUE(thread && thread->isRunning());
    chat.reset();
    EXPECT_TRUE(thread.isNull());
}

TEST_F(ChatAITest, CloudNoticeShowsOncePerRun)
{
    // The notice is off, or the service is local: no notice. A cloud service shows it once, and
    // the second call returns false.
    Global::AI().set("show_ai_service_warning", false);
    EXPECT_FALSE(chat->show_api_warning());
    Global::AI().set("show_ai_service_warning", true);
    Global::AI().set("current_service", "LM Studio (Bridge)");
    EXPECT_FALSE(chat->show_api_warning());
    Global::AI().set("current_service", "Google Gemini");
    EXPECT_TRUE(chat->show_api_warning());
    EXPECT_FALSE(chat->show_api_warning());
    // Closes the notice box, which is still open as a top-level widget, so it does not outlive the
    // test.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->close();
}

TEST_F(ChatAITest, LocalModelNames)
{
    Global::AI().set("current_service", "Lexmera (Llamafile)");
    EXPECT_EQ(chat->current_model_name(), "LocalAI");
    Global::AI().set("llamafile_model_path", dir.filePath("elsewhere/My-Model.Q4.gguf"));
    EXPECT_EQ(chat->current_model_name(), "LocalAI-My-Model.Q4");
    Global::AI().set("current_service", "LM Studio (Bridge)");
    EXPECT_EQ(chat->current_model_name(), "LMStudio");
    Global::AI().set("current_service", "Claude");
    EXPECT_EQ(chat->current_model_name(), "claude-sonnet-4-6");
}

TEST_F(ChatAITest, PromptEditorKeysAndPlainTextPaste)
{
    auto editor = std::make_unique<chatai::TextEditKeyPress>();
    chatai::TextEditKeyPress *edit = editor.get();
    QSignalSpy submitted(edit, &chatai::TextEditKeyPress::signalSubmit);
    edit->setPlainText("ab");
    edit->moveCursor(QTextCursor::End);
    // Return alone adds a line break. Shift+Return and Shift+keypad Enter submit without changing
    // the text.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->toPlainText(), "ab\n");
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(submitted.count(), 2);
    EXPECT_EQ(edit->toPlainText(), "ab\n");

    // The clipboard takes ownership of mime. The HTML form has bold, and the text form does not.
    auto *mime = new QMimeData;
    mime->setHtml("<b>bold</b> text");
    mime->setText("bold text");
    QApplication::clipboard()->setMimeData(mime);
    // Ctrl+Shift+V and Meta+Shift+V both paste the text form, with no bold formatting.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->toPlainText(), "ab\nbold text");
    EXPECT_FALSE(edit->toHtml().contains("font-weight:600"));
    QTest::keyClick(edit, Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(edit->toPlainText(), "ab\nbold textbold text");

    // The last menu entry pastes as plain text, and it is disabled once the clipboard is empty.
    std::unique_ptr<QMenu> menu(edit->createPromptContextMenu());
    EXPECT_EQ(menu->actions().last()->text(), "Paste as Plain Text");
    EXPECT_TRUE(menu->actions().last()->isEnabled());
    QApplication::clipboard()->clear();
    std::unique_ptr<QMenu> empty(edit->createPromptContextMenu());
    EXPECT_FALSE(empty->actions().last()->isEnabled());
}

TEST_F(ChatAITest, SavedPromptsAreKeyedByTheirFirstSixCharacters)
{
    chatai::Controller *bar = chat->chatController;
    bar->textEdit->setPlainText("   ");
    // A prompt of spaces is not saved, so only the first entry stays.
    bar->save_prompt();
    EXPECT_EQ(bar->comboBoxCustomPrompt->count(), 1);
    bar->textEdit->setPlainText("Summarise the hits");
    bar->save_prompt();
    bar->textEdit->setPlainText("Summarise briefly");
    bar->save_prompt();
    // Both prompts share the key "Summar", so the stored map keeps only the later text. The combo
    // box still lists two numbered entries, each bringing back its own text.
    EXPECT_EQ(bar->comboBoxCustomPrompt->itemText(1), "1: Summar");
    EXPECT_EQ(bar->comboBoxCustomPrompt->itemText(2), "2: Summar");
    EXPECT_EQ(controllers().toMap("comboBoxCustomPrompts").value("Summar").toString(),
              "Summarise briefly");
    bar->comboBoxCustomPrompt->setCurrentIndex(1);
    EXPECT_EQ(bar->textEdit->toPlainText(), "Summarise the hits");
    bar->comboBoxCustomPrompt->setCurrentIndex(2);
    EXPECT_EQ(bar->textEdit->toPlainText(), "Summarise briefly");
}

TEST_F(ChatAITest, BoxesFollowTheirSwitches)
{
    chatai::Controller *bar = chat->chatController;
    // The three boxes start disabled and are enabled when their check boxes are ticked. Ticking
    // also writes the setting.
    EXPECT_FALSE(bar->comboBoxSource->isEnabled());
    EXPECT_FALSE(bar->spinBoxMaxTokens->isEnabled());
    EXPECT_FALSE(bar->spinBoxTemp->isEnabled());
    bar->checkBoxUseSource->setChecked(true);
    bar->checkBoxMaxTokens->setChecked(true);
    bar->checkBoxTempOn->setChecked(true);
    EXPECT_TRUE(bar->comboBoxSource->isEnabled());
    EXPECT_TRUE(bar->spinBoxMaxTokens->isEnabled());
    EXPECT_TRUE(bar->spinBoxTemp->isEnabled());
    EXPECT_TRUE(controllers().toBool("checkBoxUseSource"));
}

TEST_F(ChatAITest, TokenLabelsCountPerRequestAndInTotal)
{
    chatai::Viewer *view = chat->chatViewer;
    view->update_token_counts(10, 20);
    view->update_token_counts(5, 7);
    // Each label shows the last request's number and a running total. The total label adds both
    // totals: 15 + 27 = 42. Clearing resets it to 0.
    EXPECT_EQ(view->labelPromptTokens->text(), "Prompt Tokens: 5 (Tot=15) ");
    EXPECT_EQ(view->labelCompletionTokens->text(), "Completion Tokens: 7 (Tot=27) ");
    EXPECT_EQ(view->labelTotalTokens->text(), "Total Tokens: 42");
    chat->clear_messages();
    EXPECT_EQ(view->labelTotalTokens->text(), "Total Tokens: 0");
}

TEST_F(ChatAITest, SettingsPageResetBringsBackThePromptOfItsLastShowing)
{
    ChatAISettingsViewer page;
    page.setupInterface();
    // Editing writes the setting at once, without Apply.
    page.plainTextEditSystemPrompt->setPlainText("Be terse.");
    EXPECT_EQ(preferences().toString("plainTextEditSystemPrompt"), "Be terse.");
    // Reset restores the default prompt in both the editor and the setting.
    page.pushButtonReset->click();
    EXPECT_EQ(page.plainTextEditSystemPrompt->toPlainText(),
              chatai_settings::defaultSystemPrompt());
    EXPECT_EQ(preferences().toString("plainTextEditSystemPrompt"),
              chatai_settings::defaultSystemPrompt());
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    // Apply emits updateSettings once, naming the "chatai" module.
    page.applyButton()->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.first().first().toString(), "chatai");
}

} // namespace
} // namespace lexmera
