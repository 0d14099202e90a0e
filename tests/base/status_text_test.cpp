// Status line, status log and time label text rules.
#include "base/status_text.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(StatusTextTest, NormalisesStatusLine)
{
    struct Case
    {
        const char *name;
        QString input;
        QString expected;
    };
    // Each carriage return or line feed counts as one line break, so "\r\n" gives two. Each line
    // is trimmed, the lines are joined with single spaces, and empty outer lines vanish. Empty
    // lines inside the text still add their space.
    const Case cases[] = {
        {"empty", QString(), QString()},
        {"plain", "Ready", "Ready"},
        {"carriage return and line feed leave two spaces", "alpha\r\nbeta", "alpha  beta"},
        {"lone carriage return", "alpha\rbeta", "alpha beta"},
        {"lines trimmed", "  alpha  \n\t beta ", "alpha beta"},
        {"empty line adds its own space", "alpha\n\nbeta", "alpha  beta"},
        {"outer empty lines trimmed away", "\n\nalpha\n\n", "alpha"},
        {"only white space", " \r\n \n ", ""},
        {"non-ASCII kept", QString::fromUtf8("ça\nva \xF0\x9F\x98\x80"),
         QString::fromUtf8("ça va \xF0\x9F\x98\x80")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normaliseStatusLine(c.input), c.expected) << c.name;
}

TEST(StatusTextTest, LogEntryKeepsTextUnchanged)
{
    const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 2));
    // The time comes first in brackets; the text follows unchanged, even line breaks or nothing at
    // all.
    EXPECT_EQ(formatStatusLogEntry(when, "a\r\nb"), "[2026-03-07 09:05:02] a\r\nb");
    EXPECT_EQ(formatStatusLogEntry(when, QString()), "[2026-03-07 09:05:02] ");
}

TEST(StatusTextTest, LogDropsOldestBeyondCap)
{
    QStringList log;
    for (int i = 1; i <= 2001; ++i)
        appendCapped(log, QString::number(i), 2000);
    // Each append past the cap drops from the front: 2001 appends with a cap of 2000 leave "2" to
    // "2001".
    ASSERT_EQ(log.size(), 2000);
    EXPECT_EQ(log.first(), "2");
    EXPECT_EQ(log.last(), "2001");

    QStringList small{"a", "b", "c"};
    // A list already over the cap is cut to the cap's size from the front, so more than one entry
    // can go.
    appendCapped(small, "d", 2);
    EXPECT_EQ(small, QStringList({"c", "d"}));
}

TEST(StatusTextTest, FormatsTimeLabel)
{
    struct Case
    {
        double seconds;
        const char *expected;
    };
    // At most four decimals, rounded, with trailing zeros removed but one decimal always kept.
    // Values that round to zero, including a tiny negative one, give "0.0" with no minus sign.
    const Case cases[] = {
        {1.0, "1.0"},     {0.12345, "0.1235"}, {2.5, "2.5"},     {3, "3.0"},
        {0.5, "0.5"},     {0.0, "0.0"},        {0.00004, "0.0"}, {12.34567, "12.3457"},
        {100.1, "100.1"}, {-0.00001, "0.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatSeconds(c.seconds), QString(c.expected)) << c.seconds;

    // The label already ends in a space, and the function adds its own space before the seconds,
    // so the result has two.
    EXPECT_EQ(formatTimeLabel("Time taken (creating plot results): ", 2),
              "Time taken (creating plot results):  2.0 sec");
}

} // namespace
} // namespace lexmera
