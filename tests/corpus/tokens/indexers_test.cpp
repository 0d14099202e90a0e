/*
 * Checks the three indexers chosen by name. Each turns a document into TokenEntry rows of type,
 * lower-cased type, trailing whitespace or non-token text, tag, headword and code-point offsets.
 * Indexer::create compiles the token pattern for the simple word indexer and reports bad patterns
 * and regex time-outs. For the pattern-free indexers the test checks the rows built from the
 * tagged text. expectSameAsFlatList checks that the flat string list from tokenize_content, read
 * back pair by pair through token_entry, gives the same rows as indexDocument.
 */
#include "corpus/tokens/indexers.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace lexmera;

// Readable failure output for row descriptions.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// type|type_ws|pos|headword|start-end for compact comparison.
QStringList describe(const TokenEntries &rows)
{
    // One line per row, fields joined by "|" and offsets written as start-end, so whole row lists
    // compare in one assertion.
    QStringList out;
    for (const TokenEntry &r : rows)
        out << QStringLiteral("%1|%2|%3|%4|%5-%6")
                   .arg(r.type, r.type_ws, r.pos, r.headword)
                   .arg(r.char_start)
                   .arg(r.char_end_excl);
    return out;
}

// Uses a letter-run pattern unless a test passes its own; failures to create or index are flagged
// but the rows are still returned.
TokenEntries indexWith(const QString &indexer, const QString &text,
                       const QString &pattern = "[\\p{L}]+")
{
    const Result<Indexer> ix = Indexer::create(indexer, pattern);
    EXPECT_TRUE(ix.ok());
    TokenEntries rows;
    const Status st = ix->indexDocument(text, &rows);
    EXPECT_TRUE(st.ok()) << st.error().text().toStdString();
    return rows;
}

// The flat list of tokenize_content read as pairs through token_entry must give
// the rows of indexDocument (without offsets).
void expectSameAsFlatList(const QString &indexer, const QString &text)
{
    const Result<Indexer> ix = Indexer::create(indexer, "[\\p{L}]+");
    ASSERT_TRUE(ix.ok());
    const Result<QStringList> flat = ix->tokenize_content(text);
    ASSERT_TRUE(flat.ok());
    TokenEntries rows;
    ASSERT_TRUE(ix->indexDocument(text, &rows).ok());
    // The flat list holds two strings per row, so half its size must equal the row count.
    ASSERT_EQ(size_t(flat->size() / 2), rows.size()) << indexer.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Strings 2i and 2i+1 form row i; offsets are not compared because token_entry does not
        // get them.
        const TokenEntry r = ix->token_entry(flat->at(int(2 * i)), flat->at(int(2 * i + 1)));
        EXPECT_EQ(r.type, rows[i].type);
        EXPECT_EQ(r.type_lc, rows[i].type_lc);
        EXPECT_EQ(r.type_ws, rows[i].type_ws);
        EXPECT_EQ(r.pos, rows[i].pos);
        EXPECT_EQ(r.headword, rows[i].headword);
    }
}

} // namespace

// Any unknown name falls back to the pos-headword kind.
TEST(Indexers, KindsFromNames)
{
    EXPECT_EQ(indexerKindFromName("simple_word_indexer"), IndexerKind::SimpleWord);
    EXPECT_EQ(indexerKindFromName("simple_word_bibertag_indexer"), IndexerKind::TaggedLine);
    EXPECT_EQ(indexerKindFromName("simple_word_pos_headword_indexer"), IndexerKind::PosHeadword);
    EXPECT_EQ(indexerKindFromName("anything"), IndexerKind::PosHeadword);
    EXPECT_EQ(indexerTypeFor(IndexerKind::SimpleWord), "type");
    EXPECT_EQ(indexerTypeFor(IndexerKind::TaggedLine), "type_pos_headword");
}

TEST(SimpleWordIndexer, Rows)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList expected;
    };
    // Traced: "Hello, world." gives a blank first row at 0-0. "Hello" then carries ", " to offset
    // 7, and "world" carries "." to 13. Text before the first token, or the whole text when no
    // token matches, lands in that first row's type_ws.
    const Case cases[] = {
        {"blank first row, type_ws, offsets",
         "Hello, world.",
         {"||||0-0", "Hello|, |||0-7", "world|.|||7-13"}},
        {"text before the first token", "  (Hi)", {"|  (|||0-3", "Hi|)|||3-6"}},
        {"no token at all", "12, 34", {"|12, 34|||0-6"}},
        {"empty text", "", {"||||0-0"}},
        {"astral letter counts once",
         QString::fromUtf8("\xF0\x9D\x90\x80"
                           "b c"),
         {"||||0-0",
          QString::fromUtf8("\xF0\x9D\x90\x80"
                            "b| |||0-3"),
          "c||||3-4"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(indexWith("simple_word_indexer", c.text)), c.expected) << c.name;

    // type_lc lower-cases while type keeps the original spelling, so "The" and "THE" share a
    // lower-cased type.
    const TokenEntries rows = indexWith("simple_word_indexer", "The THE");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].isBlank());
    EXPECT_EQ(rows[1].type_lc, "the");
    EXPECT_EQ(rows[2].type_lc, "the");
    EXPECT_EQ(rows[2].type, "THE");
}

TEST(SimpleWordIndexer, OnlyWholeMatchesCountAndFailuresAreReported)
{
    // Capture groups do not split tokens: each whole match "ab" and "cd" is one token, and "-" is
    // the text between.
    EXPECT_EQ(describe(indexWith("simple_word_indexer", "ab-cd", "([a-z])([a-z])")),
              QStringList({"||||0-0", "ab|-|||0-3", "cd||||3-5"}));

    // The empty class does not compile, and the error message ends with the pattern itself.
    const Result<Indexer> bad = Indexer::create("simple_word_indexer", "[]+");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "The token definition is not a valid regular expression: []+");
    // The other indexers take no pattern.
    EXPECT_TRUE(Indexer::create("simple_word_bibertag_indexer", "[]+").ok());

    // The third argument is a time limit. The nested repetition on forty "a" without a final "b"
    // runs past it, so both indexDocument and tokenize_content fail.
    const Result<Indexer> slow = Indexer::create("simple_word_indexer", "(a+)+b", 10);
    ASSERT_TRUE(slow.ok());
    TokenEntries rows;
    const Status st = slow->indexDocument(QString(40, 'a') + "c", &rows);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().detail, "U_REGEX_TIME_OUT");
    EXPECT_FALSE(slow->tokenize_content(QString(40, 'a') + "c").ok());
}

TEST(PosHeadwordIndexer, Rows)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList expected;
    };
    // Tags take no offsets. "dogs_NNS_dog " counts only "dogs" plus the space, 0-5. Parts split on
    // "_" as word, tag, headword, and a fourth part is dropped.
    const Case cases[] = {
        {"three, two, one and four parts",
         "dogs_NNS_dog ran_VBD quickly a_B_C_D",
         {"dogs| |NNS|dog|0-5", "ran| |VBD||5-9", "quickly| |||9-17", "a||B|C|17-18"}},
        {"space markers, doubled markers",
         "a_DT _SP b __SP c",
         {"a| |DT||0-2", "| |||2-3", "b| |||3-5", "| |||5-6", "c||||6-7"}},
        {"leading and trailing whitespace", "\t x_N \n", {"|\t |||0-2", "x| \n|N||2-5", "||||5-5"}},
        {"empty word part keeps tag and headword", "_NN_hw", {"||NN|hw|0-0"}},
        {"empty text", "", {"||||0-0"}},
        {"no-break space is whitespace",
         QString::fromUtf8("a\xC2\xA0"
                           "b"),
         {QString::fromUtf8("a|\xC2\xA0|||0-2"), "b||||2-3"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(indexWith("simple_word_pos_headword_indexer", c.text)), c.expected)
            << c.name;
    // A token with an empty part and a three-underscore token check the pairing too.
    expectSameAsFlatList("simple_word_pos_headword_indexer", "\t x_N__SP y_A_b_c \n");
}

TEST(TaggedLineIndexer, Rows)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList expected;
    };
    // Each line is one row whose type_ws is a single space, so offsets count the word plus one.
    // "^" is stripped from the tag, and the headword follows "=". A line without "=" gets neither
    // tag nor headword, and words past the second are ignored. The empty line gives a blank row;
    // the trailing break adds none.
    const Case cases[] = {
        {"caret tag and headword, missing =, trailing line break",
         "Dogs ^nns=dog extra\nran vbd\r\n\r\n",
         {"Dogs| |nns|dog|0-5", "ran| |||5-9", "| |||9-10"}},
        {"line starting with whitespace is blank", " word x=y\nok", {"| |||0-1", "ok| |||1-4"}},
        {"only the first = splits, one caret removed", "w ^^a=b=c", {"w| |^a|b=c|0-2"}},
        {"empty text", "", {"| |||0-1"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(indexWith("simple_word_bibertag_indexer", c.text)), c.expected)
            << c.name;
    // Covers a blank line and a tagless second word.
    expectSameAsFlatList("simple_word_bibertag_indexer", "A ^x=y\n\nb c=d\n");
    expectSameAsFlatList("simple_word_indexer", "Hello, world. 42");
}
