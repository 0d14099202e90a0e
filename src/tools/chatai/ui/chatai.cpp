// The "ChatAI" tab widget: submitting, answers, stop, clear and resends.
#include "tools/chatai/ui/chatai.h"

#include "ai/chat_ai_engine.h"
#include "ai/token_counts.h"
#include "base/api_key_store.h"
#include "base/get_base_names.h"
#include "base/global.h"
#include "base/http_client.h"
#include "manager/ai_model_entries.h"
#include "tools/chatai/engine/chatai_settings.h"
#include "tools/chatai/ui/chatai_controller.h"
#include "tools/chatai/ui/chatai_viewer.h"
#include "widgets/message_box_parent.h"
#include "widgets/tool_registry.h"
#include "widgets/web_grip_splitter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QThread>

#include <algorithm>

namespace lexmera {

namespace {

// Shown when Start is pressed while a request's thread is still running or its finish handling has
// not yet run.
const QString kWait = QStringLiteral("Wait for the previous action to finish.");
// Answer room kept free when no max-token limit is set.
constexpr int kDefaultReserve = 1024;

// Looks up the "Controllers" class of the process-wide module and dereferences the result as is,
// so the module must hold a class of that name.
SettingsClass &controllers()
{
    return *chatai_settings::module().find(QStringLiteral("Controllers"));
}

// Looks up "Preferences" the same way; it holds the system prompt and the context-warning switch.
SettingsClass &preferences()
{
    return *chatai_settings::module().find(QStringLiteral("Preferences"));
}

// These three services need an API key and are the ones the charges notice is about; LM Studio,
// llamafile and any other value count as local.
bool isCloudService(const QString &service)
{
    return service == ChatAIEngine::SERVICE_OPENAI() || service == ChatAIEngine::SERVICE_GEMINI() ||
           service == ChatAIEngine::SERVICE_CLAUDE();
}

// Used only to compare paths: trims, turns backslashes into slashes and lowercases, so
// "C:\Models\A.gguf " and "c:/models/a.gguf" match.
QString comparablePath(QString path)
{
    return path.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/')).toLower();
}

// The request record with the prompt bar's limits as they are set now.
AIParams requestFromSettings(const QVector<ChatMessage> &conversation, const QString &model)
{
    const SettingsClass &c = controllers();
    AIParams params;
    params.model = model;
    params.messages = conversation;
    // max_tokens and temperature stay empty unless their check boxes are on; 100 and 0.7 apply
    // only when the spin-box values are missing from the settings.
    if (c.toBool(QStringLiteral("checkBoxMaxTokens")))
        params.max_tokens = c.toInt(QStringLiteral("spinBoxMaxTokens"), 100);
    if (c.toBool(QStringLiteral("checkBoxTempOn")))
        params.temperature = c.toDouble(QStringLiteral("spinBoxTemp"), 0.7);
    // Streaming counts as on when the setting is missing.
    params.streamResponse = c.toBool(QStringLiteral("checkBoxStreamResponse"), true);
    return params;
}

} // namespace

ChatAI::ChatAI(QWidget *mainWindow, const QString &, bool demo)
    : ToolWidget(QStringLiteral("ChatAI"), mainWindow), m_demo(demo)
{
    // The ToolWidget members viewer and controller point at these same two widgets.
    chatViewer = new chatai::Viewer(this);
    chatController = new chatai::Controller(this);
    viewer = chatViewer;
    controller = chatController;

    connect(chatController, &chatai::Controller::signalStart, this, &ChatAI::submit_message);
    connect(chatController, &chatai::Controller::signalStop, this, &ChatAI::stop_response);
    connect(chatController, &chatai::Controller::signalClear, this, &ChatAI::clear_messages);
    // A new source choice must have its data attached again, so the next prompt in rolling mode
    // carries the new source's export.
    connect(chatController->comboBoxSource, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { m_sourceSent = false; });

    setupInterface();
    showGreeting();
}

ChatAI::~ChatAI()
{
    QThread *thread = objThread;
    QObject *engine = obj;
    if (!thread)
        return;
    thread->disconnect(this);
    if (engine)
        engine->disconnect(this);
    if (thread->isRunning()) {
        // The program ends: the request is given up, never left running.
        if (m_engine)
            m_engine->stop_response();
        abortAllTransfers();
        thread->wait();
    }
    delete engine;
    delete thread;
}

void ChatAI::setupInterface()
{
    // The splitter is built only on the first call; the child setups, the source list and the
    // focus are redone on every call.
    if (!m_splitter) {
        m_splitter = new WebGripSplitter(Qt::Vertical, this);
        m_splitter->setHandleWidth(16);
        m_splitter->addWidget(chatViewer);
        m_splitter->addWidget(chatController);
        m_splitter->setSizes(
            {chatViewer->sizeHint().height(), chatController->sizeHint().height()});
        // Room gained when the window grows goes to the transcript.
        m_splitter->setStretchFactor(0, 1);
        m_splitter->setStretchFactor(1, 0);
        layout()->setContentsMargins(0, 0, 0, 0);
        layout()->addWidget(m_splitter);
    }
    chatViewer->setupInterface();
    chatController->setupInterface();
    rebuildSources();
    setFocus();
}

void ChatAI::setToolRegistry(const ToolRegistry *registry)
{
    ToolWidget::setToolRegistry(registry);
    rebuildSources();
}

// Does nothing until a registry is set, so it runs again from setToolRegistry. Every registered
// tab except Plot, Wordcloud and this tab becomes a source, and the saved choice stays selected
// only if it is still listed.
void ChatAI::rebuildSources()
{
    const ToolRegistry *registry = toolRegistry();
    if (!registry)
        return;
    QStringList names;
    for (const auto &entry : *registry) {
        if (entry.first != QLatin1String("Plot") && entry.first != QLatin1String("Wordcloud") &&
            entry.first != QLatin1String("ChatAI"))
            names << entry.first;
    }
    // set_sources blocks the combo box's signals, so a rebuild does not clear m_sourceSent.
    chatController->set_sources(names, controllers().toString(QStringLiteral("comboBoxSource")));
}

void ChatAI::showGreeting()
{
    chatViewer->show_header(QStringLiteral("agent"), current_model_name());
    chatViewer->show_response_body(QStringLiteral("How can I help?"));
}

void ChatAI::setFocus()
{
    chatController->textEdit->setFocus();
}

void ChatAI::clear_tool()
{
    // clear_messages already resets m_sourceSent; unlike the Clear button, this path also empties
    // the prompt editor.
    clear_messages();
    m_sourceSent = false;
    chatController->clear_search();
}

void ChatAI::copy_contents()
{
    chatViewer->textEditChatUI->copy();
}

void ChatAI::select_all_contents()
{
    chatViewer->textEditChatUI->selectAll();
}

// Always returns contents: the transcript's plain text with the ".txt" extension.
std::optional<SavedContents> ChatAI::save_contents()
{
    SavedContents contents;
    contents.extension = QStringLiteral(".txt");
    contents.text = chatViewer->textEditChatUI->toPlainText();
    return contents;
}

// Does nothing with the path.
void ChatAI::setCorpusPath(const QString &) {}

SettingsModule &ChatAI::getSettings()
{
    return chatai_settings::module();
}

bool ChatAI::show_api_warning()
{
    // m_apiWarningPending is cleared only when the box is actually shown. A return caused by the
    // switch being off or a local service leaves it pending, so the notice can still appear later
    // in the run once a cloud service is chosen.
    if (!m_apiWarningPending ||
        !Global::AI().toBool(QStringLiteral("show_ai_service_warning"), true))
        return false;
    if (!isCloudService(Global::AI().toString(QStringLiteral("current_service"))))
        return false;
    m_apiWarningPending = false;
    // Modal, but opened without a nested event loop: the tab click that asks
    // for it returns at once.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"),
                                QStringLiteral("Remember that cloud API calls may be charged to "
                                               "your account. Use the ChatAI tool with caution."),
                                QMessageBox::Ok, this);
    // The box deletes itself when closed, because no code keeps its pointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return true;
}

void ChatAI::showWarning(const QString &message)
{
    // A request's warning may arrive while the user is in another window.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    messageBoxParent(this));
    // exec runs a nested event loop, so queued engine signals, including the thread's finish, can
    // be handled while the box is open.
    box.exec();
}

bool ChatAI::has_api_key() const
{
    const QString service = Global::AI().toString(QStringLiteral("current_service"));
    // Local services never need a key, so they always count as having one.
    if (!isCloudService(service))
        return true;
    return !resolve_api_key(service).isEmpty();
}

QString ChatAI::local_model_name()
{
    // An empty path gives "LocalAI". Otherwise the model manager's entries are searched for the
    // chosen file; if no entry matches, the name is blank, or the support path or the entries
    // cannot be read, the file's complete base name is used instead, e.g. "/m/phi-3.Q4.gguf" gives
    // "LocalAI-phi-3.Q4".
    const QString chosen = Global::AI().toString(QStringLiteral("llamafile_model_path")).trimmed();
    if (chosen.isEmpty())
        return QStringLiteral("LocalAI");
    const Result<QString> root = GetBaseNames().get_application_support_path();
    if (root) {
        const PreBuiltAIModelPreferences prefs(*root);
        const Result<QVector<LibraryEntry>> entries = GetAIModelEntries(prefs).get_entries();
        if (entries) {
            const QString wanted = comparablePath(chosen);
            for (const LibraryEntry &entry : *entries) {
                const QString path = entry.local_path.trimmed();
                if (path.isEmpty() || comparablePath(path) != wanted)
                    continue;
                const QString name = build_display_name(entry.resource_params, path).trimmed();
                if (!name.isEmpty())
                    return QStringLiteral("LocalAI-") + name;
                // The first entry whose path matches decides; a blank display name ends the search
                // and falls through to the file-name form.
                break;
            }
        }
    }
    return QStringLiteral("LocalAI-") + QFileInfo(chosen).completeBaseName();
}

QString ChatAI::current_model_name() const
{
    const SettingsClass &ai = Global::AI();
    const QString service = ai.toString(QStringLiteral("current_service"));
    // Cloud services name the model configured for them. LM Studio gets a fixed label, and any
    // unknown service gets "LocalAI".
    if (service == ChatAIEngine::SERVICE_OPENAI())
        return ai.toString(QStringLiteral("openai_model"));
    if (service == ChatAIEngine::SERVICE_GEMINI())
        return ai.toString(QStringLiteral("gemini_model"));
    if (service == ChatAIEngine::SERVICE_CLAUDE())
        return ai.toString(QStringLiteral("claude_model"));
    if (service == ChatAIEngine::SERVICE_LMSTUDIO())
        return QStringLiteral("LMStudio");
    if (service == ChatAIEngine::SERVICE_LLAMAFILE())
        return local_model_name();
    return QStringLiteral("LocalAI");
}

QString ChatAI::systemPrompt() const
{
    return preferences().toString(QStringLiteral("plainTextEditSystemPrompt"));
}

void ChatAI::submit_message()
{
    // A request counts as running until its finish handling has run.
    if (isRequestRunning() || !m_request.finishHandled) {
        showWarning(kWait);
        return;
    }
    const SettingsClass &ai = Global::AI();
    const QString service = ai.toString(QStringLiteral("current_service"));
    if (service == ChatAIEngine::SERVICE_LLAMAFILE() &&
        ai.toString(QStringLiteral("llamafile_model_path")).trimmed().isEmpty()) {
        showWarning(QStringLiteral("No local AI model is selected. Please select an AI model in "
                                   "the AI Model Manager."));
        return;
    }
    if (isCloudService(service) && !has_api_key()) {
        showWarning(QStringLiteral("No API key has been supplied for %1. Add the key in Global AI "
                                   "settings.")
                        .arg(service));
        return;
    }

    const SettingsClass &c = controllers();
    // Rolling is the default. It is off when the Remove radio button is on, or when the saved
    // rolling value is false.
    const bool rolling = !c.toBool(QStringLiteral("radioButtonContextRemove")) &&
                         c.toBool(QStringLiteral("radioButtonContextRolling"), true);
    // prompt is the text sent and shown is the text written to the transcript; they differ only
    // when source data is attached.
    const QString editor = chatController->textEdit->toPlainText();
    QString prompt = editor;
    QString shown = editor;
    bool sourceAdded = false;
    if (c.toBool(QStringLiteral("checkBoxUseSource"))) {
        const QString source = c.toString(QStringLiteral("comboBoxSource"));
        // The source must be both listed in the combo box and registered as a tool; otherwise
        // nothing is sent.
        ToolWidget *tool = toolRegistry() ? toolRegistry()->value(source) : nullptr;
        if (!chatController->sources().contains(source) || !tool) {
            showWarning(QStringLiteral("The source is not available."));
            return;
        }
        // In rolling mode the export goes out once, until the source changes or Clear is pressed.
        // With the Remove policy the history is dropped on each send, so the export is attached
        // every time. The transcript shows only a starred banner naming the source, never the
        // data.
        if (!rolling || !m_sourceSent) {
            const std::optional<SavedContents> saved = tool->save_contents();
            const QString stars(22, QLatin1Char('*'));
            prompt = editor + QStringLiteral(":\n>>>SOURCE DATA>>>\n") +
                     (saved ? saved->text : QString());
            shown = editor + QStringLiteral("\n\n") + stars + QStringLiteral("\nSource: ") +
                    source + QLatin1Char('\n') + stars;
            sourceAdded = true;
        }
    }
    // Checked after the source is attached, so an empty editor is accepted when source data goes
    // with it.
    if (prompt.isEmpty()) {
        showWarning(QStringLiteral("No prompt is given."));
        return;
    }

    const QString model = current_model_name();
    // Example: with a limit of 8192 and Max Tokens off, the reserve is 1024 and the budget 7168.
    // With a limit of 4096 and Max Tokens set to 9999, the difference is negative and the budget
    // is floored at 1.
    const int limit = context_limit_for_model(ai, service, model);
    const int reserve = c.toBool(QStringLiteral("checkBoxMaxTokens"))
                            ? c.toInt(QStringLiteral("spinBoxMaxTokens"), 100)
                            : kDefaultReserve;
    const int64_t budget = std::max<int64_t>(1, int64_t(limit) - reserve);

    // The history is fitted on a copy, which replaces the conversation only
    // when the prompt goes out.
    ChatConversation history = messages;
    // With the Remove policy only the system message survives. In rolling mode the new user
    // message is passed to trimToBudget so its tokens count against the budget before it is
    // appended, and the system-message and conflation steps are repeated after the trim.
    history.ensure_system_message(systemPrompt());
    if (!rolling) {
        history.clear();
        history.ensure_system_message(systemPrompt());
    } else {
        history.conflate_items();
        history.trimToBudget({QStringLiteral("user"), prompt}, budget, model);
        history.ensure_system_message(systemPrompt());
        history.conflate_items();
    }

    if (preferences().toBool(QStringLiteral("checkBoxShowWarnings"))) {
        // Example: budget 7168 and history 7000 leave room 168, so a prompt estimated at 300
        // tokens opens the box. room is floored at 0, so an overfull history leaves nothing to
        // shorten into.
        const int64_t room = std::max<int64_t>(0, budget - history.tokenCount(model));
        if (get_num_tokens_from_string(prompt, model) > room) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Estimated Prompt Overflow"),
                            QStringLiteral("This prompt is estimated to exceed the available "
                                           "context window."),
                            QMessageBox::NoButton, this);
            box.setInformativeText(QStringLiteral("Token counting is approximate. You can send "
                                                  "anyway and let the API decide, or shorten "
                                                  "before sending."));
            QPushButton *anyway =
                box.addButton(QStringLiteral("Send Anyway"), QMessageBox::AcceptRole);
            QPushButton *shorten =
                box.addButton(QStringLiteral("Shorten and Send"), QMessageBox::ActionRole);
            QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
            box.setDefaultButton(anyway);
            box.setEscapeButton(cancel);
            box.exec();
            // Shortening cuts the sent prompt, including any source data, to room tokens; the
            // transcript still shows the full text. Cancel, Escape or closing the box sends
            // nothing and leaves the conversation unchanged.
            if (box.clickedButton() == shorten) {
                prompt = truncate_text_to_token_limit(prompt, room, model);
                if (prompt.trimmed().isEmpty()) {
                    showWarning(QStringLiteral("Your prompt could not be shortened enough to "
                                               "fit. Please shorten it manually."));
                    return;
                }
            } else if (box.clickedButton() != anyway) {
                return;
            }
        }
    }

    history.append(QStringLiteral("user"), prompt);
    messages = history;
    // Only now is the source marked as sent, so a refused or cancelled prompt attaches the source
    // again next time.
    if (sourceAdded && rolling)
        m_sourceSent = true;
    startRequest(requestFromSettings(messages.messages(), model), true, shown);
}

void ChatAI::startRequest(const AIParams &params, bool withHeaders, const QString &shownPrompt)
{
    m_started.start();
    // A fresh state for each request: its stream mode, the conversation number it belongs to, an
    // empty buffer, and finish handling pending.
    m_request = RequestState{params.streamResponse, m_conversation, QString(), false};
    m_lastRequest = params;
    chatController->pushButtonStart->setEnabled(false);

    // The engine copies the AI settings now, on the interface thread, with
    // the current service's key read from the credential store.
    load_api_key(
        ChatAIEngine::_normalize_service(Global::AI().toString(QStringLiteral("current_service"))));
    // One engine and one thread per request; both are deleted in threadFinished, or in the
    // destructor if the tab goes first.
    auto *engine = new ChatAIEngine(params);
    engine->configure_run(m_demo);
    auto *thread = new QThread;
    // The engine moves to the new thread before it starts, so run_get_response, connected to
    // started, runs there. Every connection to the tab is queued, so the handlers run on the
    // interface thread.
    engine->moveToThread(thread);
    const auto queued = Qt::QueuedConnection;
    connect(engine, &ChatAIEngine::signalProgress, this, &ToolWidget::signalProgress, queued);
    connect(engine, &ChatAIEngine::signalTime, this, &ToolWidget::signalTime, queued);
    connect(engine, &ChatAIEngine::signalStatus, this, &ToolWidget::signalStatus, queued);
    connect(engine, &ChatAIEngine::signalWarning, this, &ChatAI::handle_engine_warning, queued);
    connect(
        engine, &ChatAIEngine::signalMaxTokensUnsupported, this,
        [this](const QString &message) { askResend(WithoutMaxTokens, message); }, queued);
    connect(
        engine, &ChatAIEngine::signalTemperatureUnsupported, this,
        [this](const QString &message) { askResend(WithoutTemperature, message); }, queued);
    connect(engine, &ChatAIEngine::signalResponse, this, &ChatAI::show_response, queued);
    connect(
        engine, &ChatAIEngine::signalTokens, this,
        [this](int prompt, int completion) { chatViewer->update_token_counts(prompt, completion); },
        queued);
    // A direct connection: quit is called in the engine's thread as soon as it signals that it has
    // finished; QThread::finished then reaches threadFinished through the queue.
    connect(engine, &ChatAIEngine::signalFinished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::started, engine, &ChatAIEngine::run_get_response);
    connect(thread, &QThread::finished, this, &ChatAI::threadFinished, queued);
    // The destructor, isRequestRunning, stop_response and threadFinished use these three; each
    // request overwrites them, and the guards keep to one request at a time.
    objThread = thread;
    obj = engine;
    m_engine = engine;

    // Resends pass false and reuse the AI header already shown. The recorded position lies after
    // the user's text, so dropping the header removes only the AI header.
    if (withHeaders) {
        chatViewer->show_header(QStringLiteral("user"));
        chatViewer->show_response_body(shownPrompt);
        m_unansweredHeader = chatViewer->end_position();
        chatViewer->show_header(QStringLiteral("agent"), params.model.value_or(QString()));
    }
    thread->start();
}

void ChatAI::show_response(const QString &text)
{
    // The first response of any kind marks the header as answered, so it is kept.
    m_unansweredHeader.reset();
    // Streamed chunks are shown and buffered; the conversation gets one assistant message from the
    // whole buffer in threadFinished.
    if (m_request.stream) {
        m_request.buffer += text;
        chatViewer->show_response_body(text, true);
        return;
    }
    // An answer to a request sent before a Clear is still shown but is kept out of the new
    // conversation.
    if (m_request.conversation == m_conversation)
        messages.append(QStringLiteral("assistant"), text);
    chatViewer->show_response_body(text);
}

void ChatAI::threadFinished()
{
    QThread *thread = objThread;
    QObject *engine = obj;
    // Also stops a second delivery of the same finish from being handled twice.
    if (!thread || m_request.finishHandled)
        return;
    // finished() comes just before the thread ends; let it end completely.
    thread->wait();
    m_request.finishHandled = true;
    const bool answered = !m_unansweredHeader;
    if (m_request.stream) {
        if (!m_request.buffer.trimmed().isEmpty() && m_request.conversation == m_conversation)
            messages.append(QStringLiteral("assistant"), m_request.buffer);
        m_request.buffer.clear();
        if (answered)
            chatViewer->add_space_after_response();
    }
    // A refusal whose resend is asked for or due keeps the header for the
    // answer to come.
    if (!m_askingResend && m_dueResend == NoResend)
        dropUnansweredHeader();
    chatViewer->move_cursor();
    chatController->clear_search();
    chatController->pushButtonStart->setEnabled(true);
    emit signalTime(QStringLiteral("Time taken (creating ChatAI results): "),
                    m_started.nsecsElapsed() / 1e9);
    // The members are cleared and the old engine and thread freed before startDueResend, so a
    // resend's new engine and thread are not touched by this cleanup.
    m_engine = nullptr;
    objThread = nullptr;
    obj = nullptr;
    delete engine;
    // deleteLater, because the QThread object is the sender of the finished signal being handled.
    thread->deleteLater();
    startDueResend();
}

void ChatAI::stop_response()
{
    // Refused between the thread's end and threadFinished too, since isRequestRunning checks only
    // the thread.
    if (!isRequestRunning()) {
        showWarning(QStringLiteral("No response is being generated to stop."));
        return;
    }
    // Only sets the engine's stop flag; the response ends, and the finish handling runs, when the
    // thread stops. m_engine is a QPointer, so it is null if the engine is gone.
    if (m_engine)
        m_engine->stop_response();
    // Start becomes enabled at once, but submit_message still refuses until finishHandled is set.
    chatController->pushButtonStart->setEnabled(true);
    emit signalStatus(QStringLiteral("Response stopped."));
}

void ChatAI::dropUnansweredHeader()
{
    if (!m_unansweredHeader)
        return;
    // Removes everything from the recorded position to the end of the transcript.
    chatViewer->remove_from(*m_unansweredHeader);
    m_unansweredHeader.reset();
}

void ChatAI::clear_messages()
{
    // The recorded position is dropped first because the transcript is about to be emptied. A
    // running request is not stopped.
    m_unansweredHeader.reset();
    chatViewer->clear_view();
    messages.clear();
    m_sourceSent = false;
    // Bumping the number keeps answers of a request still running out of the new conversation.
    ++m_conversation;
    showGreeting();
}

void ChatAI::handle_engine_warning(const QString &message)
{
    // Warnings other than context warnings always show.
    if (!is_context_warning(message)) {
        showWarning(message);
        return;
    }
    // A limit found in the warning text is stored in the Global AI settings under the current
    // service and model.
    if (const std::optional<int> limit = context_limit_in_warning(message))
        learn_context_limit(Global::AI(), Global::AI().toString(QStringLiteral("current_service")),
                            current_model_name(), *limit);
    if (preferences().toBool(QStringLiteral("checkBoxShowWarnings")))
        showWarning(message + QStringLiteral("\n\nThe API reported a context-window limit issue. "
                                             "You can try 'Shorten and Send', reduce max output "
                                             "tokens, or clear prior context."));
}

// Runs when the engine reports that the model refuses max_tokens or temperature.
void ChatAI::askResend(Resend kind, const QString &message)
{
    const bool tokens = kind == WithoutMaxTokens;
    QMessageBox box(QMessageBox::Warning,
                    tokens ? QStringLiteral("Max Token Limit Not Supported")
                           : QStringLiteral("Temperature Setting Not Supported"),
                    tokens ? QStringLiteral("This model does not support explicit max token limit "
                                            "parameters.")
                           : QStringLiteral("This model does not support temperature control for "
                                            "this request."),
                    QMessageBox::NoButton, this);
    box.setInformativeText(
        (tokens ? QStringLiteral("Turn off max token limit and run the current prompt immediately?")
                : QStringLiteral("Turn off temperature setting and run the current prompt "
                                 "immediately?")) +
        QStringLiteral("\n\nAPI message:\n") + message);
    QPushButton *retry = box.addButton(tokens ? QStringLiteral("Retry Without Token Limit")
                                              : QStringLiteral("Retry Without Temperature"),
                                       QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(retry);
    box.setEscapeButton(cancel);
    // exec's nested event loop lets the refused request finish while the box is open. The flag
    // tells threadFinished to keep the AI header for the answer that may still come.
    m_askingResend = true;
    box.exec();
    m_askingResend = false;
    if (box.clickedButton() != retry) {
        // On Cancel the header goes only if the request has already been finished and no other
        // resend is due; otherwise threadFinished or that resend deals with it.
        if (m_request.finishHandled && !isRequestRunning() && m_dueResend == NoResend)
            dropUnansweredHeader();
        return;
    }
    QCheckBox *option = tokens ? chatController->checkBoxMaxTokens : chatController->checkBoxTempOn;
    // The option is turned off both in the settings, which requestFromSettings reads, and in the
    // widget; updateInterface then disables its spin box.
    controllers().set(option->objectName(), false);
    option->setChecked(false);
    chatController->updateInterface(option);
    // The kinds are bit flags: a refusal of both options gives 1|2 = 3 and a single resend.
    m_dueResend |= kind;
    // The refused request may have finished while the question was open.
    if (m_request.finishHandled && !isRequestRunning())
        startDueResend();
}

void ChatAI::startDueResend()
{
    if (m_dueResend == NoResend)
        return;
    // One resend carries every switched-off option: both are off in the
    // settings by now.
    const int due = m_dueResend;
    // Cleared before resending, so a refusal of the resend can set it again.
    m_dueResend = NoResend;
    if (due & WithoutMaxTokens)
        retry_without_max_tokens();
    else
        retry_without_temperature();
}

void ChatAI::retry_without_max_tokens()
{
    // The last user prompt is already in the conversation, so the resend adds no new message and
    // shows no new header.
    messages.ensure_system_message(systemPrompt());
    AIParams params = requestFromSettings(messages.messages(), current_model_name());
    // Reset explicitly, though the setting is already off by now.
    params.max_tokens.reset();
    startRequest(params, false, QString());
}

void ChatAI::retry_without_temperature()
{
    messages.ensure_system_message(systemPrompt());
    AIParams params = requestFromSettings(messages.messages(), current_model_name());
    params.temperature.reset();
    startRequest(params, false, QString());
}

} // namespace lexmera
