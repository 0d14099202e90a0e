// OpenAI-compatible requests over the HTTP layer, and the reading of
// server-sent events: "data:" lines gathered until a blank line make one
// event.
#include "ai/openai_compatible_client.h"

#include "base/http_client.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lexmera {

namespace {

// The longest part of an error body quoted in a message.
constexpr int kQuotedBodyChars = 2000;

// The service's message for a failed reply: the error object's `message`
// (under "error", or at the top), else the status and the body (its start).
QString errorMessage(long status, const QByteArray &body)
{
    // A body that is not JSON gives a null document and falls through to the quoted text below.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QStringLiteral("error"));
        // The nested error message wins over a top-level one, and a message that is not a string
        // is ignored in both places; for example, {"error":{"message":"bad key"}} gives "bad key".
        if (error.isObject() && error.toObject().value(QStringLiteral("message")).isString())
            return error.toObject().value(QStringLiteral("message")).toString();
        if (object.value(QStringLiteral("message")).isString())
            return object.value(QStringLiteral("message")).toString();
    }
    // For example, a 5000-character body keeps its first 2000 characters plus "...", which gives
    // "Error code: 401 - ...".
    QString text = QString::fromUtf8(body);
    if (text.size() > kQuotedBodyChars)
        text = text.left(kQuotedBodyChars) + QStringLiteral("...");
    return QStringLiteral("Error code: %1 - %2").arg(status).arg(text);
}

void fail(AIServiceFailure *failure, int status, const QString &message, bool tooLarge = false)
{
    // The failure pointer may be null; the failure is then dropped, and only the caller's return
    // value reports it.
    if (failure)
        *failure = AIServiceFailure{status, message, tooLarge};
}

// The failure of a transfer that did not end with a reply.
void failTransfer(AIServiceFailure *failure, const HttpResult &result)
{
    // Status 0 marks a transfer without an HTTP reply, and tooLarge follows the TooLarge outcome
    // so callers can tell a size bound from other failures.
    fail(failure, 0, result.error, result.outcome == HttpResult::TooLarge);
}

// The reply object of a finished transfer, or the failure.
std::optional<QJsonObject> replyObject(const HttpResult &result, AIServiceFailure *failure)
{
    if (!result.ok()) {
        failTransfer(failure, result);
        return std::nullopt;
    }
    // Any status from 300 up is a failure, redirects included, and the body is searched for the
    // service's message.
    if (result.response.status >= 300) {
        fail(failure, int(result.response.status),
             errorMessage(result.response.status, result.response.body));
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(result.response.body);
    // A valid JSON array or scalar is rejected too, because callers read members of an object.
    if (!document.isObject()) {
        fail(failure, 0, QStringLiteral("The reply is not a JSON object."));
        return std::nullopt;
    }
    return document.object();
}

} // namespace

OpenAICompatibleClient::OpenAICompatibleClient(QString baseUrl, QString apiKey, Options options)
    : m_baseUrl(std::move(baseUrl)), m_apiKey(std::move(apiKey)), m_options(std::move(options))
{
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
}

HttpRequest OpenAICompatibleClient::request(const QByteArray &method, const QString &path,
                                            const QByteArray &accept, int idleTimeoutMs) const
{
    HttpRequest request;
    request.method = method;
    request.url = m_baseUrl + path;
    request.headers = {{"Authorization", "Bearer " + m_apiKey.toUtf8()}, {"Accept", accept}};
    // Only POST carries a JSON body, so only POST gets a Content-Type header.
    if (method == "POST")
        request.headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.caFile = m_options.caFile;
    request.connectTimeoutMs = m_options.connectTimeoutMs;
    // The idle limit is set per call, so chat and the model list use different limits from
    // Options.
    request.idleTimeoutMs = idleTimeoutMs;
    return request;
}

std::optional<QJsonObject>
OpenAICompatibleClient::createChatCompletion(const QJsonObject &body,
                                             AIServiceFailure *failure) const
{
    HttpRequest whole = request("POST", QStringLiteral("/chat/completions"), "application/json",
                                m_options.chatTimeoutMs);
    whole.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return replyObject(httpPerform(whole), failure);
}

OpenAICompatibleClient::StreamEnd OpenAICompatibleClient::streamChatCompletion(
    const QJsonObject &body, const std::function<void(const QJsonObject &)> &onChunk,
    const std::function<bool()> &stop, AIServiceFailure *failure) const
{
    // The copy keeps the caller's body without "stream"; a "stream" member already in the body is
    // overwritten with true.
    QJsonObject streamed = body;
    streamed.insert(QStringLiteral("stream"), true);
    HttpRequest events = request("POST", QStringLiteral("/chat/completions"), "text/event-stream",
                                 m_options.chatTimeoutMs);
    events.body = QJsonDocument(streamed).toJson(QJsonDocument::Compact);
    // The HTTP layer polls stop as well, so a stop while waiting for bytes ends the transfer with
    // the Stopped outcome.
    events.stopRequested = stop;

    QByteArray data;
    // hasData separates "no data line yet" from "data lines with empty values", so an event made
    // of one bare "data:" line is still dispatched.
    bool hasData = false;
    bool done = false;
    bool stopped = false;
    std::optional<AIServiceFailure> eventError;
    // The data of one event are bounded like one line: a server that never
    // ends an event cannot fill the memory.
    const int maxEvent = events.maxLineBytes;
    // One event: its data; false ends the stream.
    const auto dispatch = [&]() {
        // The buffer is taken and reset first, so every return path leaves a clean state for the
        // next event.
        const QByteArray event = data;
        const bool had = hasData;
        data.clear();
        hasData = false;
        if (!had)
            return true;
        // The sentinel sets done, which ends the line reading and keeps the dispatch after the
        // transfer from running.
        if (event.trimmed() == "[DONE]") {
            done = true;
            return false;
        }
        // Stop is checked per event as well, so a stop between lines ends the stream before the
        // next chunk reaches onChunk.
        if (stop && stop()) {
            stopped = true;
            return false;
        }
        const QJsonDocument document = QJsonDocument::fromJson(event);
        if (!document.isObject())
            return true;
        const QJsonObject object = document.object();
        if (object.contains(QStringLiteral("error"))) {
            // The whole event text goes to errorMessage, which picks the nested message; the
            // status stays 0 because the HTTP status itself was a success.
            eventError = AIServiceFailure{0, errorMessage(0, event)};
            return false;
        }
        onChunk(object);
        return true;
    };
    // A false return from this callback ends the reading of lines.
    const HttpResult result = httpPerformLines(events, [&](const QByteArray &line) {
        // An empty line closes the event; lines other than "data:" lines are ignored.
        if (line.isEmpty())
            return dispatch();
        if (line.startsWith("data:")) {
            // One space after the colon is dropped, so "data: {...}" and "data:{...}" give the
            // same value.
            QByteArray value = line.mid(5);
            if (value.startsWith(' '))
                value.remove(0, 1);
            // The +1 counts the newline that joins lines, and the check runs before the append, so
            // the data never pass maxEvent; with a 4 MiB bound the message says 4 MiB.
            if (data.size() + value.size() + 1 > maxEvent) {
                eventError = AIServiceFailure{
                    0,
                    QStringLiteral("The server %1 sent an event larger than %2 MiB; the request "
                                   "was stopped.")
                        .arg(httpServerName(events.url))
                        .arg(maxEvent / (1024 * 1024)),
                    true};
                return false;
            }
            if (hasData)
                data.append('\n');
            data.append(value);
            hasData = true;
        }
        return true;
    });
    // A stop wins over every other ending, an HTTP error status included.
    if (result.outcome == HttpResult::Stopped || stopped)
        return StreamEnd::Stopped;
    if (!result.ok()) {
        failTransfer(failure, result);
        return StreamEnd::Failed;
    }
    if (result.response.status >= 300) {
        fail(failure, int(result.response.status),
             errorMessage(result.response.status, result.response.body));
        return StreamEnd::Failed;
    }
    // This is skipped after [DONE] or an event error, so the rest of the buffer never reaches
    // onChunk.
    if (!done && !eventError)
        dispatch(); // an event the reply ended without a blank line after
    // The final dispatch may itself have seen stop.
    if (stopped)
        return StreamEnd::Stopped;
    if (eventError) {
        fail(failure, eventError->status, eventError->message, eventError->tooLarge);
        return StreamEnd::Failed;
    }
    return StreamEnd::Completed;
}

std::optional<QStringList> OpenAICompatibleClient::listModelIds(AIServiceFailure *failure) const
{
    const std::optional<QJsonObject> reply =
        replyObject(httpPerform(request("GET", QStringLiteral("/models"), "application/json",
                                        m_options.modelsTimeoutMs)),
                    failure);
    if (!reply)
        return std::nullopt;
    const QJsonValue data = reply->value(QStringLiteral("data"));
    if (!data.isArray()) {
        fail(failure, 0, QStringLiteral("The model list is not readable."));
        return std::nullopt;
    }
    QStringList ids;
    for (const QJsonValue &entry : data.toArray()) {
        // An entry that is not an object or has no string id gives an empty id and is left out; an
        // empty "data" array gives an empty list, not a failure.
        const QString id = entry.toObject().value(QStringLiteral("id")).toString();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

} // namespace lexmera
