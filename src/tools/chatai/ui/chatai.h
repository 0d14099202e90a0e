// The "ChatAI" tab: a conversation with the language model of the current AI
// service. The user types a prompt (optionally with another tab's exported
// results as source data); the tab fits the conversation into the model's
// context window, sends each request through one ChatAIEngine in a thread of
// its own, shows the answer whole or as it streams, offers to send the prompt
// again when a model refuses the max-token or temperature parameter, and
// learns context limits from the service's warnings. It also shows, once per
// run, the notice that cloud calls may be charged.
//
// Rules of the conversation: tools/chatai/engine/chatai_conversation.h. Its
// widgets: chatai_controller.h and chatai_viewer.h.
// Interface thread only; the engine reaches the tab through queued signals.
#pragma once

#include "ai/ai_params.h"
#include "tools/chatai/engine/chatai_conversation.h"
#include "widgets/tool_widget.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>

#include <optional>

namespace lexmera {

class ChatAIEngine;
class WebGripSplitter;

namespace chatai {
class Controller;
class Viewer;
} // namespace chatai

class ChatAI : public ToolWidget
{
    Q_OBJECT
public:
    // corpusPath: ignored (the tab needs no corpus); demo: whether requests
    // run in the engine's demo mode (off in the program).
    explicit ChatAI(QWidget *mainWindow, const QString &corpusPath = QString(), bool demo = false);
    // A request still running is stopped (its transfers aborted) and its
    // thread waited for.
    ~ChatAI() override;

    chatai::Controller *chatController = nullptr;
    chatai::Viewer *chatViewer = nullptr;
    // The conversation sent with the next request.
    ChatConversation messages;

    // Tool widget operations.
    void setupInterface() override;
    void setFocus() override;
    void clear_tool() override;
    void copy_contents() override;
    void select_all_contents() override;
    std::optional<SavedContents> save_contents() override;
    void setCorpusPath(const QString &path) override;
    bool hasDataTables() const override { return false; }
    SettingsModule &getSettings() override;
    void setToolRegistry(const ToolRegistry *registry) override;

    // Once per run, while a cloud service is current and
    // Global.AI.show_ai_service_warning is on, shows the notice that cloud
    // calls may be charged. Returns whether it showed it now.
    bool show_api_warning();

    // Start (or Shift+Enter): the guards, the prompt with its source data,
    // the budget and the trimmed history, the estimate, then the request.
    void submit_message();
    // Stop: sets the running engine's stop flag and enables Start.
    void stop_response();
    // Clear: transcript, counters and conversation emptied, greeting shown.
    void clear_messages();
    // A warning of the engine: context warnings teach a limit and show only
    // with the context-warnings option; others show unchanged.
    void handle_engine_warning(const QString &message);
    // A response of the running request: a whole answer or a chunk.
    void show_response(const QString &text);
    // The finish handling of a request whose thread has ended.
    void threadFinished();
    void retry_without_max_tokens();
    void retry_without_temperature();

    // Whether the current cloud service has a key (stored or from the
    // environment); true for the local services.
    bool has_api_key() const;
    // The model name that headers, requests, counts and limits use.
    QString current_model_name() const;
    // "LocalAI", or "LocalAI-" and the chosen local model's name.
    static QString local_model_name();
    // A modal box titled "Warning", shown at once.
    void showWarning(const QString &message);

    bool isDemo() const { return m_demo; }
    bool isRequestRunning() const { return objThread && objThread->isRunning(); }
    // The record of the last request sent (tests).
    const AIParams &lastRequest() const { return m_lastRequest; }

private:
    enum Resend { NoResend = 0, WithoutMaxTokens = 1, WithoutTemperature = 2 };

    // The request whose responses arrive now.
    struct RequestState
    {
        bool stream = false;
        quint64 conversation = 0; // the conversation it belongs to
        QString buffer;           // streamed text so far
        bool finishHandled = true;
    };

    void showGreeting();
    void rebuildSources();
    QString systemPrompt() const;
    void startRequest(const AIParams &params, bool withHeaders, const QString &shownPrompt);
    void askResend(Resend kind, const QString &message);
    void startDueResend();
    // Takes away the AI header of a request that ended without an answer
    // and will not be sent again.
    void dropUnansweredHeader();

    bool m_demo;
    bool m_apiWarningPending = true;
    bool m_sourceSent = false;
    int m_dueResend = NoResend;
    bool m_askingResend = false;
    // Where the AI header of the request in flight begins, until an answer
    // shows under it.
    std::optional<int> m_unansweredHeader;
    quint64 m_conversation = 0; // counts Clears: answers of older ones stay out
    RequestState m_request;
    QElapsedTimer m_started;
    AIParams m_lastRequest;
    QPointer<ChatAIEngine> m_engine;
    WebGripSplitter *m_splitter = nullptr;
};

} // namespace lexmera
