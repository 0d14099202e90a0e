/*
 * Tests the delimited-text reader. parseDelimitedText turns a string into a CsvTable that holds
 * rows, the line each row starts on and an error, and readDelimitedFile first opens and decodes a
 * file, either strictly or dropping bytes it cannot decode. The cases fix spreadsheet-style
 * quoting: quoted delimiters and line breaks, doubled quotes, and stray quotes kept as text. Empty
 * lines are dropped, while a line holding only spaces stays a row. Failures must report their kind
 * and leave no rows behind.
 */
#include "corpus/convert/csv_reader.h"

#include "../../test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// One table-driven parse case: the input text, its delimiter and the rows it must produce, with
// name used to label a failing case.
struct ParseCase
{
    const char *name;
    QString text;
    QChar delimiter;
    QVector<QStringList> rows;
};

} // namespace

TEST(CsvReader, ParsesSpreadsheetQuoting)
{
    const ParseCase cases[] = {
        {"empty", "", ',', {}},
        {"plain", "a,b\n1,2\n", ',', {{"a", "b"}, {"1", "2"}}},
        {"crlf and cr", "a,b\r\n1,2\r3,4", ',', {{"a", "b"}, {"1", "2"}, {"3", "4"}}},
        {"empty lines skipped", "a\n\n\r\n\nb\n", ',', {{"a"}, {"b"}}},
        {"blank line is a row", "a\n \nb", ',', {{"a"}, {" "}, {"b"}}},
        {"quoted delimiter", "\"x,y\",z", ',', {{"x,y", "z"}}},
        {"quoted line break", "\"line1\nline2\",z\nnext", ',', {{"line1\nline2", "z"}, {"next"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\"", ',', {{"say \"hi\""}}},
        {"quote inside unquoted", "ab\"c,d", ',', {{"ab\"c", "d"}}},
        {"text after closing quote", "\"ab\"cd,e", ',', {{"abcd", "e"}}},
        {"empty cells", ",,\n\"\"", ',', {{"", "", ""}, {""}}},
        {"tabs keep commas", "a,b\tc\n", '\t', {{"a,b", "c"}}},
        {"astral and rtl",
         QString::fromUtf8("\xF0\x9F\x98\x80\t\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"),
         '\t',
         {{QString::fromUtf8("\xF0\x9F\x98\x80"),
           QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D")}}},
    };
    // Each case is parsed on its own, and its name is streamed into both expectations so a failure
    // says which input broke.
    for (const ParseCase &c : cases) {
        const CsvTable table = parseDelimitedText(c.text, c.delimiter);
        EXPECT_TRUE(table.ok()) << c.name;
        EXPECT_EQ(table.rows, c.rows) << c.name;
    }
}

// Each row's first line, counted over skipped empty lines and the line
// breaks inside quoted fields.
TEST(CsvReader, RowsKnowTheLineTheyStartOn)
{
    const CsvTable table = parseDelimitedText("a,b\n\n\"one\ntwo\",c\r\nd,e\r\rf", ',');
    ASSERT_TRUE(table.ok());
    ASSERT_EQ(table.rows.size(), 4);
    EXPECT_EQ(table.rowLines, QVector<int>({1, 3, 5, 7}));
}

TEST(CsvReader, OtherQuoteCharacter)
{
    // The third argument replaces the quote character, so double quotes become plain text and are
    // kept, and a doubled apostrophe collapses to one.
    const CsvTable table = parseDelimitedText("'a;b';\"c\"\n'it''s'", ';', '\'');
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table.rows, QVector<QStringList>({{"a;b", "\"c\""}, {"it's"}}));
}

TEST(CsvReader, UnterminatedQuoteIsAnError)
{
    const CsvTable table = parseDelimitedText("a,b\n\"open,\nrest of file\n", ',');
    EXPECT_FALSE(table.ok());
    EXPECT_EQ(table.error.kind, CsvError::Kind::Parse);
    EXPECT_TRUE(table.error.message.contains("line 2")) << table.error.message.toStdString();
    EXPECT_TRUE(table.rows.isEmpty());
}

TEST(CsvReader, FileErrorsCarryTheirKind)
{
    QTemporaryDir dir;
    // A file that does not exist gives the Open kind, and text() includes the file name.
    const CsvTable missing = readDelimitedFile(dir.filePath("none.csv"), ',', DecodeErrors::Strict);
    EXPECT_EQ(missing.error.kind, CsvError::Kind::Open);
    EXPECT_TRUE(missing.error.text().contains("none.csv"));

    // The file starts with a UTF-8 BOM and then holds a byte that is not valid UTF-8. Strict
    // decoding fails with the Decode kind, while Ignore drops that byte, giving "Mnchen", and
    // keeps the BOM out of the first cell.
    const QString latin1 =
        writeTestFile(dir.filePath("latin1.tsv"), "\xEF\xBB\xBFname\tcity\nx\tM\xFCnchen\n");
    const CsvTable strict = readDelimitedFile(latin1, '\t', DecodeErrors::Strict);
    EXPECT_EQ(strict.error.kind, CsvError::Kind::Decode);
    EXPECT_TRUE(strict.error.text().startsWith("DecodeError: "))
        << strict.error.text().toStdString();
    const CsvTable lenient = readDelimitedFile(latin1, '\t', DecodeErrors::Ignore);
    ASSERT_TRUE(lenient.ok());
    EXPECT_EQ(lenient.rows, QVector<QStringList>({{"name", "city"}, {"x", "Mnchen"}}));
}
