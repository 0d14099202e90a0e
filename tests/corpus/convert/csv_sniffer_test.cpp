/*
 * Tests dialect sniffing. sniffCsvDialect guesses from a text sample the delimiter and whether
 * spaces after it are skipped. csvHasHeader decides whether the first row is a header, either
 * using a given dialect or sniffing one itself. csvSample cuts input to at most kCsvSampleSize
 * characters at the last line end, and parseCsvText reads text with a dialect. The cases check
 * that commas inside values or quotes do not outvote the real delimiter, and that rows shorter
 * than the header are ignored when deciding on a header.
 */
#include "corpus/convert/csv_sniffer.h"

#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// One sniffing case: the sample, the delimiter and skipInitialSpace expected from sniffing, and
// the header verdict.
struct SniffCase
{
    const char *name;
    QString sample;
    QChar delimiter;
    bool skipInitialSpace;
    bool header;
};

} // namespace

TEST(CsvSniffer, DetectsDialectAndHeader)
{
    const SniffCase cases[] = {
        {"comma with header", "type,freq\nthe,10\nof,5\n", ',', false, true},
        {"tab, commas in values", "type\tfreq\nhello, world\t3\na, b, c\t4\n", '\t', false, true},
        {"semicolon, commas in values", "word;freq\nhello, world;3\nfoo;4\n", ';', false, true},
        {"pipe", "type|pos|freq\nrun|VB|3\nran|VB|2\n", '|', false, true},
        {"space", "type freq\nthe 10\nof 5\n", ' ', false, true},
        {"comma and space", "type, freq\nthe, 10\nof, 5\n", ',', true, true},
        {"commas inside quotes", "\"type\";\"freq\"\n\"a,b,c\";1\n\"d,e\";2\n", ';', false, true},
        {"quoted delimiter in tab file", "type\tfreq\n\"x\ty\"\t1\nz\t2\n", '\t', false, true},
        {"crlf", "type,freq\r\nthe,10\r\nof,5\r\n", ',', false, true},
        {"no header: numbers below numbers", "the,10\nof,5\nand,4\n", ',', false, false},
        {"no header: texts of one length", "NN,VB\nJJ,RB\nDT,IN\n", ',', false, false},
        {"header over texts of one length", "pos,freq\nNN,1\nVB,2\n", ',', false, true},
        {"header row alone", "type,freq\n", ',', false, true},
        {"short rows do not vote", "type,freq,note\nthe,10\nof,5\n", ',', false, true},
        {"non-ASCII header", QString::fromUtf8("w\xC3\xB6rter;h\xC3\xA4ufigkeit\nhaus;3\n"), ';',
         false, true},
    };
    for (const SniffCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<CsvDialect> dialect = sniffCsvDialect(c.sample);
        ASSERT_TRUE(dialect.ok()) << dialect.error().text().toStdString();
        EXPECT_EQ(dialect->delimiter, c.delimiter);
        EXPECT_EQ(dialect->skipInitialSpace, c.skipInitialSpace);
        // Both overloads must agree: one given the sniffed dialect, one sniffing on its own.
        EXPECT_EQ(csvHasHeader(c.sample, dialect.value()), c.header);
        EXPECT_EQ(csvHasHeader(c.sample), c.header);
    }
}

TEST(CsvSniffer, RefusesSamplesWithoutADelimiter)
{
    // No line yields a usable delimiter, so sniffing fails with this fixed message and an empty
    // sample fails too. The header check on such text gives false instead of an error.
    const Result<CsvDialect> single = sniffCsvDialect("hello\nworld\n");
    ASSERT_FALSE(single.ok());
    EXPECT_EQ(single.error().text(), "Could not determine delimiter");
    EXPECT_FALSE(sniffCsvDialect("").ok());
    EXPECT_FALSE(csvHasHeader("hello\nworld\n"));

    // An unclosed quote fails differently, with an error starting "CsvError" rather than the
    // delimiter message.
    const Result<CsvDialect> open = sniffCsvDialect("\"abc,1\n");
    ASSERT_FALSE(open.ok());
    EXPECT_TRUE(open.error().text().startsWith("CsvError")) << open.error().text().toStdString();
}

TEST(CsvSniffer, SampleEndsAtTheLastWholeLine)
{
    // Text shorter than the limit comes back whole, even a last line with no line break.
    EXPECT_EQ(csvSample("a,b\n1,2"), "a,b\n1,2");
    QString longText = "type,freq\n";
    // Whole lines are added until the text just passes kCsvSampleSize, then a tail without a line
    // break. The sample must stop after the last complete "word,123\n", never in the middle of a
    // line.
    while (longText.size() <= kCsvSampleSize)
        longText += "word,123\n";
    longText += "tail,4";
    const QString sample = csvSample(longText);
    EXPECT_LE(sample.size(), kCsvSampleSize);
    EXPECT_TRUE(sample.endsWith("word,123\n"));
    // One line longer than the sample: nothing to cut at.
    const QString oneLine(kCsvSampleSize + 10, QLatin1Char('x'));
    EXPECT_EQ(csvSample(oneLine).size(), kCsvSampleSize);
}

TEST(CsvSniffer, ParseDropsTheSpaceAfterDelimiters)
{
    // The second member of the dialect is skipInitialSpace. With it true, the two spaces in "  10"
    // are both dropped; with it false, " b" keeps its space.
    const CsvTable table = parseCsvText("type, freq\nthe,  10\n", {QLatin1Char(','), true});
    ASSERT_TRUE(table.ok());
    ASSERT_EQ(table.rows.size(), 2);
    EXPECT_EQ(table.rows.at(0), (QStringList{"type", "freq"}));
    EXPECT_EQ(table.rows.at(1), (QStringList{"the", "10"}));
    const CsvTable kept = parseCsvText("a, b\n", {QLatin1Char(','), false});
    EXPECT_EQ(kept.rows.at(0), (QStringList{"a", " b"}));
}
