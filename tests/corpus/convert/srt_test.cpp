/*
 * Tests SRT subtitle reading. parse_srt_timestamp reads one HH:MM:SS,mmm stamp into seconds.
 * parse_srt_text splits the text into blank-line-separated blocks and gives each block with a
 * timing line a segment with an ordinal, times, its lines joined by spaces, and offsets.
 * render_document_text joins the segment texts with line breaks into the document those offsets
 * index, counted in code points. parse_srt_file reads a file in a named encoding before parsing
 * and reports the file in its errors.
 */
#include "corpus/convert/srt.h"

#include "../../test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lexmera;

namespace {

// Builds an expected segment; char_start and char_end_excl are a half-open range into the rendered
// document.
SrtSegmentSource seg(int ordinal, double start, double end, const QString &text, qint64 from,
                     qint64 to)
{
    SrtSegmentSource s;
    s.ordinal = ordinal;
    s.start_time = start;
    s.end_time = end;
    s.text = text;
    s.char_start = from;
    s.char_end_excl = to;
    return s;
}

} // namespace

TEST(SrtTimestamp, ValidAndInvalidForms)
{
    struct Case
    {
        const char *input;
        bool ok;
        double seconds;
    };
    // Only a comma before the milliseconds and all three time fields are accepted, and surrounding
    // blanks are trimmed. For example, 01:00:00,001 gives 3600 + 0.001 = 3600.001.
    const Case cases[] = {
        {"00:01:02,500", true, 62.5},
        {"  00:00:01,000 ", true, 1.0},
        {"01:00:00,001", true, 3600.001},
        {"00:00:04.000", false, 0},
        {"00:04,000", false, 0},
        {"00:00:04", false, 0},
        {"00:00:04,000 X1:10 X2:20", false, 0},
        {"aa:00:04,000", false, 0},
        {"", false, 0},
    };
    for (const Case &c : cases) {
        const Result<double> r = parse_srt_timestamp(QString::fromUtf8(c.input));
        EXPECT_EQ(r.ok(), c.ok) << c.input;
        if (r.ok() && c.ok) {
            EXPECT_DOUBLE_EQ(*r, c.seconds) << c.input;
        }
    }
}

TEST(SrtParse, SegmentsTable)
{
    struct Case
    {
        const char *name;
        QString input;
        SrtSegments expected;
    };
    // Offsets for the first case: "Hello world" covers 0 to 11, the line break that
    // render_document_text puts between segments is 11, and "Bye" covers 12 to 15. An index line
    // sets the ordinal, while without index lines the blocks are numbered 1, 2 and so on.
    const Case cases[] = {
        {"with index lines",
         "1\n00:00:01,000 --> 00:00:04,000\nHello\nworld\n\n2\n00:00:05,000 --> "
         "00:00:06,500\nBye\n",
         {seg(1, 1.0, 4.0, "Hello world", 0, 11), seg(2, 5.0, 6.5, "Bye", 12, 15)}},
        {"without index lines",
         "00:00:01,000 --> 00:00:04,000\nHello\nworld\n\n00:00:05,000 --> 00:00:06,500\nBye",
         {seg(1, 1.0, 4.0, "Hello world", 0, 11), seg(2, 5.0, 6.5, "Bye", 12, 15)}},
        {"CRLF and BOM",
         QString(QChar(0xFEFF)) +
             "1\r\n00:00:01,000 --> 00:00:02,000\r\nA\r\n\r\n2\r\n00:00:02,000 --> "
             "00:00:03,000\r\nB\r\n",
         {seg(1, 1.0, 2.0, "A", 0, 1), seg(2, 2.0, 3.0, "B", 2, 3)}},
        {"lone number first block is skipped",
         "7\n\n2\n00:00:01,000 --> 00:00:02,000\nHi",
         {seg(2, 1.0, 2.0, "Hi", 0, 2)}},
        {"stray line leaves a gap",
         "00:00:01,000 --> 00:00:02,000\nOne\n\nstray\n\n00:00:03,000 --> 00:00:04,000\nTwo",
         {seg(1, 1.0, 2.0, "One", 0, 3), seg(3, 3.0, 4.0, "Two", 4, 7)}},
        {"blank-only line does not split a block",
         "00:00:01,000 --> 00:00:02,000\nOne\n  \nmore",
         {seg(1, 1.0, 2.0, "One more", 0, 8)}},
        {"astral characters count once",
         QString::fromUtf8("00:00:01,000 --> 00:00:02,000\n\xF0\x9F\x98\x80 ok\n\n"
                           "00:00:02,000 --> 00:00:03,000\n\xF0\x9D\x90\x80"),
         {seg(1, 1.0, 2.0, QString::fromUtf8("\xF0\x9F\x98\x80 ok"), 0, 4),
          seg(2, 2.0, 3.0, QString::fromUtf8("\xF0\x9D\x90\x80"), 5, 6)}},
        {"empty text", "", {}},
        {"single lines only", "1\n\n2\n\n", {}},
    };
    for (const Case &c : cases) {
        const Result<SrtSegments> r = parse_srt_text(c.input);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().message.toStdString();
        EXPECT_EQ(*r, c.expected) << c.name;
    }
}

TEST(SrtParse, MalformedBlocksFail)
{
    struct Case
    {
        const char *input;
        const char *message;
    };
    // Block numbers in messages count from 1. A block with an index and a timing line but no text
    // is reported as an invalid block, while a timing line with two arrows gets its own message.
    const Case cases[] = {
        {"00:00:01,000 --> 00:00:02,000\nOk\n\n3\n00:00:01,000 --> 00:00:02,000",
         "invalid SRT block #2"},
        {"1\nnot a timing line\ntext", "invalid SRT block #1"},
        {"1\n00:00:01,000 --> 00:00:02,000 --> 00:00:03,000\ntext",
         "invalid timing line in SRT block #1"},
    };
    for (const Case &c : cases) {
        const Result<SrtSegments> r = parse_srt_text(QString::fromUtf8(c.input));
        ASSERT_FALSE(r.ok()) << c.input;
        EXPECT_EQ(r.error().message, QString::fromUtf8(c.message));
    }
    // Dots before the milliseconds fail the whole parse, not just the one block.
    EXPECT_FALSE(parse_srt_text("1\n00:00:01.000 --> 00:00:04.000\nHi").ok());
}

TEST(SrtRender, OffsetsLocateTexts)
{
    const QString raw = QString::fromUtf8("00:00:01,000 --> 00:00:02,000\n\xF0\x9F\x98\x80 "
                                          "x\n\n00:00:02,000 --> 00:00:03,000\nHello\nworld");
    const Result<SrtSegments> r = parse_srt_text(raw);
    ASSERT_TRUE(r.ok());
    const QString doc = render_document_text(*r);
    EXPECT_EQ(doc, QString::fromUtf8("\xF0\x9F\x98\x80 x\nHello world"));
    // The document is converted to UCS-4 before slicing because the offsets count code points;
    // slicing the UTF-16 QString would shift the second segment by one after the astral character.
    const QVector<uint> cps = doc.toUcs4();
    for (const SrtSegmentSource &s : *r) {
        const QVector<uint> part = cps.mid(int(s.char_start), int(s.char_end_excl - s.char_start));
        EXPECT_EQ(QString::fromUcs4(part.constData(), part.size()), s.text);
    }
    // An empty list of segments renders as an empty string.
    EXPECT_EQ(render_document_text({}), QString());
}

TEST(SrtFile, ReadsStrictlyInTheGivenEncoding)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        return writeTestFile(dir.filePath(name), bytes);
    };
    // The default encoding strips the UTF-8 BOM and decodes the two-byte sequence in
    // "Caf\xC3\xA9".
    const QString utf8 = write("a.srt", "\xEF\xBB\xBF"
                                        "1\n00:00:01,000 --> 00:00:02,000\nCaf\xC3\xA9\n");
    Result<SrtSegments> r = parse_srt_file(utf8);
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    ASSERT_EQ(r->size(), 1);
    EXPECT_EQ(r->at(0).text, QString::fromUtf8("Caf\xC3\xA9"));

    const QString latin = write("b.srt", "1\n00:00:01,000 --> 00:00:02,000\nCaf\xE9\n");
    // Encodings are named by strings such as "utf_8_sig" and "latin_1". The lone high byte is not
    // valid UTF-8, so strict decoding fails with a message that names the file, while latin_1
    // reads the same byte as the same text the UTF-8 file gave.
    r = parse_srt_file(latin, "utf_8_sig");
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.contains("b.srt"));
    r = parse_srt_file(latin, "latin_1");
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    EXPECT_EQ(r->at(0).text, QString::fromUtf8("Caf\xC3\xA9"));

    // The first block has a timing line and no text, so the file fails with the same block message
    // the text parser gives.
    const QString broken = write("c.srt", "1\n00:00:01,000 --> 00:00:02,000\n\n2\nx\ny\n");
    r = parse_srt_file(broken);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().message.contains("invalid SRT block #1"));
    // A missing file is an error, not an empty result.
    EXPECT_FALSE(parse_srt_file(dir.filePath("missing.srt")).ok());
}
