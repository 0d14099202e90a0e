// The ChatAI conversation, its trimming and the context-limit rules.
#include "tools/chatai/engine/chatai_conversation.h"

#include "ai/token_counts.h"

#include <QRegularExpression>

#include <algorithm>

namespace lexmera {

namespace {

// Settings key whose value is a map from "service:model" keys (see learnedKey) to learned context
// limits.
const QString kLearnedLimits = QStringLiteral("learned_context_limits");
// Limits below this are taken for misreadings of a warning, not for windows.
constexpr int kSmallestLearnedLimit = 128;
// The reply priming that get_num_tokens_from_messages adds once.
constexpr int64_t kPriming = 3;

// Reads the value as text, so stored numbers and numeric strings both pass; only whole numbers
// from 1 up to the int maximum are accepted, e.g. " 4096 " gives 4096 while "0", "-5", "4096.0" or
// "3000000000" give nothing.
std::optional<int> positiveWhole(const QVariant &value)
{
    bool ok = false;
    const qlonglong whole = value.toString().trimmed().toLongLong(&ok);
    if (!ok || whole <= 0 || whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(whole);
}

QString learnedKey(const QString &service, const QString &model)
{
    return service + QLatin1Char(':') + model;
}

} // namespace

// A new slot of -1 keeps m_costs parallel to m_messages; cost() counts it on first use.
void ChatConversation::append(const QString &role, const QString &content)
{
    m_messages.append({role, content});
    m_costs.append(-1);
}

void ChatConversation::clear()
{
    m_messages.clear();
    m_costs.clear();
}

void ChatConversation::forgetCosts()
{
    m_costs = QVector<int64_t>(m_messages.size(), -1);
}

// Only the first slot is reset when the prompt text changes, since the other messages' cached
// counts do not depend on it.
void ChatConversation::ensure_system_message(const QString &systemPrompt)
{
    if (m_messages.isEmpty() || m_messages.first().role != QLatin1String("system")) {
        m_messages.prepend({QStringLiteral("system"), systemPrompt});
        m_costs.prepend(-1);
    } else if (m_messages.first().content != systemPrompt) {
        m_messages.first().content = systemPrompt;
        m_costs.first() = -1;
    }
}

// Builds fresh parallel vectors: a merged message gets cost -1 because its joined text must be
// recounted, and an untouched one keeps its cached cost. E.g. user "a", user "b", assistant "c"
// becomes user "a b" (cost -1) and assistant "c" (cost kept).
void ChatConversation::conflate_items()
{
    QVector<ChatMessage> joined;
    QVector<int64_t> costs;
    for (int i = 0; i < m_messages.size(); ++i) {
        const ChatMessage &message = m_messages.at(i);
        if (!joined.isEmpty() && joined.last().role == message.role) {
            joined.last().content += QLatin1Char(' ') + message.content;
            costs.last() = -1;
        } else {
            joined.append(message);
            costs.append(m_costs.value(i, -1));
        }
    }
    m_messages = joined;
    m_costs = costs;
}

// A change of model invalidates every cached count. A message's cost is its single-message count
// minus the priming that count includes, so tokenCount can add the priming back exactly once.
int64_t ChatConversation::cost(int index, const QString &model) const
{
    if (model != m_costModel) {
        m_costModel = model;
        m_costs = QVector<int64_t>(m_messages.size(), -1);
    }
    // A reference into the mutable cache lets a const call store the count; INDEX must be within
    // the conversation.
    int64_t &slot = m_costs[index];
    if (slot < 0)
        slot = get_num_tokens_from_messages(QVector<ChatMessage>{m_messages.at(index)}, model) -
               kPriming;
    return slot;
}

// E.g. three messages costing 10, 5 and 7 give 3 + 22 = 25.
int64_t ChatConversation::tokenCount(const QString &model) const
{
    int64_t total = kPriming;
    for (int i = 0; i < m_messages.size(); ++i)
        total += cost(i, model);
    return total;
}

// Appending first makes the new message part of the count; removal always takes index 1, so
// message 0 stays. E.g. [system, a, new] with a tight budget drops a (newIndex 1), then new itself
// (newIndex 0), and stops at one message.
void ChatConversation::trimToBudget(const ChatMessage &newMessage, int64_t budget,
                                    const QString &model)
{
    append(newMessage.role, newMessage.content);
    int newIndex = m_messages.size() - 1;
    int64_t total = tokenCount(model);
    while (m_messages.size() > 1 && total > budget) {
        // Subtracting the cached cost avoids recounting the whole conversation on each pass.
        total -= cost(1, model);
        m_messages.removeAt(1);
        m_costs.removeAt(1);
        --newIndex;
    }
    // The new message is taken out again, so trimming only frees room for it; when it was already
    // dropped, newIndex is 0 and nothing more is removed.
    if (newIndex > 0) {
        m_messages.removeAt(newIndex);
        m_costs.removeAt(newIndex);
    }
}

QString truncate_text_to_token_limit(const QString &text, int64_t limit, const QString &model)
{
    if (limit <= 0)
        return QString();
    // A text that already fits skips the search.
    if (get_num_tokens_from_string(text, model) <= limit)
        return text;
    int low = 0;
    int high = text.size();
    int best = 0;
    // Finds the largest prefix length whose count fits, relying on counts growing with the prefix;
    // best stays 0 when even the shortest non-empty prefix exceeds LIMIT.
    while (low <= high) {
        const int middle = (low + high) / 2;
        if (get_num_tokens_from_string(text.left(middle), model) <= limit) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return text.left(best);
}

// Returns a filtered copy; the stored setting is left unchanged.
QVariantMap learned_context_limits(const SettingsClass &ai)
{
    const QVariant value = ai.get(kLearnedLimits);
    if (value.userType() != QMetaType::QVariantMap)
        return {};
    QVariantMap kept;
    const QVariantMap all = value.toMap();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (const std::optional<int> limit = positiveWhole(it.value()))
            kept.insert(it.key(), *limit);
    }
    return kept;
}

// An existing entry for the same key is overwritten; a stored value that is not a map is replaced
// by a map holding only the new entry.
bool learn_context_limit(SettingsClass &ai, const QString &service, const QString &model, int limit)
{
    if (limit < kSmallestLearnedLimit)
        return false;
    const QVariant value = ai.get(kLearnedLimits);
    QVariantMap all = value.userType() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
    all.insert(learnedKey(service, model), limit);
    ai.set(kLearnedLimits, all);
    return true;
}

// A learned limit takes precedence. The name tests then run in order on the lowercased name, so an
// earlier substring test wins, e.g. any name containing "32k" gets 32768 before the later checks;
// within each family, exact names are tested before the broader substring.
int context_limit_for_model(const SettingsClass &ai, const QString &service, const QString &model)
{
    const QVariant learned = learned_context_limits(ai).value(learnedKey(service, model));
    if (learned.isValid())
        return learned.toInt();
    const QString name = model.toLower();
    if (name.contains(QLatin1String("16k")))
        return 16385;
    if (name.contains(QLatin1String("32k")))
        return 32768;
    if (name == QLatin1String("gpt-3.5-turbo-0613") ||
        name == QLatin1String("gpt-3.5-turbo-instruct"))
        return 4096;
    if (name.contains(QLatin1String("gpt-3.5-turbo")))
        return 16385;
    if (name == QLatin1String("gpt-4") || name == QLatin1String("gpt-4-0613"))
        return 8192;
    if (name.contains(QLatin1String("gpt-4")))
        return 128000;
    return 4096;
}

// Case-insensitive substring test against each marker.
bool is_context_warning(const QString &text)
{
    const QString lower = text.toLower();
    for (const char *marker : {"context length", "maximum context length", "too many tokens",
                               "prompt is too long", "token limit"}) {
        if (lower.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

// The first pattern that matches decides; if its capture fails positiveWhole, nothing is returned
// and later patterns are not tried. E.g. "maximum context length is 8192" gives 8192; "5000 > 4096
// max" matches only the last pattern and gives group 2, 4096.
std::optional<int> context_limit_in_warning(const QString &text)
{
    // Pattern and the capture group that holds the limit, tried in order.
    static const std::pair<QRegularExpression, int> patterns[] = {
        {QRegularExpression(QStringLiteral("maximum context length is\\s+(\\d+)"),
                            QRegularExpression::CaseInsensitiveOption),
         1},
        {QRegularExpression(QStringLiteral("context length.*?maximum.*?(\\d+)\\s+tokens"),
                            QRegularExpression::CaseInsensitiveOption),
         1},
        {QRegularExpression(QStringLiteral("limit of\\s+(\\d+)\\s+tokens"),
                            QRegularExpression::CaseInsensitiveOption),
         1},
        {QRegularExpression(QStringLiteral("(\\d+)\\s*>\\s*(\\d+)\\s*max"),
                            QRegularExpression::CaseInsensitiveOption),
         2},
    };
    for (const auto &pattern : patterns) {
        const QRegularExpressionMatch match = pattern.first.match(text);
        if (match.hasMatch())
            return positiveWhole(match.captured(pattern.second));
    }
    return std::nullopt;
}

} // namespace lexmera
