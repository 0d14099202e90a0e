// The conversation the ChatAI tab sends with every request, and the rules that
// fit it into a model's context window: the system message kept first, runs of
// one role joined, the oldest messages dropped until the conversation and the
// new prompt fit the budget, a prompt cut to a token limit, the context limit
// of a model (the rule table, or a limit learned from a service's warning),
// and reading such a limit out of a warning. No widgets and no requests here;
// the ChatAI tab (tools/chatai/ui/chatai.h) drives it.
//
// Token counts are those of ai/token_counts.h. A conversation keeps the count
// of each message, so dropping messages one at a time costs no recount.
//
// Threads: interface thread (Global.AI is read and written there).
#pragma once

#include "ai/ai_params.h"
#include "base/settings_class.h"

#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

namespace lexmera {

class ChatConversation
{
public:
    const QVector<ChatMessage> &messages() const { return m_messages; }
    int size() const { return m_messages.size(); }
    bool isEmpty() const { return m_messages.isEmpty(); }

    void append(const QString &role, const QString &content);
    void clear();

    // An empty conversation becomes the system message alone; one whose first
    // message is not a system message gets it in front; a first system
    // message with other content is replaced.
    void ensure_system_message(const QString &systemPrompt);
    // Each run of consecutive messages of one role becomes one message whose
    // content is theirs joined with single spaces.
    void conflate_items();
    // With NEW_MESSAGE added at the end, drops the oldest message after the
    // first while more than one message is left and the count exceeds BUDGET;
    // then leaves out the new message (which may itself have been dropped).
    void trimToBudget(const ChatMessage &newMessage, int64_t budget, const QString &model);

    // get_num_tokens_from_messages of the conversation for MODEL.
    int64_t tokenCount(const QString &model) const;

private:
    int64_t cost(int index, const QString &model) const;
    void forgetCosts();

    QVector<ChatMessage> m_messages;
    // Per message: its share of get_num_tokens_from_messages, -1 until counted.
    mutable QVector<int64_t> m_costs;
    mutable QString m_costModel;
};

// The longest prefix of TEXT whose token count is within LIMIT (found by
// halving over the prefix length); the empty text for a LIMIT of 0 or less.
QString truncate_text_to_token_limit(const QString &text, int64_t limit, const QString &model);

// The context limit of MODEL under SERVICE: a learned limit from
// Global.AI.learned_context_limits of AI, else the rule table (4096 for any
// name the table does not know).
int context_limit_for_model(const SettingsClass &ai, const QString &service, const QString &model);
// The learned limits of AI: a value that is not a dictionary reads as an
// empty one, and only entries that convert to a whole number above 0 count.
QVariantMap learned_context_limits(const SettingsClass &ai);
// Stores LIMIT for "{SERVICE}:{MODEL}" in AI when it is at least 128;
// returns whether it did.
bool learn_context_limit(SettingsClass &ai, const QString &service, const QString &model,
                         int limit);

// Whether a service warning speaks of the context window, and the limit its
// text names (none when no pattern matches).
bool is_context_warning(const QString &text);
std::optional<int> context_limit_in_warning(const QString &text);

} // namespace lexmera
