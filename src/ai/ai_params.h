// AIParams: the request record of one AI request, built by its caller (the
// ChatAI tool, the "AI Search" of the analysis tools) and read by
// ChatAIEngine. A plain value; copied into the worker's thread.
#pragma once

#include <QString>
#include <QVector>

#include <optional>

namespace lexmera {

struct ChatMessage
{
    QString role; // "system", "user" or "assistant"
    QString content;

    bool operator==(const ChatMessage &o) const { return role == o.role && content == o.content; }
};

struct AIParams
{
    // The conversation to answer; sent unchanged to OpenAI-compatible services.
    QVector<ChatMessage> messages;
    // false: one whole answer; true: the answer in chunks.
    bool streamResponse = false;
    // The model; absent or empty: the service's model from the settings.
    std::optional<QString> model;
    // Largest number of tokens to generate; absent: OpenAI-compatible
    // requests carry no limit, Claude requests 1024.
    std::optional<int> max_tokens;
    // Sampling temperature; absent: none is sent.
    std::optional<double> temperature;
    // Model file for the local llamafile server, preferred over the chosen
    // model when the file exists.
    std::optional<QString> local_model_path;
};

} // namespace lexmera
