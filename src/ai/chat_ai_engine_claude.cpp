// ChatAIEngine's Claude operations: the Messages interface over plain HTTPS
// with JSON bodies, whole and streamed answers, and the model list.
#include "ai/chat_ai_engine.h"

#include "ai/token_counts.h"
#include "base/api_key_store.h"
#include "base/http_client.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace lexmera {

namespace {

// Shown through endWithoutKey when resolveKey gives no Claude key for a whole or streamed answer;
// get_models_claude instead returns an empty list with no warning.
const QString kKeyWarning = QStringLiteral(
    "Claude API key is not set. Add it in Global Settings -> AI Settings, then try again.");
// finishRun receives this label with the elapsed seconds at the end of both the whole and the
// streamed answer.
const QString kTimeLabel = QStringLiteral("Time taken (creating ChatAI result)");

// Used when the transfer itself finished (result.ok()) but the server answered with a status of
// 400 or more. For example, status 401 gives "Claude returned an error (401). Check API key, …".
QString statusWarning(long status)
{
    return QStringLiteral("Claude returned an error (%1). Check API key, model access, and request "
                          "settings.")
        .arg(status);
}

// A request to the Claude interface with its three headers; TIMEOUT_MS
// limits both the connection and each wait for data.
HttpRequest claudeRequest(const QByteArray &method, const QString &url, const QString &key,
                          int timeoutMs)
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = {{"x-api-key", key.toUtf8()},
                       {"anthropic-version", "2023-06-01"},
                       {"content-type", "application/json"}};
    // Every Claude request uses the CA file from the engine's setup, so all three operations share
    // one certificate setting.
    request.caFile = ChatAIEngine::setup().caFile;
    request.connectTimeoutMs = timeoutMs;
    request.idleTimeoutMs = timeoutMs;
    return request;
}

// QJsonDocument can only hold an array or an object, so any other value is wrapped in a
// one-element array. For example, 1024 becomes "[1024]", and mid(1, size - 2) leaves "1024". A
// string "model" keeps its quotes and escapes: "\"model\"".
QByteArray compact(const QJsonValue &value)
{
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar: serialise it inside an array and strip the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// A JSON object whose members keep the given order (QJsonObject sorts them).
QByteArray orderedObject(const QVector<QPair<QString, QJsonValue>> &members)
{
    // Keys also pass through compact, so each key comes out quoted and escaped. For example,
    // {("a", 1), ("b", true)} gives {"a":1,"b":true}, and an empty list gives {}.
    QByteArray out = "{";
    for (int i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += compact(members[i].first) + ':' + compact(members[i].second);
    }
    return out + '}';
}

// The text blocks of a reply's content, joined with nothing between them.
QString _claude_text_from_content(const QJsonValue &content)
{
    // Content that is not an array reads as an empty array and gives an empty string. Blocks whose
    // type is not "text" are skipped, so two text blocks "Hel" and "lo" give "Hello".
    QString text;
    for (const QJsonValue &block : content.toArray()) {
        const QJsonObject object = block.toObject();
        if (object.value(QStringLiteral("type")).toString() == QLatin1String("text"))
            text += object.value(QStringLiteral("text")).toString();
    }
    return text;
}

} // namespace

// Without a key nothing is sent; no counts and no time are reported.
void ChatAIEngine::endWithoutKey()
{
    // Progress 100 and then finished close the run for listeners, even though finishRun is never
    // reached.
    emitWarning(kKeyWarning);
    emit signalProgress(100);
    emit signalFinished();
}

QString ChatAIEngine::claudeBaseUrl(QString *refused) const
{
    QString base = aiEnvironmentValue(QStringLiteral("ANTHROPIC_BASE_URL"));
    if (base.isEmpty())
        base = CLAUDE_BASE_URL();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!acceptableBaseUrl(base)) {
        *refused = QStringLiteral("ANTHROPIC_BASE_URL must use https (or http to this computer).");
        return QString();
    }
    return base;
}

// Only "user" and "assistant" messages go into messages, in their order. System messages with
// non-blank text are gathered and sent as one "system" member. Messages with any other role are
// dropped. temperature is included only when the request sets it.
QJsonObject ChatAIEngine::_build_claude_messages_payload(bool stream) const
{
    // Only used for its members; the body is written in order by the callers.
    QJsonArray messages;
    QStringList system;
    if (m_request) {
        for (const ChatMessage &message : m_request->messages) {
            if (message.role == QLatin1String("user") || message.role == QLatin1String("assistant"))
                messages.append(QJsonObject{{QStringLiteral("role"), message.role},
                                            {QStringLiteral("content"), message.content}});
            else if (message.role == QLatin1String("system") &&
                     !message.content.trimmed().isEmpty())
                system << message.content;
        }
    }
    // The messages array is never sent empty; a single user message with empty content stands in
    // for no conversation.
    if (messages.isEmpty())
        messages.append(QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                    {QStringLiteral("content"), QString()}});
    // A request max_tokens that is unset or 0 falls back to 1024, while 2048 stays 2048.
    QJsonObject payload{{QStringLiteral("model"), _resolve_model_for_service()},
                        {QStringLiteral("messages"), messages},
                        {QStringLiteral("max_tokens"),
                         m_request && m_request->max_tokens && *m_request->max_tokens != 0
                             ? *m_request->max_tokens
                             : 1024},
                        {QStringLiteral("stream"), stream}};
    if (m_request && m_request->temperature)
        payload.insert(QStringLiteral("temperature"), *m_request->temperature);
    // System texts are joined by a blank line and then trimmed. For example, "A" and "B " give
    // "A\n\nB"; all blank gives no "system" member.
    const QString systemText = system.join(QStringLiteral("\n\n")).trimmed();
    if (!systemText.isEmpty())
        payload.insert(QStringLiteral("system"), systemText);
    return payload;
}

namespace {

// The members are written in this fixed order. temperature and system appear only when the payload
// contains them, and any key not listed here is left out of the body.
QByteArray claudeBody(const QJsonObject &payload)
{
    QVector<QPair<QString, QJsonValue>> members;
    for (const char *name :
         {"model", "messages", "max_tokens", "stream", "temperature", "system"}) {
        const QString key = QLatin1String(name);
        if (payload.contains(key))
            members.append({key, payload.value(key)});
    }
    return orderedObject(members);
}

} // namespace

// Resolves the key and base URL, POSTs one non-streamed body to base + "/messages" and parses the
// JSON reply. The reply's text is emitted, and its usage input_tokens and output_tokens become the
// counts, which stay 0 when missing. Every path except a missing key ends in finishRun.
void ChatAIEngine::get_static_response_claude()
{
    QElapsedTimer clock;
    clock.start();
    emit signalProgress(-1);
    const QString key = resolveKey(SERVICE_CLAUDE());
    if (key.isEmpty())
        return endWithoutKey();
    int prompt = 0;
    int completion = 0;
    // Empty optional means no usable reply. A reply with no text blocks still sets it to an empty
    // string, which is then emitted.
    std::optional<QString> text;
    QString refused;
    const QString base = claudeBaseUrl(&refused);
    const QString connectionWarning = QStringLiteral(
        "Could not get a response from Claude. Check connection and API settings, then try again.");
    if (base.isEmpty()) {
        emitWarning(connectionWarning);
    } else {
        HttpRequest request = claudeRequest("POST", base + QStringLiteral("/messages"), key,
                                            setup().claudeWholeTimeoutMs);
        request.body = claudeBody(_build_claude_messages_payload(false));
        const HttpResult result = httpPerform(request);
        const QJsonDocument document = QJsonDocument::fromJson(result.response.body);
        // Checked first, so an error status is reported by its number even when the error body is
        // a JSON object.
        if (result.ok() && result.response.status >= 400) {
            emitWarning(statusWarning(result.response.status));
        } else if (result.outcome == HttpResult::TooLarge) {
            // An oversized answer shows the HTTP client's own error text instead of the generic
            // one.
            emitWarning(result.error);
        } else if (!result.ok() || !document.isObject()) {
            emitWarning(connectionWarning);
        } else {
            const QJsonObject reply = document.object();
            text = _claude_text_from_content(reply.value(QStringLiteral("content")));
            const QJsonObject usage = reply.value(QStringLiteral("usage")).toObject();
            prompt = usage.value(QStringLiteral("input_tokens")).toInt();
            completion = usage.value(QStringLiteral("output_tokens")).toInt();
        }
    }
    // Each failure branch above has already warned, so a failed request shows that warning plus
    // this one.
    if (text)
        emit signalResponse(*text);
    else
        emitWarning(QStringLiteral("The request could not be completed. Please try again."));
    // nsecsElapsed gives nanoseconds, so 1,500,000,000 ns is reported as 1.5 seconds.
    finishRun(prompt, completion, kTimeLabel, clock.nsecsElapsed() / 1e9);
}

// Starts the prompt count as a local estimate over the request messages, computed before the key
// check. It then POSTs a streaming body and reads the answer line by line. Each text delta is
// emitted at once, and server usage figures replace the local estimates when they arrive.
void ChatAIEngine::get_streamed_response_claude()
{
    QElapsedTimer clock;
    clock.start();
    emit signalProgress(-1);
    const QString model = _resolve_model_for_service();
    int prompt = int(get_num_tokens_from_messages(
        m_request ? m_request->messages : QVector<ChatMessage>(), model));
    int completion = 0;
    // Cleared before the request so that a stop left from an earlier run cannot cancel this one.
    m_stop = false;
    const QString key = resolveKey(SERVICE_CLAUDE());
    if (key.isEmpty())
        return endWithoutKey();
    const QString streamWarning = QStringLiteral("Could not stream a response from Claude. Check "
                                                 "connection and API settings, then try again.");
    QString refused;
    const QString base = claudeBaseUrl(&refused);
    if (base.isEmpty()) {
        emitWarning(streamWarning);
    } else {
        HttpRequest request = claudeRequest("POST", base + QStringLiteral("/messages"), key,
                                            setup().claudeStreamTimeoutMs);
        request.body = claudeBody(_build_claude_messages_payload(true));
        // Lets the HTTP layer read the stop flag too, not only the line callback below.
        request.stopRequested = [this] { return m_stop.load(); };
        bool cancelled = false;
        const HttpResult result = httpPerformLines(request, [&](const QByteArray &raw) {
            if (m_stop) {
                cancelled = true;
                return false;
            }
            const QByteArray line = raw.trimmed();
            // Only "data: " lines carry events; blank lines and any other field lines are skipped.
            if (line.isEmpty() || !line.startsWith("data: "))
                return true;
            // Drops the six characters of "data: ".
            const QByteArray event = line.mid(6);
            // Returning false ends the reading; returning true asks for the next line.
            if (event == "[DONE]")
                return false;
            const QJsonDocument document = QJsonDocument::fromJson(event);
            if (!document.isObject())
                return true;
            const QJsonObject object = document.object();
            const QString type = object.value(QStringLiteral("type")).toString();
            if (type == QLatin1String("message_start")) {
                const QJsonValue input = object.value(QStringLiteral("message"))
                                             .toObject()
                                             .value(QStringLiteral("usage"))
                                             .toObject()
                                             .value(QStringLiteral("input_tokens"));
                // The server's input count replaces the local estimate only when it is a number.
                if (input.isDouble())
                    prompt = input.toInt();
            } else if (type == QLatin1String("content_block_delta")) {
                const QString text = object.value(QStringLiteral("delta"))
                                         .toObject()
                                         .value(QStringLiteral("text"))
                                         .toString();
                if (!text.isEmpty()) {
                    emit signalResponse(text);
                    // Keeps a running local estimate in case no message_delta usage arrives. For
                    // example, deltas estimated at 3 and 4 tokens give 7.
                    completion += int(get_num_tokens_from_string(text, model));
                }
            } else if (type == QLatin1String("message_delta")) {
                const QJsonValue output = object.value(QStringLiteral("usage"))
                                              .toObject()
                                              .value(QStringLiteral("output_tokens"));
                if (output.isDouble())
                    completion = output.toInt();
            }
            return true;
        });
        // Cancellation is tested first, so a stop is reported as a cancel rather than as an error.
        // A completed stream emits no warning here.
        if (cancelled || result.outcome == HttpResult::Stopped)
            emitWarning(QStringLiteral("AI response cancelled"));
        else if (result.ok() && result.response.status >= 400)
            emitWarning(statusWarning(result.response.status));
        else if (result.outcome == HttpResult::TooLarge)
            emitWarning(result.error);
        else if (!result.ok())
            emitWarning(streamWarning);
    }
    finishRun(prompt, completion, kTimeLabel, clock.nsecsElapsed() / 1e9);
}

// GETs base + "/models" and returns the "id" of each object in "data". A missing key returns an
// empty list silently, while every other failure warns and returns an empty list.
QStringList ChatAIEngine::get_models_claude()
{
    const QString key = resolveKey(SERVICE_CLAUDE());
    if (key.isEmpty())
        return {};
    const QString failed =
        QStringLiteral("Could not load available models for %1.").arg(SERVICE_CLAUDE());
    QString refused;
    const QString base = claudeBaseUrl(&refused);
    if (base.isEmpty()) {
        emitWarning(failed);
        return {};
    }
    const HttpResult result = httpPerform(
        claudeRequest("GET", base + QStringLiteral("/models"), key, setup().modelsTimeoutMs));
    if (result.ok() && result.response.status >= 400) {
        emitWarning(QStringLiteral("Could not load available models for %1. Check service "
                                   "connection and credentials.")
                        .arg(SERVICE_CLAUDE()));
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(result.response.body);
    if (!result.ok() || !document.isObject()) {
        // Only an oversized answer adds the client's error text to the message.
        emitWarning(result.outcome == HttpResult::TooLarge
                        ? failed + QLatin1Char(' ') + result.error
                        : failed);
        return {};
    }
    QStringList ids;
    for (const QJsonValue &entry : document.object().value(QStringLiteral("data")).toArray()) {
        const QString id = entry.toObject().value(QStringLiteral("id")).toString();
        // Entries that are not objects, or that have an empty id, are skipped.
        if (entry.isObject() && !id.isEmpty())
            ids << id;
    }
    // Duplicates are removed and the list is sorted: ["b", "a", "b"] becomes ["a", "b"].
    ids.removeDuplicates();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace lexmera
