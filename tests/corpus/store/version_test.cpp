/*
 * Tests the database version checks against a table of stored values, the ordering of parsed
 * versions as number pairs, the mapping of repository flags to TRUE or FALSE, and the text form of
 * info values. Each table-driven loop runs its cases under SCOPED_TRACE so a failure names the
 * case. A compatibility Result has its value read only when ok() holds; otherwise its error
 * message is compared.
 */
#include "corpus/store/version.h"

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// One row of the compatibility table. It holds the stored value, whether parsing should succeed,
// and then either the expected answer or the exact error message; the field not used for that
// outcome stays false or empty.
struct CompatCase
{
    const char *name;
    QVariant value;
    bool ok;
    bool compatible; // when ok
    QString reason;  // when not ok
};

} // namespace

TEST(CorpusDbCompat, VersionCompatibility)
{
    // Blanks around a version are tolerated and a real 2.0 counts as 2.0. Both an older 1.9 and a
    // newer 2.1 parse but are not compatible. Empty, blank and null values report "missing" rather
    // than a malformed-version error.
    const CompatCase cases[] = {
        {"current", QStringLiteral("2.0"), true, true, {}},
        {"blanks around", QStringLiteral("  2.0 \t"), true, true, {}},
        {"older", QStringLiteral("1.9"), true, false, {}},
        {"newer minor", QStringLiteral("2.1"), true, false, {}},
        {"stored as a real", QVariant(2.0), true, true, {}},
        {"no dot", QStringLiteral("2"), false, false, QStringLiteral("Malformed db version: 2")},
        {"three parts", QStringLiteral("2.0.1"), false, false,
         QStringLiteral("Malformed db version: 2.0.1")},
        {"empty part", QStringLiteral("2."), false, false,
         QStringLiteral("Malformed db version: 2.")},
        {"not a number", QStringLiteral("2.x"), false, false,
         QStringLiteral("invalid whole number: 'x'")},
        {"empty", QStringLiteral(""), false, false, QStringLiteral("missing")},
        {"blank", QStringLiteral("   "), false, false, QStringLiteral("missing")},
        {"null", QVariant(), false, false, QStringLiteral("missing")},
    };
    for (const CompatCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = is_db_version_compatible(c.value);
        // ASSERT ends the whole test at the first case whose ok() differs, so neither *r nor
        // error() is read from the wrong side of the Result.
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok)
            EXPECT_EQ(*r, c.compatible);
        else
            EXPECT_EQ(r.error().message, c.reason);
    }
}

TEST(CorpusDbCompat, VersionsCompareAsNumberPairs)
{
    // The pair 2.10 and 2.9 checks that the minor part is compared as an integer, with 10 above 9,
    // where comparing the text would put "2.10" first.
    auto v = parse_db_version(QStringLiteral("2.10"));
    auto w = parse_db_version(QStringLiteral("2.9"));
    ASSERT_TRUE(v.ok() && w.ok());
    EXPECT_TRUE(*w < *v);
    EXPECT_EQ(v->major, 2);
    EXPECT_EQ(v->minor, 10);
    // Both three-argument calls depend on the pair ordering: "2.10" with "2.9" and "2.10" is
    // accepted, while "2.9" with "2.10" and "3.0" is not.
    auto r = is_db_version_compatible(QStringLiteral("2.10"), QStringLiteral("2.9"),
                                      QStringLiteral("2.10"));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(*r);
    EXPECT_FALSE(*is_db_version_compatible(QStringLiteral("2.9"), QStringLiteral("2.10"),
                                           QStringLiteral("3.0")));
}

TEST(CorpusDbCompat, RepoFlag)
{
    // Strings are matched ignoring blanks and case (" Yes ", "ON"), and among numbers only the
    // integer 1 gives TRUE; "2" gives FALSE.
    const struct
    {
        QVariant value;
        const char *expected;
    } cases[] = {
        {true, "TRUE"},
        {1, "TRUE"},
        {QStringLiteral(" Yes "), "TRUE"},
        {QStringLiteral("ON"), "TRUE"},
        {QStringLiteral("y"), "TRUE"},
        {QStringLiteral("TRUE"), "TRUE"},
        {false, "FALSE"},
        {0, "FALSE"},
        {QVariant(), "FALSE"},
        {QStringLiteral("no"), "FALSE"},
        {QStringLiteral("2"), "FALSE"},
        {1.0, "FALSE"}, // its text is "1.0"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(normalize_repo_flag(c.value), QString::fromLatin1(c.expected));
        // is_repo_available must agree with the normalized text for every case: it is true exactly
        // when that text is TRUE.
        EXPECT_EQ(is_repo_available(c.value), QByteArray(c.expected) == "TRUE");
    }
}

TEST(CorpusDbCompat, InfoValueText)
{
    // Booleans come out capitalised, a 64-bit integer keeps all its digits, and a real with a
    // whole value keeps a trailing .0, so 2.0 is not shortened to 2.
    EXPECT_EQ(infoValueText(true), QStringLiteral("True"));
    EXPECT_EQ(infoValueText(false), QStringLiteral("False"));
    EXPECT_EQ(infoValueText(qlonglong(1234567890123)), QStringLiteral("1234567890123"));
    EXPECT_EQ(infoValueText(2.0), QStringLiteral("2.0"));
    EXPECT_EQ(infoValueText(0.25), QStringLiteral("0.25"));
    EXPECT_EQ(infoValueText(QStringLiteral("utf_8_sig")), QStringLiteral("utf_8_sig"));
    // A null QVariant is expected to give an empty string that is not itself a null QString.
    EXPECT_FALSE(infoValueText(QVariant()).isNull());
    EXPECT_TRUE(infoValueText(QVariant()).isEmpty());
}
