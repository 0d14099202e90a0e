// DistinctNgrams against the joined-text count it stands for: repeats, NULL
// values, growth of its table, and the values with a space that make it
// step aside.
#include <gtest/gtest.h>

#include "tools/ngram/engine/distinct_ngrams.h"

#include <set>
#include <string>
#include <vector>

namespace lexmera {
namespace {

// Adds rows of two values; "~" stands for NULL.
DistinctNgrams count(const std::vector<std::pair<std::string, std::string>> &rows)
{
    DistinctNgrams d(2);
    for (const auto &[a, b] : rows) {
        const char *values[] = {a == "~" ? nullptr : a.c_str(), b == "~" ? nullptr : b.c_str()};
        const int bytes[] = {int(a.size()), int(b.size())};
        d.add(values, bytes);
    }
    return d;
}

TEST(DistinctNgrams, CountsAsTheJoinedTexts)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<std::string, std::string>> rows;
        int64_t occurrences, distinct;
        bool ambiguous;
    };
    const std::vector<Case> cases = {
        {"none", {}, 0, 0, false},
        {"repeats", {{"the", "cat"}, {"the", "cat"}, {"cat", "the"}}, 3, 2, false},
        {"a NULL value counts as an occurrence only", {{"a", "~"}, {"a", "b"}}, 2, 1, false},
        {"non-ASCII", {{"über", "straße"}, {"uber", "straße"}}, 2, 2, false},
        {"a space in a value", {{"a b", "c"}, {"a", "b c"}}, 2, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DistinctNgrams d = count(c.rows);
        EXPECT_EQ(d.occurrences(), c.occurrences);
        EXPECT_EQ(d.ambiguous(), c.ambiguous);
        if (!c.ambiguous) {
            EXPECT_EQ(d.distinct(), c.distinct);
        }
    }

    // Many n-grams, each twice, past every growth of the table.
    DistinctNgrams many(3);
    std::set<std::string> joined;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 5000; ++i) {
            const std::string a = std::to_string(i % 97), b = std::to_string(i % 89),
                              c = std::to_string(i);
            const char *values[] = {a.c_str(), b.c_str(), c.c_str()};
            const int bytes[] = {int(a.size()), int(b.size()), int(c.size())};
            many.add(values, bytes);
            joined.insert(a + ' ' + b + ' ' + c);
        }
    }
    EXPECT_EQ(many.occurrences(), 10000);
    EXPECT_EQ(many.distinct(), int64_t(joined.size()));
}

} // namespace
} // namespace lexmera
