// The display filters: punctuation and symbols by Unicode category, allow and
// stop lists compared exactly.
#include "search/display_filters.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(DisplayFilters, PunctuationAndSymbolsByCategory)
{
    struct Case
    {
        const char *text;
        bool hidden;
    };
    const Case cases[] = {
        {",", true},
        {"--", true},
        {"", true},
        {"   ", true},
        {" ; ", true},
        {"\xe2\x82\xac", true},     // euro sign (Sc)
        {"\xf0\x9f\x98\x80", true}, // astral emoji (So)
        {"\xe3\x80\x82", true},     // ideographic full stop
        {"can't", false},
        {"e-mail", false},
        {"a", false},
        {"3", false},
        {"\xd8\xa7", false}, // Arabic letter
    };
    for (const Case &c : cases)
        EXPECT_EQ(isPunctuationOrSymbolOnly(QString::fromUtf8(c.text)), c.hidden) << c.text;
}

TEST(DisplayFilters, ListsInOrder)
{
    DisplayFilters f;
    EXPECT_FALSE(f.passes(","));
    EXPECT_TRUE(f.passes("Dog"));
    f.applyAllowList = true;
    f.allowList = {"dog"};
    EXPECT_FALSE(f.passes("Dog")); // exact, case included
    EXPECT_TRUE(f.passes("dog"));
    f.applyStopList = true;
    f.stopList = {"dog"};
    EXPECT_FALSE(f.passes("dog"));
    f.hidePunctuation = false;
    f.applyAllowList = f.applyStopList = false;
    EXPECT_TRUE(f.passes(","));
}

} // namespace
} // namespace lexmera
