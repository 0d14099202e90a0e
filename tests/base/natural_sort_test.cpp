// Natural order: digit runs by value, other pieces lower-cased.
#include "base/natural_sort.h"

#include <gtest/gtest.h>

using lexmera::naturalCompare;
using lexmera::naturalSort;

// Only the sign of naturalCompare is tested. Every pair is checked in both directions, and the
// reverse must give the opposite sign.
TEST(NaturalSort, CompareTable)
{
    struct Case
    {
        const char *a;
        const char *b;
        int expected; // sign
    };
    const Case cases[] = {
        {"file2.txt", "file10.txt", -1},
        {"file02", "file2", 0},
        {"File2", "file2", 0},
        {"1abc", "abc", -1}, // empty first text piece sorts first
        {"a", "a1", -1},     // pieces run out first
        {"", "a", -1},
        {"", "", 0},
        {"a10b2", "a10b10", -1},
        {"x99999999999999999999999", "x100000000000000000000000", -1}, // beyond 64 bits
        {"Äpfel2", "äpfel10", -1},
        {"b", "A", 1},
        {"a.txt", "a1.txt", 1}, // text piece "a.txt" against "a"
    };
    for (const Case &c : cases) {
        const int got = naturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        // (got > 0) - (got < 0) maps any result to -1, 0 or 1; for example, -7 gives -1.
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
        const int back = naturalCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
        EXPECT_EQ((back > 0) - (back < 0), -c.expected) << c.b << " vs " << c.a;
    }
}

// "b" and "B" compare equal and keep their input order ("b" first in the first list, "B" first in
// the second), so equal keys never swap.
TEST(NaturalSort, SortsAndKeepsOrderOfEqualKeys)
{
    const QStringList in = {"b", "a10", "a9", "B", "10.txt", "2.txt", "file1"};
    EXPECT_EQ(naturalSort(in), (QStringList{"2.txt", "10.txt", "a9", "a10", "b", "B", "file1"}));
    EXPECT_EQ(naturalSort({"B", "b"}), (QStringList{"B", "b"}));
}
