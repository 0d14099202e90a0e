// Release versions: the accepted forms, the refused ones and the order.
#include "base/release_version.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The comparison is reduced to its sign. 99 marks a parse failure: it matches no expected -1, 0 or
// 1, so the case also fails alongside the EXPECT_TRUE above.
int order(const char *a, const char *b)
{
    const Result<ReleaseVersion> va = parseReleaseVersion(a);
    const Result<ReleaseVersion> vb = parseReleaseVersion(b);
    EXPECT_TRUE(va.ok()) << a;
    EXPECT_TRUE(vb.ok()) << b;
    if (!va || !vb)
        return 99;
    const int c = compareReleaseVersions(*va, *vb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TEST(ReleaseVersionTest, Order)
{
    struct Case
    {
        const char *a;
        const char *b;
        int expected;
    };
    // These cases fix the rules. A pre-release sorts below its release, and missing parts count as
    // zero. Tag separators and case are ignored, and the tags order as a < b < rc. "c" equals "rc"
    // and "pre" equals "preview". A tag without a number counts as 0, and parts compare by value,
    // even past 64 bits.
    const Case cases[] = {
        {"2.3.1", "2.4.0-beta.3", -1},
        {"2.4.0-beta.3", "2.4.0", -1},
        {"2.3.1", "2.4.0", -1},
        {"2.4", "2.4.0", 0},
        {"2.4.0-beta.3", "2.4.0-beta3", 0},
        {"2.4.0-beta.3", "2.4.0b3", 0},
        {"2.4.0B3", "2.4.0_beta_3", 0},
        {"v2.5", "2.5", 0},
        {"  2.5\t", "2.5.0.0", 0},
        {"2.4.0a9", "2.4.0b1", -1},
        {"2.4.0b9", "2.4.0rc1", -1},
        {"2.4.0rc1", "2.4.0c1", 0},
        {"2.4.0pre1", "2.4.0preview1", 0},
        {"2.4.0rc", "2.4.0rc0", 0},
        {"2.4.0rc2", "2.4.0rc10", -1},
        {"2.10", "2.9", 1},
        {"2.03", "2.3", 0},
        {"2.99999999999999999999999", "2.99999999999999999999998", 1},
        {"3", "2.99.99", 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Each refused text must appear in its error message; for "latest" the whole message is checked.
// The last entry uses non-ASCII digits, which must also be refused.
TEST(ReleaseVersionTest, InvalidTextsAreRefusedWithTheTextNamed)
{
    for (const char *text : {"latest", "", "2.", ".2", "2..4", "2.4-gamma", "2.4.0-beta.x",
                             "2.4 beta", "vv2", "2.4+local", "\u0662.\u0664"}) {
        const Result<ReleaseVersion> v = parseReleaseVersion(QString::fromUtf8(text));
        EXPECT_FALSE(v.ok()) << text;
        if (!v) {
            EXPECT_TRUE(v.error().message.contains(QString::fromUtf8(text))) << text;
        }
    }
    EXPECT_EQ(parseReleaseVersion("latest").error().message, "Invalid version: 'latest'");
}

} // namespace
} // namespace lexmera
