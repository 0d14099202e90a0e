// ChatAIEngine: services and aliases, keys and base addresses, client
// preparation, the preflight check, whole and streamed OpenAI-compatible
// answers with their error classes, model lists, statuses and demo mode.
#include "ai/chat_ai_engine.h"

#include "ai/openai_compatible_client.h"
#include "ai/token_counts.h"
#include "base/api_key_store.h"
#include "base/exception_text.h"
#include "base/http_client.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace lexmera {

namespace {

// Removed from every whole answer and from each streamed chunk's text before that chunk's tokens
// are counted.
const QString kEotId = QStringLiteral("<|eot_id|>");
// Placeholder keys of the local services: they need none, and a real key
// must never reach them.
const QString kLlamafileKey = QStringLiteral("lexmera-local-llamafile");
const QString kLmStudioKey = QStringLiteral("lexmera-local-lmstudio");

// Emitted by both the whole and the streamed paths when no client exists at the moment of sending.
QString notReadyWarning()
{
    return QStringLiteral("AI service is not ready. Check Global Settings -> AI Settings and try "
                          "again.");
}
// The whole path emits this when no answer text came back and classifyFailure emitted no special
// signal.
QString incompleteWarning()
{
    return QStringLiteral("The request could not be completed. Please try again.");
}
// The general warning classifyFailure gives for failures that are neither a recognised 400 refusal
// nor a too-large reply. It carries no server text.
QString serviceWarning()
{
    return QStringLiteral("The AI service could not process this request. Check the service "
                          "connection and model settings, then try again.");
}

// A function-local static, so it is built on first use from any thread. It guards setupSlot.
QMutex &setupMutex()
{
    static QMutex mutex;
    return mutex;
}

// The one class-wide Setup. setup() hands out only copies, so no caller keeps a reference while
// another thread replaces the record.
ChatAIEngine::Setup &setupSlot()
{
    static ChatAIEngine::Setup setup;
    return setup;
}

QString trimmedTrailingSlashes(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// Shaped like a real chat completion, so demo mode goes through the same parsing in
// get_static_response and reports 9 prompt and 12 completion tokens.
QJsonObject demoWholeReply()
{
    return QJsonObject{
        {QStringLiteral("choices"),
         QJsonArray{QJsonObject{
             {QStringLiteral("message"),
              QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")},
                          {QStringLiteral("content"),
                           QStringLiteral("Hello there, how may I assist you today?")}}}}}},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 9},
                                              {QStringLiteral("completion_tokens"), 12}}}};
}

// Three chunks, the first with empty content and none with a finish reason. onChunk emits
// signalResponse for each one, the empty text included, but counts tokens only for the two
// non-empty ones.
QVector<QJsonObject> demoChunks()
{
    QVector<QJsonObject> chunks;
    for (const QString &text :
         {QString(), QStringLiteral("Hello"), QStringLiteral("! I am a robot!")})
        chunks << QJsonObject{
            {QStringLiteral("choices"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("delta"), QJsonObject{{QStringLiteral("content"), text}}},
                 {QStringLiteral("finish_reason"), QJsonValue::Null}}}}};
    return chunks;
}

// Lower-cases first, so "GPT-5-mini" matches "gpt-5" and its limit is sent as
// max_completion_tokens. "gpt-4o" matches no prefix, so its limit stays max_tokens.
bool limitGoesAsCompletionTokens(const QString &model)
{
    const QString lower = model.toLower();
    for (const char *prefix : {"o1", "o3", "o4", "gpt-5"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// Used only by the catch-all in run_get_response. exceptionText is given an out-of-memory text and
// a generic text.
QString failureText(std::exception_ptr error)
{
    return exceptionText(error, QStringLiteral("out of memory."),
                         QStringLiteral("an unexpected error."));
}

// Needs all three phrases in text that is already lower case. The check is narrower than
// classifyFailure's, which accepts either name, so only a refusal that names both limits leads to
// the retry with the other name.
bool namesBothLimits(const QString &lowerMessage)
{
    return lowerMessage.contains(QLatin1String("unsupported parameter")) &&
           lowerMessage.contains(QLatin1String("max_tokens")) &&
           lowerMessage.contains(QLatin1String("max_completion_tokens"));
}

} // namespace

// Adds no members of its own. It is the AIServiceFailure that the client fills, under a name
// private to the class.
struct ChatAIEngine::ServiceFailure : AIServiceFailure
{
};

bool ChatAIEngine::acceptableBaseUrl(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// Replaces the whole record under the lock. makeClient and is_api_running read a fresh copy on
// each call, so a change reaches clients made afterwards but not an existing m_client.
void ChatAIEngine::setSetup(const Setup &setup)
{
    QMutexLocker lock(&setupMutex());
    setupSlot() = setup;
}

ChatAIEngine::Setup ChatAIEngine::setup()
{
    QMutexLocker lock(&setupMutex());
    return setupSlot();
}

// The service is normalised once, from this engine's own settings copy. Later edits to the global
// settings do not move a running engine to another service.
ChatAIEngine::ChatAIEngine(std::optional<AIParams> request, const SettingsClass &ai,
                           QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_ai(ai)
{
    m_service = _normalize_service(m_ai.toString(QStringLiteral("current_service")));
}

ChatAIEngine::~ChatAIEngine() = default;

void ChatAIEngine::configure_run(bool demo)
{
    m_demo = demo;
}

bool ChatAIEngine::hasClient() const
{
    return m_client != nullptr;
}

// Matches the trimmed, lower-case text exactly against each alias list. For example, "  Gemini "
// becomes "gemini" and then "Google Gemini". The canonical names lower-cased are themselves
// aliases, so they map to themselves. Text that matches nothing comes back untrimmed and
// unchanged.
QString ChatAIEngine::_normalize_service(const QString &service)
{
    static const QList<QPair<QStringList, QString>> aliases{
        {{QStringLiteral("openai")}, SERVICE_OPENAI()},
        {{QStringLiteral("google gemini"), QStringLiteral("gemini")}, SERVICE_GEMINI()},
        {{QStringLiteral("claude"), QStringLiteral("anthropic claude")}, SERVICE_CLAUDE()},
        {{QStringLiteral("lexmera (llamafile)"), QStringLiteral("llamafile")}, SERVICE_LLAMAFILE()},
        {{QStringLiteral("lm studio (bridge)"), QStringLiteral("lm studio"),
          QStringLiteral("lmstudio")},
         SERVICE_LMSTUDIO()},
    };
    const QString key = service.trimmed().toLower();
    for (const auto &alias : aliases) {
        if (alias.first.contains(key))
            return alias.second;
    }
    return service;
}

// In an array, a string part is appended as it is. An object part gives its "text" when that is a
// string, and falls back to "content" only when there is no "text" key at all. Example: ["a",
// {"text":"b"}, {"content":"c"}] gives "abc", while {"text":5,"content":"x"} adds nothing.
QString ChatAIEngine::_normalize_content_to_text(const QJsonValue &content)
{
    if (content.isNull() || content.isUndefined())
        return QString();
    if (content.isString())
        return content.toString();
    if (content.isArray()) {
        QString text;
        for (const QJsonValue &part : content.toArray()) {
            if (part.isString()) {
                text += part.toString();
            } else if (part.isObject()) {
                const QJsonObject object = part.toObject();
                if (object.value(QStringLiteral("text")).isString())
                    text += object.value(QStringLiteral("text")).toString();
                else if (!object.contains(QStringLiteral("text")) &&
                         object.value(QStringLiteral("content")).isString())
                    text += object.value(QStringLiteral("content")).toString();
            }
        }
        return text;
    }
    if (content.isBool())
        return content.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (content.isDouble())
        return QString::number(content.toDouble());
    // Only an object can reach this line, because null, undefined, string, array, bool and number
    // have all returned; it comes back as compact JSON.
    return QString::fromUtf8(QJsonDocument(content.toObject()).toJson(QJsonDocument::Compact));
}

QString ChatAIEngine::resolveKey(const QString &service) const
{
    return resolve_api_key(service, m_ai);
}

// Looks up the three cloud keys afresh on every call and skips any that are empty. The local
// placeholder keys are never replaced.
QString ChatAIEngine::redacted(QString text) const
{
    for (const QString &service : {SERVICE_OPENAI(), SERVICE_GEMINI(), SERVICE_CLAUDE()}) {
        const QString key = resolveKey(service);
        if (!key.isEmpty())
            text.replace(key, QStringLiteral("***"));
    }
    return text;
}

// Keeps a copy under m_statusMutex before emitting. get_response later takes every kept status and
// emits it again, so the statuses emitted while the client was prepared are sent once more when
// the run starts.
void ChatAIEngine::_emit_status(const QString &text)
{
    {
        QMutexLocker lock(&m_statusMutex);
        m_keptStatuses << text;
    }
    emit signalStatus(text);
}

// Every warning goes through redacted, so a server message that echoes a key shows "***" in its
// place.
void ChatAIEngine::emitWarning(const QString &text)
{
    emit signalWarning(redacted(text));
}

// The fixed last signals of a run: tokens, progress 100, time, finished. run_get_response watches
// signalFinished to learn that the run has ended.
void ChatAIEngine::finishRun(int prompt, int completion, const QString &timeLabel, double seconds)
{
    emit signalTokens(prompt, completion);
    emit signalProgress(100);
    emit signalTime(timeLabel, seconds);
    emit signalFinished();
}

// A non-empty model in the request wins. Otherwise the cloud services read their own setting, and
// any other service gets "LocalAI".
QString ChatAIEngine::_resolve_model_for_service() const
{
    if (m_request && m_request->model && !m_request->model->isEmpty())
        return *m_request->model;
    if (m_service == SERVICE_OPENAI())
        return m_ai.toString(QStringLiteral("openai_model"));
    if (m_service == SERVICE_GEMINI())
        return m_ai.toString(QStringLiteral("gemini_model"));
    if (m_service == SERVICE_CLAUDE())
        return m_ai.toString(QStringLiteral("claude_model"));
    return QStringLiteral("LocalAI");
}

// Copies Setup once, so the three values in options come from a single record. Claude returns null
// without setting FAILURE, because its requests go through their own paths. Only an unknown
// service, or a refused Gemini address, sets FAILURE.
std::unique_ptr<OpenAICompatibleClient> ChatAIEngine::makeClient(const QString &service,
                                                                 QString *failure)
{
    const Setup s = setup();
    OpenAICompatibleClient::Options options;
    options.caFile = s.caFile;
    options.chatTimeoutMs = s.chatTimeoutMs;
    options.modelsTimeoutMs = s.modelsTimeoutMs;
    const auto client = [&](const QString &base, const QString &key) {
        return std::make_unique<OpenAICompatibleClient>(base, key, options);
    };
    if (service == SERVICE_OPENAI()) {
        _emit_status(QStringLiteral("Using OpenAI"));
        return client(s.openaiBaseUrl, resolveKey(service));
    }
    if (service == SERVICE_GEMINI()) {
        _emit_status(QStringLiteral("Using Google Gemini"));
        // An environment override must pass acceptableBaseUrl. An empty value falls back to the
        // built-in Gemini address.
        const QString fromEnvironment =
            aiEnvironmentValue(QStringLiteral("GEMINI_OPENAI_BASE_URL"));
        if (!fromEnvironment.isEmpty() && !acceptableBaseUrl(fromEnvironment)) {
            *failure = QStringLiteral("GEMINI_OPENAI_BASE_URL must use https (or http to this "
                                      "computer).");
            return nullptr;
        }
        return client(fromEnvironment.isEmpty() ? GEMINI_OPENAI_BASE_URL() : fromEnvironment,
                      resolveKey(service));
    }
    if (service == SERVICE_CLAUDE()) {
        _emit_status(QStringLiteral("Using Claude"));
        return nullptr;
    }
    if (service == SERVICE_LMSTUDIO()) {
        _emit_status(QStringLiteral("Using LM Studio (Bridge)"));
        return client(trimmedTrailingSlashes(_normalize_local_endpoint(
                          m_ai.toString(QStringLiteral("lmstudio_endpoint")))),
                      kLmStudioKey);
    }
    if (service == SERVICE_LLAMAFILE()) {
        _emit_status(QStringLiteral("Using Lexmera (Llamafile)"));
        const QString text = m_ai.toString(QStringLiteral("llamafile_endpoint"));
        QString message;
        // The parse message is dropped here because the preflight check parses the endpoint again
        // and reports the problem there. On a failed parse, the plain normalised text is used
        // instead.
        const auto parsed = _parse_llamafile_endpoint(text, &message);
        return client(parsed ? parsed->endpoint
                             : trimmedTrailingSlashes(_normalize_local_endpoint(text)),
                      kLlamafileKey);
    }
    *failure = QStringLiteral("Unknown AI service.");
    return nullptr;
}

// Two modes. With an empty EXPLICITSERVICE, it prepares the engine's own client and reuses it when
// it was already made for the same service. Otherwise it builds a client only for the caller
// through FORCALLER and leaves m_client alone. It returns false only when makeClient named a
// failure.
bool ChatAIEngine::_initialize_client_if_needed(const QString &explicitService,
                                                std::unique_ptr<OpenAICompatibleClient> *forCaller)
{
    const bool forEngine = explicitService.isEmpty();
    const QString requested = _normalize_service(forEngine ? m_service : explicitService);
    if (forEngine && m_client && m_clientService == requested)
        return true;
    // Only an engine with a request starts the local server. The outcome is recorded so the
    // preflight check does not warn a second time about the same problem.
    if (requested == SERVICE_LLAMAFILE() && m_request)
        m_llamafileWarned = !_ensure_llamafile_server_running();
    QString failure;
    std::unique_ptr<OpenAICompatibleClient> client = makeClient(requested, &failure);
    // The test is on the failure text rather than on a null client, because Claude legitimately
    // yields a null client with no failure.
    if (!failure.isEmpty()) {
        emitWarning(QStringLiteral("Could not initialize the selected AI service. Check Global "
                                   "Settings -> AI Settings and try again."));
        if (forEngine) {
            m_client.reset();
            m_clientService.clear();
        }
        return false;
    }
    if (forEngine) {
        m_client = std::move(client);
        m_clientService = requested;
        m_service = requested;
    } else if (forCaller) {
        *forCaller = std::move(client);
    }
    return true;
}

// Cloud services need only a non-empty key. LM Studio must answer a probe. Llamafile is checked in
// order: model path set, file present, endpoint parses, server ready; the first failure refuses. A
// service matching none of these passes here.
bool ChatAIEngine::_preflight_validate_request()
{
    const auto failWith = [this](const QString &warning) {
        emitWarning(warning);
        return false;
    };
    const auto needsKey = [&](const QString &service, const QString &name) {
        if (!resolveKey(service).isEmpty())
            return true;
        return failWith(QStringLiteral("%1 API key is not set. Add it in Global Settings -> AI "
                                       "Settings, then try again.")
                            .arg(name));
    };
    if (m_service == SERVICE_OPENAI())
        return needsKey(SERVICE_OPENAI(), QStringLiteral("OpenAI"));
    if (m_service == SERVICE_GEMINI())
        return needsKey(SERVICE_GEMINI(), QStringLiteral("Google Gemini"));
    if (m_service == SERVICE_CLAUDE())
        return needsKey(SERVICE_CLAUDE(), QStringLiteral("Claude"));
    if (m_service == SERVICE_LMSTUDIO()) {
        const QString endpoint = trimmedTrailingSlashes(_normalize_local_endpoint(
            trimmedTrailingSlashes(m_ai.toString(QStringLiteral("lmstudio_endpoint")))));
        if (!is_api_running(endpoint + QStringLiteral("/models"), 2.0))
            return failWith(QStringLiteral("Cannot connect to LM Studio. Start LM Studio (Bridge) "
                                           "and make sure the endpoint is correct in Global "
                                           "Settings -> AI Settings."));
        return true;
    }
    if (m_service == SERVICE_LLAMAFILE()) {
        // One problem, one warning: when making the server ready has named
        // the cause (a missing runtime, say), the check only refuses.
        const auto refuse = [&](const QString &warning) {
            if (!m_llamafileWarned)
                emitWarning(warning);
            return false;
        };
        const QString model = m_ai.toString(QStringLiteral("llamafile_model_path")).trimmed();
        if (model.isEmpty())
            return refuse(QStringLiteral("The Lexmera (Llamafile) AI service needs an AI model "
                                         "selected. Choose an AI model in the File->AI Model "
                                         "Manager"));
        if (!QFileInfo::exists(model))
            return refuse(QStringLiteral("The selected AI model file cannot be found. Re-select "
                                         "the model in File -> AI Model Manager."));
        QString message;
        const auto endpoint = _parse_llamafile_endpoint(
            m_ai.toString(QStringLiteral("llamafile_endpoint")), &message);
        if (!endpoint)
            return refuse(message + QStringLiteral(" Check Global Settings -> AI Settings."));
        if (!_llamafile_api_ready(endpoint->endpoint))
            return refuse(QStringLiteral("Cannot connect to Lexmera (Llamafile). Start the local "
                                         "AI service and try again."));
        return true;
    }
    return true;
}

void ChatAIEngine::run_get_response()
{
    // Nothing may leave the worker thread: an exception ends the run with a
    // warning and, unless the run had already ended, its usual last signals.
    bool finished = false;
    // DirectConnection sets the flag synchronously inside the emit on this thread. The lambda
    // holds FINISHED by reference, so the connection must be removed before this function returns.
    const QMetaObject::Connection watch = connect(
        this, &ChatAIEngine::signalFinished, this, [&finished] { finished = true; },
        Qt::DirectConnection);
    try {
        _initialize_client_if_needed();
        get_response(m_demo);
    } catch (...) {
        emitWarning(QStringLiteral("The AI request failed: ") +
                    failureText(std::current_exception()));
        // Sends the last signals only if the run had not already sent signalFinished, so a run
        // never finishes twice.
        if (!finished) {
            emit signalTokens(0, 0);
            emit signalProgress(100);
            emit signalFinished();
        }
    }
    disconnect(watch);
}

// The swap empties the kept list under the lock, and the statuses are emitted outside it. A
// refused preflight ends the run without signalTime.
void ChatAIEngine::get_response(bool demo)
{
    QStringList kept;
    {
        QMutexLocker lock(&m_statusMutex);
        kept.swap(m_keptStatuses);
    }
    for (const QString &status : kept)
        emit signalStatus(status);
    if (!demo && !_preflight_validate_request()) {
        emit signalTokens(0, 0);
        emit signalProgress(100);
        emit signalFinished();
        return;
    }
    if (m_request && m_request->streamResponse)
        get_streamed_response(demo);
    else
        get_static_response(demo);
}

// Messages keep their order. Temperature, "stream" and the token limit appear only when they are
// set. Example: model "o3-mini" with max_tokens 256 gives
// {"model":"o3-mini","messages":[...],"max_completion_tokens":256}.
QJsonObject ChatAIEngine::chatBody(const QString &model, bool stream,
                                   bool limitAsCompletionTokens) const
{
    QJsonArray messages;
    if (m_request) {
        for (const ChatMessage &message : m_request->messages)
            messages.append(QJsonObject{{QStringLiteral("role"), message.role},
                                        {QStringLiteral("content"), message.content}});
    }
    QJsonObject body{{QStringLiteral("model"), model}, {QStringLiteral("messages"), messages}};
    if (m_request && m_request->temperature)
        body.insert(QStringLiteral("temperature"), *m_request->temperature);
    if (stream)
        body.insert(QStringLiteral("stream"), true);
    if (m_request && m_request->max_tokens)
        body.insert(limitAsCompletionTokens ? QStringLiteral("max_completion_tokens")
                                            : QStringLiteral("max_tokens"),
                    *m_request->max_tokens);
    return body;
}

// Only a 400 status carrying a recognised phrase becomes a special signal. *SPECIAL then tells the
// caller not to add the incomplete warning. A too-large reply shows the server's own message;
// anything else gets the general warning.
void ChatAIEngine::classifyFailure(const ServiceFailure &failure, bool *special)
{
    if (failure.status == 400) {
        const QString lower = failure.message.toLower();
        if (lower.contains(QLatin1String("unsupported parameter")) &&
            (lower.contains(QLatin1String("max_tokens")) ||
             lower.contains(QLatin1String("max_completion_tokens")))) {
            *special = true;
            emit signalMaxTokensUnsupported(redacted(failure.message));
            return;
        }
        if (lower.contains(QLatin1String("unsupported value")) &&
            lower.contains(QLatin1String("temperature")) &&
            lower.contains(QLatin1String("default (1)"))) {
            *special = true;
            emit signalTemperatureUnsupported(redacted(failure.message));
            return;
        }
    }
    // A reply past a size bound is the server's fault, named in the message.
    emitWarning(failure.tooLarge ? failure.message : serviceWarning());
}

void ChatAIEngine::get_static_response(bool demo)
{
    QElapsedTimer clock;
    clock.start();
    // Progress -1 is sent before any request, whatever the service.
    emit signalProgress(-1);
    std::optional<QJsonObject> reply;
    bool special = false;
    if (demo) {
        reply = demoWholeReply();
    } else if (m_service == SERVICE_CLAUDE()) {
        get_static_response_claude();
        return;
    } else if (!m_client) {
        emitWarning(notReadyWarning());
    } else {
        // _create_chat_completion: the limit's name follows the model, and a
        // refusal that names both names is retried once with the other.
        const QString model = _resolve_model_for_service();
        bool asCompletion = limitGoesAsCompletionTokens(model);
        ServiceFailure failure;
        // At most two attempts. The retry happens only after a failed first try with status 400, a
        // request that sets max_tokens, and a message naming both limits. Example: "gpt-4o" sends
        // max_tokens, and the second try sends max_completion_tokens.
        for (int attempt = 0; attempt < 2; ++attempt) {
            reply = m_client->createChatCompletion(chatBody(model, false, asCompletion), &failure);
            if (reply || attempt > 0 || failure.status != 400 || !m_request ||
                !m_request->max_tokens || !namesBothLimits(failure.message.toLower()))
                break;
            asCompletion = !asCompletion;
        }
        if (!reply)
            classifyFailure(failure, &special);
    }

    // A reply that has its first choice's message is an answer, with or
    // without usage counts (then 0 and 0): a valid answer is never dropped.
    int prompt = 0;
    int completion = 0;
    std::optional<QString> text;
    // A first choice whose "message" is not an object yields no text, so the incomplete warning
    // follows unless a special signal was emitted.
    if (reply) {
        const QJsonArray choices = reply->value(QStringLiteral("choices")).toArray();
        const QJsonValue message = choices.isEmpty()
                                       ? QJsonValue()
                                       : choices.at(0).toObject().value(QStringLiteral("message"));
        if (message.isObject()) {
            text = _normalize_content_to_text(message.toObject().value(QStringLiteral("content")));
            const QJsonObject usage = reply->value(QStringLiteral("usage")).toObject();
            prompt = usage.value(QStringLiteral("prompt_tokens")).toInt();
            completion = usage.value(QStringLiteral("completion_tokens")).toInt();
        }
    }
    if (text) {
        text->remove(kEotId);
        emit signalResponse(*text);
    } else if (!special) {
        emitWarning(incompleteWarning());
    }
    finishRun(prompt, completion, QStringLiteral("Time taken (creating chatai result)"),
              clock.nsecsElapsed() / 1e9);
}

// The prompt count is a local estimate from the messages and the model, taken before the Claude
// branch. The chunk handler reads no usage, so the completion count is a sum of local estimates
// for each chunk.
void ChatAIEngine::get_streamed_response(bool demo)
{
    QElapsedTimer clock;
    clock.start();
    emit signalProgress(-1);
    const QString model = _resolve_model_for_service();
    const int prompt = int(get_num_tokens_from_messages(
        m_request ? m_request->messages : QVector<ChatMessage>(), model));
    if (!demo && m_service == SERVICE_CLAUDE()) {
        get_streamed_response_claude();
        return;
    }

    int completion = 0;
    bool finishedForLength = false;
    bool sawText = false;
    // Records a "length" finish reason. Emits signalResponse for every chunk whose first choice is
    // an object, even with empty text, but counts and flags only non-empty text.
    const auto onChunk = [&](const QJsonObject &chunk) {
        const QJsonArray choices = chunk.value(QStringLiteral("choices")).toArray();
        if (choices.isEmpty() || !choices.at(0).isObject())
            return;
        const QJsonObject choice = choices.at(0).toObject();
        if (choice.value(QStringLiteral("finish_reason")).toString() == QLatin1String("length"))
            finishedForLength = true;
        QString text = _normalize_content_to_text(
            choice.value(QStringLiteral("delta")).toObject().value(QStringLiteral("content")));
        if (!text.isEmpty()) {
            sawText = true;
            text.remove(kEotId);
            completion += int(get_num_tokens_from_string(text, model));
        }
        emit signalResponse(text);
    };

    // Reset at the start of each streamed run, so a stop from an earlier run does not cancel this
    // one.
    m_stop = false;
    if (demo) {
        for (const QJsonObject &chunk : demoChunks()) {
            if (m_stop) {
                emitWarning(QStringLiteral("AI response cancelled"));
                break;
            }
            onChunk(chunk);
        }
    } else if (!m_client) {
        emitWarning(notReadyWarning());
    } else {
        bool asCompletion = limitGoesAsCompletionTokens(model);
        ServiceFailure failure;
        OpenAICompatibleClient::StreamEnd end = OpenAICompatibleClient::StreamEnd::Failed;
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The client polls this callback and ends with Stopped once the atomic flag is set.
            end = m_client->streamChatCompletion(
                chatBody(model, true, asCompletion), onChunk, [this] { return m_stop.load(); },
                &failure);
            if (end != OpenAICompatibleClient::StreamEnd::Failed || attempt > 0 ||
                failure.status != 400 || !m_request || !m_request->max_tokens ||
                !namesBothLimits(failure.message.toLower()))
                break;
            asCompletion = !asCompletion;
        }
        // Completed needs nothing further. Stopped warns of the cancellation, and Failed is
        // classified.
        if (end == OpenAICompatibleClient::StreamEnd::Stopped) {
            emitWarning(QStringLiteral("AI response cancelled"));
        } else if (end == OpenAICompatibleClient::StreamEnd::Failed) {
            bool special = false;
            classifyFailure(failure, &special);
        }
    }
    // A run that ended for length with no text at all, while a limit was set, is reported as a
    // token-limit problem and not as a plain empty answer.
    if (finishedForLength && !sawText && m_request && m_request->max_tokens)
        emit signalMaxTokensUnsupported(QStringLiteral(
            "The model stopped due to the max token limit before producing output."));
    finishRun(prompt, completion, QStringLiteral("Time taken (creating ChatAI result)"),
              clock.nsecsElapsed() / 1e9);
}

// Goes through _emit_status, which is why the kept statuses need m_statusMutex. The flag is
// atomic, so any thread may set it.
void ChatAIEngine::stop_response()
{
    _emit_status(QStringLiteral("Stopping response..."));
    m_stop = true;
}

// Seconds become milliseconds, with at least 1. For example, 2.0 gives 2000 and 0.0004 gives 1.
// The connect and total limits are the same value, and the idle limit is 0.
bool ChatAIEngine::is_api_running(const QString &url, double timeout)
{
    HttpRequest request;
    request.url = url;
    const int ms = std::max(1, int(timeout * 1000));
    request.connectTimeoutMs = ms;
    request.totalTimeoutMs = ms;
    request.idleTimeoutMs = 0;
    request.caFile = setup().caFile;
    const HttpResult result = httpPerform(request);
    return result.ok() && result.response.status == 200;
}

// Claude has its own model listing. Every other service goes through the OpenAI-compatible list.
QStringList ChatAIEngine::get_models(const QString &service)
{
    const QString requested = _normalize_service(service.isEmpty() ? m_service : service);
    if (requested == SERVICE_CLAUDE())
        return get_models_claude();
    return modelsFromOpenAICompatible(requested);
}

// Reuses the engine's client when it serves the same service. Otherwise a temporary client owned
// by OWN is freed on return. A null OWN, as for a service that yields no client, gives an empty
// list.
QStringList ChatAIEngine::modelsFromOpenAICompatible(const QString &requested)
{
    std::unique_ptr<OpenAICompatibleClient> own;
    OpenAICompatibleClient *client = nullptr;
    if (m_client && m_clientService == requested) {
        client = m_client.get();
    } else {
        if (!_initialize_client_if_needed(requested, &own) || !own)
            return {};
        client = own.get();
    }
    AIServiceFailure failure;
    const std::optional<QStringList> ids = client->listModelIds(&failure);
    if (!ids) {
        QString warning = QStringLiteral("Could not load available models for %1.").arg(requested);
        if (failure.tooLarge)
            warning += QLatin1Char(' ') + failure.message;
        emitWarning(warning);
        return {};
    }
    QStringList kept;
    for (const QString &id : *ids) {
        bool keep = true;
        // OpenAI ids are kept by prefix, so "gpt-4o" and "o3-mini" stay and "dall-e-3" goes.
        // Gemini ids are kept by a case-insensitive substring. Ids from other services are all
        // kept.
        if (requested == SERVICE_OPENAI()) {
            keep = false;
            for (const char *prefix : {"gpt-", "chatgpt-", "o1", "o3", "o4"})
                keep = keep || id.startsWith(QLatin1String(prefix));
        } else if (requested == SERVICE_GEMINI()) {
            keep = id.contains(QLatin1String("gemini"), Qt::CaseInsensitive);
        }
        if (keep)
            kept << id;
    }
    kept.removeDuplicates();
    // QString ordering compares UTF-16 code units and is case-sensitive, so "Zeta" sorts before
    // "alpha".
    std::sort(kept.begin(), kept.end());
    return kept;
}

} // namespace lexmera
