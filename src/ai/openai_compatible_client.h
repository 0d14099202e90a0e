// A client for the OpenAI-compatible chat protocol (OpenAI, Gemini's
// compatible interface, LM Studio, llamafile): chat completions whole or as a
// stream of server-sent events, and the model list. It only sends and parses;
// what a reply means is ChatAIEngine's business. The key goes into the
// Authorization header and nowhere else.
//
// Threads: one object serves one thread; calls block until the reply ends.
#pragma once

#include "base/http_client.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lexmera {

// Why a request failed: the HTTP status (0 without one: connection, time-out,
// a reply that is not the expected JSON) and the service's message: the
// `message` of its error object, else the whole error text.
struct AIServiceFailure
{
    int status = 0;
    QString message;
    // The reply passed a size bound (a whole reply over 8 MiB, a streamed
    // line or event over 4 MiB); MESSAGE names the server.
    bool tooLarge = false;
};

class OpenAICompatibleClient
{
public:
    struct Options
    {
        QString caFile;
        int connectTimeoutMs = 30000;
        int chatTimeoutMs = 600000; // idle limit of a chat request
        int modelsTimeoutMs = 30000;
    };

    OpenAICompatibleClient(QString baseUrl, QString apiKey, Options options);

    const QString &baseUrl() const { return m_baseUrl; }

    // POST {base}/chat/completions; the reply object, or the failure.
    std::optional<QJsonObject> createChatCompletion(const QJsonObject &body,
                                                    AIServiceFailure *failure) const;

    enum class StreamEnd { Completed, Stopped, Failed };
    // The same with "stream": each event's object goes to ON_CHUNK in order
    // (an event that is not a JSON object is skipped); "[DONE]" ends the
    // stream even when the connection stays open. An event whose data pass
    // kHttpMaxLineBytes ends the stream as Failed (tooLarge). STOP is polled before each
    // event and while waiting; true ends the stream with Stopped.
    StreamEnd streamChatCompletion(const QJsonObject &body,
                                   const std::function<void(const QJsonObject &)> &onChunk,
                                   const std::function<bool()> &stop,
                                   AIServiceFailure *failure) const;

    // GET {base}/models: the ids of the entries of "data".
    std::optional<QStringList> listModelIds(AIServiceFailure *failure) const;

private:
    HttpRequest request(const QByteArray &method, const QString &path, const QByteArray &accept,
                        int idleTimeoutMs) const;

    QString m_baseUrl;
    QString m_apiKey;
    Options m_options;
};

} // namespace lexmera
