/*
 * Checks the list types derived from an indexer type name, both plain and with the word-tool flag,
 * and that create_list_types gives nothing for empty or stray parts. Each case compares a whole
 * list as one joined string, so both the members and their order are checked.
 */
#include "corpus/tables/list_types.h"

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Joined with ", " so a failing case prints the whole list in order, not just a size or index
// difference.
QString joined(const QStringList &types)
{
    return types.join(QStringLiteral(", "));
}

} // namespace

TEST(ListTypes, PerIndexerType)
{
    const struct
    {
        const char *indexerType;
        const char *plain;
        const char *wordTool;
    } cases[] = {
        {"", "", ""},
        {"type", "type", "type"},
        {"word", "type", "type"},
        {"type_word", "type", "type"},
        {"type_pos", "type, type+pos, pos", "type, type+pos, type+[pos], pos"},
        {"type_headword", "type, type+headword, headword",
         "type, type+headword, headword, headword+[type]"},
        {"type_pos_headword",
         "type, type+pos, type+headword, type+pos+headword, pos, headword, headword+pos",
         "type, type+pos, type+[pos], type+headword, type+pos+headword, pos, headword, "
         "headword+[type], headword+pos, headword+[pos], headword+[type]+[pos]"},
        {"Type_POS", "type, type+pos, pos", "type, type+pos, type+[pos], pos"},
        // A part outside the vocabulary stays in front.
        {"type_pos_headword_range",
         "range, type, type+pos, type+headword, type+pos+headword, pos, headword, headword+pos",
         nullptr},
        {"pos_headword", "pos, headword, headword+pos",
         "pos, headword, headword+pos, headword+[pos]"},
    };
    // In these cases "word" and "type_word" both reduce to plain "type", case is ignored
    // ("Type_POS"), and the word-tool lists add bracketed variants such as type+[pos] and
    // headword+[type]. A null wordTool skips the second check for that row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.indexerType);
        EXPECT_EQ(joined(listTypesForIndexerType(QString::fromLatin1(c.indexerType))),
                  QString::fromLatin1(c.plain));
        if (c.wordTool) {
            EXPECT_EQ(joined(listTypesForIndexerType(QString::fromLatin1(c.indexerType), true)),
                      QString::fromLatin1(c.wordTool));
        }
    }
}

TEST(ListTypes, EmptyPartsGiveNothing)
{
    EXPECT_TRUE(create_list_types({}).isEmpty());
    EXPECT_TRUE(create_list_types({}, true).isEmpty());
    // A stray separator adds no empty list type.
    EXPECT_EQ(create_list_types({QStringLiteral("type"), QString()}),
              QStringList{QStringLiteral("type")});
}
