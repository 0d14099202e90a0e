// ChatAIEngine: the one client through which every AI feature reaches the
// service that Global.AI.current_service names: OpenAI, Google Gemini (its
// OpenAI-compatible interface), Claude (its Messages interface), LM Studio,
// or the llamafile server that the class starts and stops itself. One engine
// serves one request: built with the request record and a copy of the AI
// settings, it prepares a client, checks that the request can be sent, sends
// it, and reports the answer whole or chunk by chunk, token counts, progress,
// time, statuses and warnings by signal, ending every run with progress 100
// and signalFinished. No key ever appears in a signal's text.
//
// The OpenAI-compatible requests live in chat_ai_engine.cpp, Claude in
// chat_ai_engine_claude.cpp, the llamafile server in llamafile_server.cpp;
// HTTP goes through base/http_client.h.
//
// Threads: build on the interface thread (or pass the settings copy), then
// run in one worker thread; stop_response may come from any thread. The
// llamafile server state is class-wide and guarded by one lock.
#pragma once

#include "ai/ai_params.h"
#include "base/get_base_names.h"
#include "base/global.h"
#include "base/settings_class.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace lexmera {

class OpenAICompatibleClient;

class ChatAIEngine : public QObject
{
    Q_OBJECT
public:
    // Service names as the AI page shows them and Global.AI stores them.
    static QString SERVICE_OPENAI() { return QStringLiteral("OpenAI"); }
    static QString SERVICE_GEMINI() { return QStringLiteral("Google Gemini"); }
    static QString SERVICE_CLAUDE() { return QStringLiteral("Claude"); }
    static QString SERVICE_LLAMAFILE() { return QStringLiteral("Lexmera (Llamafile)"); }
    static QString SERVICE_LMSTUDIO() { return QStringLiteral("LM Studio (Bridge)"); }
    // Default base addresses of the Gemini and Claude interfaces.
    static QString GEMINI_OPENAI_BASE_URL()
    {
        return QStringLiteral("https://generativelanguage.googleapis.com/v1beta/openai/");
    }
    static QString CLAUDE_BASE_URL() { return QStringLiteral("https://api.anthropic.com/v1"); }

    // Transport and local-server settings that tests replace; the defaults
    // are the program's. Set before engines run (any thread, under a lock).
    struct Setup
    {
        QString openaiBaseUrl = QStringLiteral("https://api.openai.com/v1");
        QString caFile; // PEM roots for HTTPS instead of the system store
        // Idle limits of the requests, in milliseconds.
        int chatTimeoutMs = 600000;
        int claudeWholeTimeoutMs = 120000;
        int claudeStreamTimeoutMs = 180000;
        int modelsTimeoutMs = 30000;
        // The llamafile server: the resource tree holding binaries/ (empty:
        // the program's), the system kind, and the readiness schedule.
        QString resourceRoot;
        OsKind os = currentOs();
        int firstWaitProbes = 30;
        int secondWaitProbes = 30;
        int probePauseMs = 500;
        double probeTimeoutSeconds = 2.0;
    };
    static void setSetup(const Setup &setup);
    static Setup setup();

    // REQUEST: the record, or none for an engine that only lists models. AI:
    // the AI settings to use (a copy of Global.AI taken now by default).
    explicit ChatAIEngine(std::optional<AIParams> request = std::nullopt,
                          const SettingsClass &ai = Global::AI(), QObject *parent = nullptr);
    ~ChatAIEngine() override;

    // Demo mode for the next run: canned answers, no service, no preflight.
    void configure_run(bool demo = true);
    bool demo() const { return m_demo; }
    // The normalised current service, and whether a client is prepared.
    QString service() const { return m_service; }
    bool hasClient() const;

    // The thread's entry: prepares the client, then get_response(demo).
    void run_get_response();
    // Re-emits kept statuses, runs the preflight (unless DEMO) and the
    // request, whole or streamed as the record says.
    void get_response(bool demo = true);
    void get_static_response(bool demo = false);
    void get_streamed_response(bool demo = false);
    void get_static_response_claude();
    void get_streamed_response_claude();
    // Emits "Stopping response..." and sets the stop flag; any thread. Only
    // streamed answers react to it.
    void stop_response();

    // The sorted model names of SERVICE (empty: the engine's). Blocks the
    // calling thread; a failure gives an empty list and a warning.
    QStringList get_models(const QString &service = QString());

    // One GET of URL: true exactly when the status is 200 within TIMEOUT
    // seconds.
    static bool is_api_running(const QString &url, double timeout = 2.0);

    // Stops the llamafile server that the engine started (FORCE: also one it
    // did not start). Any thread; blocks up to about 10 seconds.
    static void shutdown_llamafile_server(bool force = false);

    // Alias table: a known alias (trimmed, any case) gives its service;
    // anything else comes back unchanged.
    static QString _normalize_service(const QString &service);
    // Text of an OpenAI-compatible message or delta content.
    static QString _normalize_content_to_text(const QJsonValue &content);

    // Local endpoints (llamafile, LM Studio): localhost, 0.0.0.0 and :: as
    // host become 127.0.0.1; everything else is kept; text that does not
    // parse comes back trimmed.
    static QString _normalize_local_endpoint(const QString &endpoint);
    struct LlamafileEndpoint
    {
        QString endpoint; // normalised, no trailing "/", with the port
        QString host;     // as written, lower case, without IPv6 brackets
        int port = 8080;  // as written, else 8080
    };
    // The endpoint record, or none with MESSAGE set to the user's text.
    static std::optional<LlamafileEndpoint> _parse_llamafile_endpoint(const QString &text,
                                                                      QString *message);
    // The host the server is started on: 127.0.0.1 for localhost, 0.0.0.0
    // and ::, so that it never listens on every interface.
    static QString llamafileServerHost(const QString &host);
    // The readiness probe: GET of ENDPOINT + "/models" answers 200.
    static bool _llamafile_api_ready(const QString &endpoint);
    // The server's command line as separate arguments.
    static QStringList _build_llamafile_command(const QString &program, const QString &model,
                                                const QString &host, int port, bool cpuOnly);

signals:
    void signalFinished();
    void signalProgress(int progress);
    void signalWarning(const QString &message);
    void signalMaxTokensUnsupported(const QString &message);
    void signalTemperatureUnsupported(const QString &message);
    void signalResponse(const QString &text);
    void signalTokens(int promptTokens, int completionTokens);
    void signalTime(const QString &label, double seconds);
    void signalStatus(const QString &text);

private:
    struct ServiceFailure;
    bool _initialize_client_if_needed(const QString &explicitService = QString(),
                                      std::unique_ptr<OpenAICompatibleClient> *forCaller = nullptr);
    std::unique_ptr<OpenAICompatibleClient> makeClient(const QString &service, QString *status);
    QString _resolve_model_for_service() const;
    QString resolveKey(const QString &service) const;
    bool _preflight_validate_request();
    QJsonObject chatBody(const QString &model, bool stream, bool limitAsCompletionTokens) const;
    void classifyFailure(const ServiceFailure &failure, bool *special);
    QStringList modelsFromOpenAICompatible(const QString &service);
    QStringList get_models_claude();
    QJsonObject _build_claude_messages_payload(bool stream) const;
    QString claudeBaseUrl(QString *refused) const;
    void endWithoutKey();
    // A base address from the environment is used only over HTTPS, or over
    // plain HTTP to this computer (a loopback address or localhost).
    static bool acceptableBaseUrl(const QString &url);

    // Makes the local server ready; false after it has warned of the cause
    // (then the preflight check adds no warning of its own).
    bool _ensure_llamafile_server_running();
    QString _resolve_llamafile_model_path() const;

    void _emit_status(const QString &text);
    void emitWarning(const QString &text);
    // TEXT with every key the engine could send replaced by "***".
    QString redacted(QString text) const;
    void finishRun(int prompt, int completion, const QString &timeLabel, double seconds);

    std::optional<AIParams> m_request;
    SettingsClass m_ai;
    bool m_demo = true;
    QString m_service;
    std::unique_ptr<OpenAICompatibleClient> m_client;
    QString m_clientService;
    std::atomic<bool> m_stop{false};
    bool m_llamafileWarned = false; // this run's server step named a problem
    QMutex m_statusMutex;           // stop_response keeps a status from another thread
    QStringList m_keptStatuses;
};

} // namespace lexmera
