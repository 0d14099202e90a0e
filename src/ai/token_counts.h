// Local token counts for the AI features: the length of a text, and what a
// chat conversation costs with the per-message overheads of the chat
// protocol. The streamed answers count their chunks with these, and the
// ChatAI tool sizes its conversation with them. Every model name counts with
// the one shipped encoding, cl100k_base (bpe_tokenizer.h).
//
// Threads: any thread. Counting never fails.
#pragma once

#include "ai/ai_params.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstdint>

namespace lexmera {

// Tokens of TEXT in the encoding of MODEL.
int64_t get_num_tokens_from_string(const QString &text, const QString &model);

// What MESSAGES cost for MODEL: per message its overhead plus the tokens of
// every member's value (and the name overhead for a member called "name"),
// then 3 for the reply's priming. Overheads: 4 per message and -1 per name
// for "gpt-3.5-turbo-0301", else 3 and 1.
int64_t get_num_tokens_from_messages(const QList<QVariantMap> &messages,
                                     const QString &model = QStringLiteral("gpt-3.5-turbo-0613"));
// The same for role-and-content messages.
int64_t get_num_tokens_from_messages(const QVector<ChatMessage> &messages,
                                     const QString &model = QStringLiteral("gpt-3.5-turbo-0613"));

} // namespace lexmera
