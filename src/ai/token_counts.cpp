// Token counts by model name over the byte-pair-encoding counter.
#include "ai/token_counts.h"

#include "ai/bpe_tokenizer.h"

namespace lexmera {

namespace {

// The shipped table serves every model name (an unknown one included).
const BpeEncoding &encodingFor(const QString &)
{
    return BpeEncoding::cl100k_base();
}

struct Overheads
{
    int perMessage;
    int perName;
};

Overheads overheadsFor(const QString &model)
{
    if (model == QLatin1String("gpt-3.5-turbo-0301"))
        return {4, -1};
    // The listed 0314/0613 snapshots, and every other name counted as
    // "gpt-3.5-turbo-0613" or "gpt-4-0613", all cost 3 and 1.
    return {3, 1};
}

} // namespace

int64_t get_num_tokens_from_string(const QString &text, const QString &model)
{
    return encodingFor(model).countTokens(text);
}

int64_t get_num_tokens_from_messages(const QList<QVariantMap> &messages, const QString &model)
{
    const BpeEncoding &encoding = encodingFor(model);
    const Overheads overheads = overheadsFor(model);
    int64_t count = 0;
    for (const QVariantMap &message : messages) {
        count += overheads.perMessage;
        for (auto it = message.cbegin(); it != message.cend(); ++it) {
            count += encoding.countTokens(it.value().toString());
            if (it.key() == QLatin1String("name"))
                count += overheads.perName;
        }
    }
    return count + 3;
}

int64_t get_num_tokens_from_messages(const QVector<ChatMessage> &messages, const QString &model)
{
    QList<QVariantMap> records;
    records.reserve(messages.size());
    for (const ChatMessage &message : messages)
        records.append(
            {{QStringLiteral("role"), message.role}, {QStringLiteral("content"), message.content}});
    return get_num_tokens_from_messages(records, model);
}

} // namespace lexmera
