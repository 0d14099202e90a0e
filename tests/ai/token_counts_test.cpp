// Token counts: published cl100k_base counts, the chat overheads, unknown
// model names, special-token texts, the two merge procedures agreeing, and
// inputs that must not fail or stall.
#include "ai/token_counts.h"

#include "ai/bpe_tokenizer.h"

#include <gtest/gtest.h>
#include <random>

using namespace lexmera;

TEST(TokenCounts, PublishedCountsOfTheRankTable)
{
    // The rank table must hold exactly 100256 entries; the string counts below go through the
    // "gpt-4o" model name.
    EXPECT_EQ(BpeEncoding::cl100k_base().rankCount(), 100256u);
    const struct
    {
        const char *text;
        int64_t tokens;
    } cases[] = {
        {"tiktoken is great!", 6},
        {"antidisestablishmentarianism", 6},
        {"2 + 2 = 4", 7},
        {"お誕生日おめでとう", 9},
        {"", 0},
    };
    // Each case streams its text on failure, so a wrong count names its input; the empty string
    // must give zero tokens.
    for (const auto &c : cases)
        EXPECT_EQ(get_num_tokens_from_string(QString::fromUtf8(c.text), "gpt-4o"), c.tokens)
            << c.text;
    // encode is called on the encoding itself, with no model name, and must return these two ranks
    // in this order.
    EXPECT_EQ(BpeEncoding::cl100k_base().encode("hello world"),
              (std::vector<uint32_t>{15339, 1917}));
}

TEST(TokenCounts, MessagesCarryTheirOverheadsAndUnknownModelsCountAsGpt4)
{
    // The role's count comes from the counter itself, so the expected totals below rest only on
    // the fixed overheads.
    const int64_t user = get_num_tokens_from_string("user", "gpt-4-0613");
    const QVector<ChatMessage> one{{"user", ""}};
    // One message with empty content costs 6 tokens more than its role alone.
    EXPECT_EQ(get_num_tokens_from_messages(one, "gpt-4-0613"), 6 + user);
    // A model name the counter does not know, and below no name at all, must give the same total
    // as gpt-4-0613.
    EXPECT_EQ(get_num_tokens_from_messages(one, "Meta-Llama-3-8B.Q4_K_M.gguf"), 6 + user);
    EXPECT_EQ(get_num_tokens_from_messages(one), 6 + user);

    const QList<QVariantMap> named{{{"role", "user"}, {"content", "hi"}, {"name", "bob"}}};
    const int64_t members =
        user + get_num_tokens_from_string("hi", "") + get_num_tokens_from_string("bob", "");
    // For gpt-4-0613 the total is 3 per message, plus 1 for the name, plus 3 at the end.
    EXPECT_EQ(get_num_tokens_from_messages(named, "gpt-4-0613"), 3 + members + 1 + 3);
    // For gpt-3.5-turbo-0301 a message costs 4 and its name takes one token off.
    EXPECT_EQ(get_num_tokens_from_messages(named, "gpt-3.5-turbo-0301"), 4 + members - 1 + 3);
}

TEST(TokenCounts, SpecialTokenTextsAreOrdinaryTextAndOddInputsCount)
{
    // The special-token text is split as plain characters, so it must take more than one token.
    EXPECT_GT(get_num_tokens_from_string("<|endoftext|>", "gpt-4"), 1);
    // An unpaired surrogate counts as U+FFFD; astral characters as themselves.
    const QString lone = QString(QChar(0xD800)) + "x";
    EXPECT_EQ(get_num_tokens_from_string(lone, "gpt-4"),
              get_num_tokens_from_string(QString(QChar(0xFFFD)) + "x", "gpt-4"));
    EXPECT_GT(get_num_tokens_from_string(QString::fromUtf8("😀 𝔘𝔫𝔦"), "gpt-4"), 2);
    // A vertical tab and NEL are white space to the pre-tokeniser.
    EXPECT_EQ(get_num_tokens_from_string(QString::fromUtf8("a\x0b\x0b\x0b"), "gpt-4"),
              get_num_tokens_from_string(QString::fromUtf8("a\xc2\x85\xc2\x85\xc2\x85"), "gpt-4") -
                  get_num_tokens_from_string(QString::fromUtf8("\xc2\x85\xc2\x85\xc2\x85"), "") +
                  get_num_tokens_from_string(QString::fromUtf8("\x0b\x0b\x0b"), ""));
    // One huge piece of letters (heap merge) finishes.
    EXPECT_GT(get_num_tokens_from_string(QString(200000, QChar('q')), "gpt-4"), 1000);
}

TEST(TokenCounts, ScanAndHeapMergesGiveTheSameTokens)
{
    const BpeEncoding &encoding = BpeEncoding::cl100k_base();
    // A fixed seed gives the same 200 pieces on every run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    const std::string alphabet = "etaoinshrdlu ";
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 1 to 400 characters, each drawn from the 13-character alphabet.
        std::string piece(1 + random() % 400, ' ');
        for (char &c : piece)
            c = alphabet[random() % alphabet.size()];
        EXPECT_EQ(encoding.encodePiece(piece, BpeEncoding::Merge::Scan),
                  encoding.encodePiece(piece, BpeEncoding::Merge::Heap))
            << piece;
    }
}
