// The corpus encodings: the builder's list, every codec name decoding and
// encoding through its back end, known byte mappings, byte-order marks and the
// three error modes.
#include "corpus/convert/encodings.h"
#include "corpus/convert/text_codec.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

using namespace lexmera;

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QByteArray bytes(const char *s, int n = -1)
{
    return QByteArray(s, n < 0 ? int(strlen(s)) : n);
}

} // namespace

TEST(Encodings, ListHasTheBuilderOrderAndUniqueCodecs)
{
    const auto &list = encodings();
    ASSERT_EQ(list.size(), 98);
    EXPECT_EQ(list.first().label, "All languages [utf_32]");
    EXPECT_EQ(list.last().label, "Windows UTF-8 (CP_UTF8) [cp65001]");
    QSet<QString> seen;
    bool hasLatin1Default = false;
    for (const EncodingEntry &e : list) {
        EXPECT_TRUE(e.label.endsWith("[" + e.codec + "]")) << e.label.toStdString();
        EXPECT_FALSE(seen.contains(e.codec)) << e.codec.toStdString();
        seen.insert(e.codec);
        hasLatin1Default |= e.label == "Western Europe [latin_1]";
    }
    EXPECT_TRUE(hasLatin1Default);
    EXPECT_EQ(list.at(58).label, "Misc. [iso2022_jp_2]");
}

// Every codec name has a working converter: a short sample survives encoding
// and decoding, with a non-ASCII letter where the codec has one.
TEST(Encodings, EveryCodecRoundTrips)
{
    const QString ascii = QStringLiteral("Hello, world 42.\nLine two");
    const QStringList extras = {QStringLiteral(" \u00e9t\u00e9"), QStringLiteral(" \u0434\u0430"),
                                QStringLiteral(" \u65e5\u672c"), QStringLiteral(" \u03b1")};
    for (const EncodingEntry &e : encodings()) {
        SCOPED_TRACE(e.codec.toStdString());
        QString sample = ascii;
        for (const QString &extra : extras) {
            if (encodeText(ascii + extra, e.codec).ok()) {
                sample = ascii + extra;
                break;
            }
        }
        Result<QByteArray> encoded = encodeText(sample, e.codec);
        ASSERT_TRUE(encoded.ok()) << encoded.error().message.toStdString();
        Result<QString> decoded = decodeText(*encoded, e.codec, DecodeErrors::Strict);
        ASSERT_TRUE(decoded.ok()) << decoded.error().message.toStdString();
        EXPECT_EQ(*decoded, sample);
    }
}

TEST(Encodings, KnownBytesDecode)
{
    struct Case
    {
        const char *codec;
        QByteArray input;
        QString expected;
    };
    const Case cases[] = {
        {"latin_1", bytes("caf\xe9"), QStringLiteral("caf\u00e9")},
        {"cp1252", bytes("\x80"), QStringLiteral("\u20ac")},
        {"iso8859_15", bytes("\xa4"), QStringLiteral("\u20ac")},
        {"iso8859_16", bytes("\xa4"), QStringLiteral("\u20ac")},
        {"koi8_r", bytes("\xc1"), QStringLiteral("\u0430")},
        {"cp037", bytes("\xc1\xc2"), QStringLiteral("AB")},
        {"cp437", bytes("\x82"), QStringLiteral("\u00e9")},
        {"mac_roman", bytes("\x8e"), QStringLiteral("\u00e9")},
        {"shift_jis", bytes("\x93\xfa\x96\x7b"), QStringLiteral("\u65e5\u672c")},
        {"euc_jp", bytes("\xc6\xfc\xcb\xdc"), QStringLiteral("\u65e5\u672c")},
        {"euc_jis_2004", bytes("\xc6\xfc\xcb\xdc"), QStringLiteral("\u65e5\u672c")},
        {"iso2022_jp", bytes("\x1b$BF|K\\\x1b(B"), QStringLiteral("\u65e5\u672c")},
        {"gb2312", bytes("\xd6\xd0\xce\xc4"), QStringLiteral("\u4e2d\u6587")},
        {"big5", bytes("\xa4\xa4\xa4\xe5"), QStringLiteral("\u4e2d\u6587")},
        {"euc_kr", bytes("\xc7\xd1"), QStringLiteral("\ud55c")},
        // Byte-order marks: "sig" and the detecting UTF-16/32 forms drop them,
        // plain UTF-8 keeps U+FEFF as text.
        {"utf_8_sig",
         bytes("\xef\xbb\xbf"
               "A"),
         QStringLiteral("A")},
        {"utf-8-sig", bytes("A"), QStringLiteral("A")},
        {"utf_8",
         bytes("\xef\xbb\xbf"
               "A"),
         QStringLiteral("\ufeffA")},
        {"utf_16", bytes("\xfe\xff\0A", 4), QStringLiteral("A")},
        {"utf_16",
         bytes("\xff\xfe"
               "A\0",
               4),
         QStringLiteral("A")},
        {"utf_16", bytes("A\0", 2), QStringLiteral("A")},
        {"utf_16_be", bytes("\0A", 2), QStringLiteral("A")},
        {"utf_32", bytes("\0\0\xfe\xff\0\0\0A", 8), QStringLiteral("A")},
        {"utf_32_le", bytes("\x00\xf6\x01\x00", 4), QString::fromUcs4(U"\U0001F600")},
        {"cp65001", bytes("\xc3\xa9"), QStringLiteral("\u00e9")},
        {"", QByteArray(), QString()},
    };
    for (const Case &c : cases) {
        if (!*c.codec)
            break;
        SCOPED_TRACE(c.codec);
        Result<QString> text = decodeText(c.input, c.codec, DecodeErrors::Strict);
        ASSERT_TRUE(text.ok()) << text.error().message.toStdString();
        EXPECT_EQ(*text, c.expected);
    }
}

TEST(Encodings, WritingAddsTheMarksThatReadingDrops)
{
    EXPECT_EQ(*encodeText("A", "utf_8_sig"), bytes("\xef\xbb\xbf"
                                                   "A"));
    EXPECT_EQ(*encodeText("A", "utf_8"), bytes("A"));
    EXPECT_EQ(*encodeText("A", "utf_16"), bytes("\xff\xfe"
                                                "A\0",
                                                4));
    Result<QByteArray> bad = encodeText(QStringLiteral("a\u4e2d"), "latin_1");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().message.startsWith("EncodeError: 'latin_1'"));
    EXPECT_TRUE(bad.error().message.contains("U+4e2d")) << bad.error().message.toStdString();
}

// The three modes on an undecodable byte, through ICU and through iconv.
TEST(Encodings, ErrorModes)
{
    struct Case
    {
        const char *codec;
        QByteArray input;
        const char *position;
    };
    const Case cases[] = {
        {"utf_8",
         bytes("ab\xff"
               "cd"),
         "byte 0xff in position 2"},
        {"utf_8_sig",
         bytes("\xef\xbb\xbf"
               "ab\xff"
               "cd"),
         "byte 0xff in position 5"},
        {"ascii",
         bytes("ab\xe9"
               "cd"),
         "byte 0xe9 in position 2"},
        {"euc_jis_2004",
         bytes("ab\xff"
               "cd"),
         "byte 0xff in position 2"},
        {"johab",
         bytes("ab\xff"
               "cd"),
         "byte 0xff in position 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codec);
        Result<QString> strict = decodeText(c.input, c.codec, DecodeErrors::Strict, "in.txt");
        ASSERT_FALSE(strict.ok());
        const QString msg = strict.error().message;
        EXPECT_TRUE(msg.startsWith(QStringLiteral("DecodeError: '%1' codec can't decode ")
                                       .arg(QString(c.codec).replace('-', '_'))))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(c.position)) << msg.toStdString();
        EXPECT_TRUE(msg.contains("\"in.txt\"")) << msg.toStdString();

        Result<QString> ignored = decodeText(c.input, c.codec, DecodeErrors::Ignore);
        ASSERT_TRUE(ignored.ok());
        EXPECT_EQ(*ignored, "abcd");
        Result<QString> replaced = decodeText(c.input, c.codec, DecodeErrors::Replace);
        ASSERT_TRUE(replaced.ok());
        EXPECT_EQ(*replaced, QStringLiteral("ab\ufffdcd"));
    }
    // A sequence cut off at the end of the data.
    Result<QString> cut = decodeText(bytes("ab\xe2\x82"), "utf_8", DecodeErrors::Strict);
    ASSERT_FALSE(cut.ok());
    EXPECT_TRUE(cut.error().message.contains("position 2-3")) << cut.error().message.toStdString();
    EXPECT_EQ(*decodeText(bytes("ab\xe2\x82"), "utf_8", DecodeErrors::Ignore), "ab");
}

TEST(Encodings, UnknownCodecFails)
{
    Result<QString> text = decodeText("x", "klingon", DecodeErrors::Strict);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().message, "Exception: unknown encoding: klingon");
    EXPECT_FALSE(encodeText("x", "").ok());
}

namespace {

// One line of a reference table (tests/data/codecs, made by
// scripts/gen-codec-tables): input bytes and the strict decoding, or
// "failed" for "!".
struct Reference
{
    QByteArray input;
    bool fails = false;
    QString text;
};

QVector<Reference> readReference(const QString &codec)
{
    QVector<Reference> rows;
    QFile file(QStringLiteral(LEXMERA_TEST_DATA_DIR "/codecs/%1.txt").arg(codec));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        Reference row;
        row.input = QByteArray::fromHex(parts.value(0));
        const QByteArray expected = parts.value(1);
        row.fails = expected == "!";
        if (!row.fails) {
            // Not QString::fromUcs4, which would drop a leading U+FEFF.
            for (const QByteArray &hex : expected.split(' ')) {
                const uint cp = hex.toUInt(nullptr, 16);
                if (hex.isEmpty())
                    continue;
                if (QChar::requiresSurrogates(cp))
                    row.text += QChar(QChar::highSurrogate(cp)),
                        row.text += QChar(QChar::lowSurrogate(cp));
                else
                    row.text += QChar(ushort(cp));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

QString describe(const QString &text)
{
    QStringList points;
    for (uint cp : text.toUcs4())
        points << QStringLiteral("%1").arg(cp, 4, 16, QChar('0')).toUpper();
    return points.join(' ');
}

} // namespace

// Strict decoding of every codec name matches the reference table byte for
// byte: defined bytes give the same characters, undefined ones fail.
TEST(Encodings, StrictDecodingMatchesTheReferenceTables)
{
    int compared = 0;
    for (const EncodingEntry &e : encodings()) {
        const QVector<Reference> rows = readReference(e.codec);
        EXPECT_FALSE(rows.isEmpty()) << "no reference table for " << e.codec.toStdString();
        QStringList mismatches;
        for (const Reference &row : rows) {
            const Result<QString> got = decodeText(row.input, e.codec, DecodeErrors::Strict);
            ++compared;
            if (row.fails && !got.ok())
                continue;
            if (!row.fails && got.ok() && *got == row.text)
                continue;
            mismatches << QStringLiteral("%1 -> %2 (expected %3)")
                              .arg(QString::fromLatin1(row.input.toHex()),
                                   got.ok() ? describe(*got) : QStringLiteral("!"),
                                   row.fails ? QStringLiteral("!") : describe(row.text));
        }
        EXPECT_TRUE(mismatches.isEmpty())
            << e.codec.toStdString() << ": " << mismatches.size() << " mismatches\n"
            << mismatches.mid(0, 40).join('\n').toStdString();
    }
    EXPECT_GT(compared, 90 * 256);
}

// The stateful codecs skip what they cannot read by the reference codecs'
// lengths: a bad pair whole in ISO-2022, one byte in HZ, the rest of the input
// where it ends inside a character; the shift state survives the error.
TEST(Encodings, StatefulCodecsStepPastErrorsLikeTheReference)
{
    struct Case
    {
        const char *codec;
        QByteArray input;
        const char *position;
        QString ignored;
        QString replaced;
    };
    const Case cases[] = {
        {"iso2022_jp", bytes("\x1b$B0!\x20!0!\x1b(Bz"), "bytes 0x20 0x21 in position 5-6",
         QStringLiteral("\u4e9c\u4e9cz"), QStringLiteral("\u4e9c\ufffd\u4e9cz")},
        {"hz", bytes("a~}b~{!!"), "byte 0x7e in position 1", QStringLiteral("a}b\u3000"),
         QStringLiteral("a\ufffd}b\u3000")},
        {"iso2022_kr", bytes("\x1b$)C\x0e\x30!\x30"), "byte 0x30 in position 7",
         QStringLiteral("\uac00"), QStringLiteral("\uac00\ufffd")},
        // An ESC that starts no designation passes through with what follows
        // it up to a final byte; one that designates a foreign set fails whole.
        {"iso2022_jp", bytes("\x1bx\xe9Z\x1b$(Ca"), "bytes 0x1b 0x24 0x28 0x43 in position 4-7",
         QStringLiteral("\x1bx\u00e9Za"), QStringLiteral("\x1bx\u00e9Z\ufffda")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        Result<QString> strict = decodeText(c.input, c.codec, DecodeErrors::Strict);
        ASSERT_FALSE(strict.ok());
        EXPECT_TRUE(strict.error().message.contains(c.position))
            << strict.error().message.toStdString();
        EXPECT_EQ(*decodeText(c.input, c.codec, DecodeErrors::Ignore), c.ignored);
        EXPECT_EQ(*decodeText(c.input, c.codec, DecodeErrors::Replace), c.replaced);
    }
}

// Writing with a stateful codec gives only bytes that the codec reads back:
// a character outside its sets is refused, not written through a set it
// does not have.
TEST(Encodings, StatefulCodecsWriteWhatTheyReadBack)
{
    Result<QByteArray> refused = encodeText(QStringLiteral("ab\u00e9c"), "iso2022_jp_ext");
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().message.contains("U+00e9 in position 2"))
        << refused.error().message.toStdString();

    // HZ as its readers expect: "~" doubled outside GB 2312 runs, each run
    // closed before ASCII.
    EXPECT_EQ(*encodeText(QStringLiteral("a~b\u65e5~"), "hz"), bytes("a~~b~{HU~}~~"));
    Result<QByteArray> notGb = encodeText(QStringLiteral("\u65e5\ud55c"), "hz");
    ASSERT_FALSE(notGb.ok());
    EXPECT_TRUE(notGb.error().message.contains("U+d55c in position 1"))
        << notGb.error().message.toStdString();

    const QString text = QStringLiteral("a\u00e9\u65e5\n\u00e9");
    Result<QByteArray> written = encodeText(text, "iso2022_jp_2004");
    ASSERT_TRUE(written.ok()) << written.error().message.toStdString();
    EXPECT_EQ(*decodeText(*written, "iso2022_jp_2004", DecodeErrors::Strict), text);
}
