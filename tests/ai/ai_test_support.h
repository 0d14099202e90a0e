// Test support for the AI engine: a recorder of every engine signal in the
// order they came, and a fixture that gives each test clean AI settings, an
// in-memory credential store, no key or address variables, its own ".env"
// path and a local fake service (OpenAI's base address points at it).
#pragma once

#include "../fake_http_server.h"
#include "ai/chat_ai_engine.h"
#include "base/api_key_store.h"
#include "base/global.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace lexmera::testing {

// "signal:argument" entries, e.g. "warning:...", "response:...",
// "tokens:9,12", "progress:100", "finished". Safe from any thread.
class EngineRecorder
{
public:
    explicit EngineRecorder(ChatAIEngine &engine)
    {
        const auto add = [this](const QString &entry) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events << entry;
        };
        const auto direct = Qt::DirectConnection;
        QObject::connect(
            &engine, &ChatAIEngine::signalFinished, &engine, [add] { add("finished"); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalProgress, &engine,
            [add](int p) { add("progress:" + QString::number(p)); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalWarning, &engine,
            [add](const QString &w) { add("warning:" + w); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalMaxTokensUnsupported, &engine,
            [add](const QString &m) { add("maxTokens:" + m); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalTemperatureUnsupported, &engine,
            [add](const QString &m) { add("temperature:" + m); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalResponse, &engine,
            [add](const QString &r) { add("response:" + r); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalTokens, &engine,
            [add](int p, int c) { add(QStringLiteral("tokens:%1,%2").arg(p).arg(c)); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalTime, &engine,
            [add](const QString &label, double) { add("time:" + label); }, direct);
        QObject::connect(
            &engine, &ChatAIEngine::signalStatus, &engine,
            [add](const QString &s) { add("status:" + s); }, direct);
    }

    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // The entries of one kind, without their prefix.
    QStringList of(const QString &kind) const
    {
        QStringList out;
        for (const QString &event : events()) {
            if (event.startsWith(kind + ":"))
                out << event.mid(kind.size() + 1);
        }
        return out;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

inline const char *const kAiVariables[] = {
    "OPENAI_API_KEY",     "GEMINI_API_KEY",         "ANTHROPIC_API_KEY",   "CLAUDE_API_KEY",
    "ANTHROPIC_BASE_URL", "GEMINI_OPENAI_BASE_URL", "LLAMAFILE_MODEL_PATH"};

class AiEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Global::resetToDefaults();
        setCredentialStore(std::make_shared<InMemoryCredentialStore>());
        for (const char *name : kAiVariables)
            qunsetenv(name);
        ASSERT_TRUE(dir.isValid());
        setDotEnvPath(dir.filePath(".env"));
        ASSERT_TRUE(server.start());
        ChatAIEngine::Setup setup;
        setup.openaiBaseUrl = QString::fromStdString(server.url("/v1"));
        setup.chatTimeoutMs = 5000;
        setup.modelsTimeoutMs = 5000;
        setup.claudeWholeTimeoutMs = 5000;
        setup.claudeStreamTimeoutMs = 5000;
        ChatAIEngine::setSetup(setup);
    }
    void TearDown() override
    {
        server.stop();
        ChatAIEngine::shutdown_llamafile_server();
        ChatAIEngine::setSetup(ChatAIEngine::Setup());
        for (const char *name : kAiVariables)
            qunsetenv(name);
        setDotEnvPath(QString());
        Global::resetToDefaults();
    }

    // Runs one request outside demo mode; what the engine emitted, in order.
    static QStringList run(const AIParams &params)
    {
        ChatAIEngine engine(params);
        EngineRecorder recorder(engine);
        engine.configure_run(false);
        engine.run_get_response();
        return recorder.events();
    }
    // Runs a streamed request in another thread, calls stop_response once
    // the first chunk has come, and returns what the engine emitted (empty
    // with a test failure when the run does not end).
    static QStringList runAndStopAfterFirstChunk(const AIParams &params)
    {
        ChatAIEngine engine(params);
        EngineRecorder recorder(engine);
        engine.configure_run(false);
        auto running = std::async(std::launch::async, [&] { engine.run_get_response(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.of("response").isEmpty(); }, 5000));
        engine.stop_response();
        const bool ended = running.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        EXPECT_TRUE(ended);
        return ended ? recorder.events() : QStringList();
    }
    // The events of one kind, without their prefix.
    static QStringList only(const QStringList &events, const QString &kind)
    {
        QStringList out;
        for (const QString &e : events) {
            if (e.startsWith(kind + ":"))
                out << e.mid(kind.size() + 1);
        }
        return out;
    }
    static void useService(const QString &service) { Global::AI().set("current_service", service); }
    static AIParams request(const QString &user, bool stream = false)
    {
        AIParams params;
        params.messages = {{"system", "Answer with words."}, {"user", user}};
        params.streamResponse = stream;
        return params;
    }
    // The JSON body of recorded request I.
    QJsonObject body(size_t i) const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(server.requests().at(i).body))
            .object();
    }
    static std::string chatReply(const std::string &content, bool usage = true)
    {
        std::string reply =
            R"({"choices":[{"message":{"role":"assistant","content":)" + content + "}}]";
        if (usage)
            reply += R"(,"usage":{"prompt_tokens":11,"completion_tokens":4})";
        return reply + "}";
    }

    QTemporaryDir dir;
    FakeHttpServer server;
};

} // namespace lexmera::testing
