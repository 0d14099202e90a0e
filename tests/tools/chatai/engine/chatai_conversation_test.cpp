// The ChatAI conversation rules: the system message, joined runs, trimming to
// a budget with counts kept per message, prompt shortening, the context-limit
// table, learned limits and the limits read out of service warnings.
#include "tools/chatai/engine/chatai_conversation.h"

#include "ai/token_counts.h"
#include "base/global.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Builds the conversation by calling append once per message, in list order, so each test starts
// from state made the way the program makes it rather than from a copied list.
ChatConversation conversationOf(const QVector<ChatMessage> &list)
{
    ChatConversation c;
    for (const ChatMessage &m : list)
        c.append(m.role, m.content);
    return c;
}

// The one model name given to every count in this file; expected values are computed with the same
// counter and name, so no test depends on how many tokens a given string takes.
const QString kModel = QStringLiteral("gpt-4o");

// Three cases. An empty conversation gets only the system message. One without a system message
// gets it at index 0, with the rest moved back. One that already starts with "system" has only
// that content replaced, so it keeps two messages, not three.
TEST(ChatConversationTest, SystemMessageIsAddedInFrontOrReplaced)
{
    ChatConversation empty;
    empty.ensure_system_message("be brief");
    EXPECT_EQ(empty.messages(), (QVector<ChatMessage>{{"system", "be brief"}}));

    ChatConversation noSystem = conversationOf({{"user", "hi"}});
    noSystem.ensure_system_message("be brief");
    EXPECT_EQ(noSystem.messages(), (QVector<ChatMessage>{{"system", "be brief"}, {"user", "hi"}}));

    ChatConversation edited = conversationOf({{"system", "old"}, {"user", "hi"}});
    edited.ensure_system_message("new");
    EXPECT_EQ(edited.messages(), (QVector<ChatMessage>{{"system", "new"}, {"user", "hi"}}));
}

// Only neighbouring messages of one role are joined. The two user messages become "first second",
// while "third" stays apart because an assistant message stands between, so five messages become
// four.
TEST(ChatConversationTest, RunsOfOneRoleAreJoinedWithSpaces)
{
    ChatConversation c = conversationOf({{"system", "s"},
                                         {"user", "first"},
                                         {"user", "second"},
                                         {"assistant", "a"},
                                         {"user", "third"}});
    c.conflate_items();
    EXPECT_EQ(
        c.messages(),
        (QVector<ChatMessage>{
            {"system", "s"}, {"user", "first second"}, {"assistant", "a"}, {"user", "third"}}));
    // The kept counts follow the joined contents.
    EXPECT_EQ(c.tokenCount(kModel), get_num_tokens_from_messages(c.messages(), kModel));
}

TEST(ChatConversationTest, TrimmingDropsTheOldestMessagesUntilTheNewPromptFits)
{
    // Eight words per long message, so that dropping the two long messages changes the count by a
    // clear margin.
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    ChatConversation c = conversationOf({{"system", "s"},
                                         {"user", words},
                                         {"assistant", words},
                                         {"user", "q2"},
                                         {"assistant", "a2"}});
    const ChatMessage prompt{"user", "next question"};

    // Room for the last exchange and the prompt only.
    QVector<ChatMessage> lastExchange = {
        {"system", "s"}, {"user", "q2"}, {"assistant", "a2"}, prompt};
    // The budget is the exact count of system, q2, a2 and the prompt. Trimming must drop both long
    // messages (the oldest after the system message) and nothing newer. The prompt counts against
    // the budget but is not appended, so the result ends with a2.
    const int64_t budget = get_num_tokens_from_messages(lastExchange, kModel);
    ChatConversation trimmed = c;
    trimmed.trimToBudget(prompt, budget, kModel);
    EXPECT_EQ(trimmed.messages(),
              (QVector<ChatMessage>{{"system", "s"}, {"user", "q2"}, {"assistant", "a2"}}));
    // After trimming, the kept count must match a fresh count of what remains, so dropped messages
    // must take their counts with them.
    EXPECT_EQ(trimmed.tokenCount(kModel), get_num_tokens_from_messages(trimmed.messages(), kModel));

    // A budget of 1: only the system message is left, even without room for it.
    ChatConversation tiny = c;
    tiny.trimToBudget(prompt, 1, kModel);
    EXPECT_EQ(tiny.messages(), (QVector<ChatMessage>{{"system", "s"}}));

    // Everything fits: nothing is dropped and the prompt is not kept.
    ChatConversation roomy = c;
    roomy.trimToBudget(prompt, 100000, kModel);
    EXPECT_EQ(roomy.messages(), c.messages());
}

TEST(ChatConversationTest, ShorteningKeepsTheLongestFittingPrefix)
{
    const QString text = QStringLiteral("one two three four five six seven eight nine ten");
    // A limit of zero or below gives an empty string, not an error or the whole text.
    EXPECT_EQ(truncate_text_to_token_limit(text, 0, kModel), QString());
    EXPECT_EQ(truncate_text_to_token_limit(text, -3, kModel), QString());
    // A limit above the text's own count returns it unchanged.
    EXPECT_EQ(truncate_text_to_token_limit(text, 1000, kModel), text);
    // With a limit of 4 the cut must be a prefix of the text within 4 tokens, and adding one more
    // character must go over 4. The result is therefore the longest fitting prefix measured in
    // characters.
    const QString cut = truncate_text_to_token_limit(text, 4, kModel);
    EXPECT_TRUE(text.startsWith(cut));
    EXPECT_LE(get_num_tokens_from_string(cut, kModel), 4);
    EXPECT_GT(get_num_tokens_from_string(text.left(cut.size() + 1), kModel), 4);
}

TEST(ChatConversationTest, ContextLimitTable)
{
    // Clears learned limits that earlier tests may have stored in Global::AI(), since a learned
    // entry would override a table row.
    Global::resetToDefaults();
    const struct
    {
        const char *model;
        int limit;
    } rows[] = {
        {"gpt-3.5-turbo-16k", 16385},  {"my-32k-model", 32768},
        {"GPT-3.5-Turbo-0613", 4096},  {"gpt-3.5-turbo-instruct", 4096},
        {"gpt-3.5-turbo-1106", 16385}, {"gpt-4", 8192},
        {"gpt-4-0613", 8192},          {"gpt-4o", 128000},
        {"gpt-5-chat-latest", 4096},   {"claude-sonnet-4-6", 4096},
        {"LocalAI-My-Model.Q4", 4096}, {"", 4096},
    };
    // Names with no matching row, including the empty one and the Claude and gpt-5 names, get the
    // 4096 fallback. "my-32k-model" shows that a name with 32k gets 32768.
    for (const auto &row : rows)
        EXPECT_EQ(context_limit_for_model(Global::AI(), "OpenAI", row.model), row.limit)
            << row.model;
}

TEST(ChatConversationTest, LearnedLimitsArePerServiceAndModelAndAtLeast128)
{
    Global::resetToDefaults();
    SettingsClass &ai = Global::AI();
    // True when the limit was stored. A limit of 100 is below 128, so nothing is stored and
    // gpt-4o-mini keeps the table's 128000.
    EXPECT_TRUE(learn_context_limit(ai, "OpenAI", "gpt-4o", 8192));
    EXPECT_FALSE(learn_context_limit(ai, "OpenAI", "gpt-4o-mini", 100));
    EXPECT_EQ(context_limit_for_model(ai, "OpenAI", "gpt-4o"), 8192);
    // Learned entries are keyed by service and model, so the same model under another service
    // still reads the table's value.
    EXPECT_EQ(context_limit_for_model(ai, "LM Studio (Bridge)", "gpt-4o"), 128000);
    EXPECT_EQ(context_limit_for_model(ai, "OpenAI", "gpt-4o-mini"), 128000);

    // Entries that are not whole numbers above 0 do not count.
    ai.set("learned_context_limits",
           QVariantMap{{"OpenAI:a", "abc"}, {"OpenAI:b", 0}, {"OpenAI:c", "9000"}});
    // A string of digits ("9000") is read as a number. "abc" and 0 are dropped, and the kept value
    // comes back as an integer.
    EXPECT_EQ(learned_context_limits(ai), (QVariantMap{{"OpenAI:c", 9000}}));
    // A value that is not a dictionary reads as an empty one.
    ai.set("learned_context_limits", QStringLiteral("broken"));
    EXPECT_TRUE(learned_context_limits(ai).isEmpty());
    // Learning over a broken value starts a fresh map that holds only the new entry.
    EXPECT_TRUE(learn_context_limit(ai, "Claude", "m", 200000));
    EXPECT_EQ(learned_context_limits(ai), (QVariantMap{{"Claude:m", 200000}}));
    // Reset again so the learned entries stay out of later tests that share Global.
    Global::resetToDefaults();
}

TEST(ChatConversationTest, LimitsReadFromServiceWarnings)
{
    const struct
    {
        const char *text;
        bool context;
        int limit; // 0: none found
    } rows[] = {
        {"This model's maximum context length is 8192 tokens.", true, 8192},
        {"Context length exceeded: the maximum is 16000 tokens", true, 16000},
        {"Request exceeds the token limit of 32000 tokens", true, 32000},
        {"prompt is too long: 210000 > 200000 maximum", true, 200000},
        {"Too many tokens in the request", true, 0},
        // The dot does not cross a line break.
        {"context length\nmaximum 900 tokens", true, 0},
        {"Maximum context length is 100", true, 100},
        {"The service is unavailable.", false, 0},
    };
    // Each text is checked twice: whether it counts as a context warning, and which limit it
    // names. value_or(0) turns "none found" into the row's 0. In the "210000 > 200000 maximum"
    // row, the limit is the number before "maximum", not the request's size. "Too many tokens" is
    // a context warning with no number.
    for (const auto &row : rows) {
        EXPECT_EQ(is_context_warning(row.text), row.context) << row.text;
        EXPECT_EQ(context_limit_in_warning(row.text).value_or(0), row.limit) << row.text;
    }
}

} // namespace
} // namespace lexmera
