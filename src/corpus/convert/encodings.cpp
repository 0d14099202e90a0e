// The codec table. ICU names were checked against ICU 72's converter data;
// the codecs ICU lacks (Mac Icelandic, Kazakh, PT154, Johab, ISO 8859-16,
// KOI8-T and the JIS X 0213 family) go to glibc iconv. The 2004 editions of
// JIS X 0213 map to glibc's JISX0213 converters, which include them.
#include "corpus/convert/encodings.h"

#include <iterator>

namespace lexmera {

namespace {

using Bom = CodecChoice::Bom;

// One encoding the builder offers. Every row of kRows sets exactly one of icu and iconv; the other
// is nullptr.
struct Row
{
    // The language group, the first part of the label that encodings() shows.
    const char *group;
    // The key findCodec compares with: lower case, parts joined with '_', which is the form
    // findCodec turns its input into.
    const char *codec;
    // The converter name for ICU, nullptr when the codec goes to iconv.
    const char *icu;
    // The converter name for glibc iconv, nullptr when ICU decodes the codec.
    const char *iconv;
    // Detect32 on utf_32, Detect16 on utf_16, Skip on utf_8_sig and None on every other row.
    Bom bom;
};

// clang-format off
const Row kRows[] = {
    {"All languages", "utf_32", "UTF-32LE", nullptr, Bom::Detect32},
    {"All languages", "utf_32_be", "UTF-32BE", nullptr, Bom::None},
    {"All languages", "utf_32_le", "UTF-32LE", nullptr, Bom::None},
    {"All languages", "utf_16", "UTF-16LE", nullptr, Bom::Detect16},
    {"All languages", "utf_16_be", "UTF-16BE", nullptr, Bom::None},
    {"All languages", "utf_16_le", "UTF-16LE", nullptr, Bom::None},
    {"All languages", "utf_7", "UTF-7", nullptr, Bom::None},
    {"All languages", "utf_8", "UTF-8", nullptr, Bom::None},
    {"All languages", "utf_8_sig", "UTF-8", nullptr, Bom::Skip},
    {"Arabic", "cp720", "ibm-720_P100-1997", nullptr, Bom::None},
    {"Arabic", "cp864", "ibm-864_X110-1999", nullptr, Bom::None},
    {"Arabic", "cp1256", "windows-1256", nullptr, Bom::None},
    {"Arabic", "iso8859_6", "ISO-8859-6", nullptr, Bom::None},
    {"Baltic languages", "cp775", "ibm-775_P100-1996", nullptr, Bom::None},
    {"Baltic languages", "cp1257", "windows-1257", nullptr, Bom::None},
    {"Baltic languages", "iso8859_4", "ISO-8859-4", nullptr, Bom::None},
    {"Baltic languages", "iso8859_13", "ISO-8859-13", nullptr, Bom::None},
    {"Misc.", "cp855", "ibm-855_P100-1995", nullptr, Bom::None},
    {"Misc.", "cp1251", "windows-1251", nullptr, Bom::None},
    {"Misc.", "iso8859_5", "ISO-8859-5", nullptr, Bom::None},
    {"Misc.", "mac_cyrillic", "x-mac-cyrillic", nullptr, Bom::None},
    {"Canadian", "cp863", "ibm-863_P100-1995", nullptr, Bom::None},
    {"Celtic languages", "iso8859_14", "ISO-8859-14", nullptr, Bom::None},
    {"Central and Eastern Europe", "cp852", "ibm-852_P100-1995", nullptr, Bom::None},
    {"Central and Eastern Europe", "cp1250", "windows-1250", nullptr, Bom::None},
    {"Central and Eastern Europe", "iso8859_2", "ISO-8859-2", nullptr, Bom::None},
    {"Central and Eastern Europe", "mac_latin2", "x-mac-centraleurroman", nullptr, Bom::None},
    {"Danish, Norwegian", "cp865", "ibm-865_P100-1995", nullptr, Bom::None},
    {"English", "ascii", "US-ASCII", nullptr, Bom::None},
    {"English", "cp037", "ibm-37_P100-1995", nullptr, Bom::None},
    {"English", "cp437", "ibm-437_P100-1995", nullptr, Bom::None},
    {"Esperanto, Maltese", "iso8859_3", "ISO-8859-3", nullptr, Bom::None},
    {"German", "cp273", "ibm-273_P100-1995", nullptr, Bom::None},
    {"Greek", "cp737", "ibm-737_P100-1997", nullptr, Bom::None},
    {"Greek", "cp869", "ibm-869_P100-1995", nullptr, Bom::None},
    {"Greek", "cp875", "ibm-875_P100-1995", nullptr, Bom::None},
    {"Greek", "cp1253", "windows-1253", nullptr, Bom::None},
    {"Greek", "iso8859_7", "ISO-8859-7", nullptr, Bom::None},
    {"Greek", "mac_greek", "x-mac-greek", nullptr, Bom::None},
    {"Hebrew", "cp424", "ibm-424_P100-1995", nullptr, Bom::None},
    {"Hebrew", "cp856", "ibm-856_P100-1995", nullptr, Bom::None},
    {"Hebrew", "cp862", "ibm-862_P100-1995", nullptr, Bom::None},
    {"Hebrew", "cp1255", "windows-1255", nullptr, Bom::None},
    {"Hebrew", "iso8859_8", "ISO-8859-8", nullptr, Bom::None},
    {"Icelandic", "cp861", "ibm-861_P100-1995", nullptr, Bom::None},
    {"Icelandic", "mac_iceland", nullptr, "MAC-IS", Bom::None},
    {"Japanese", "cp932", nullptr, "CP932", Bom::None},
    {"Japanese", "euc_jp", nullptr, "EUC-JP", Bom::None},
    {"Japanese", "euc_jis_2004", nullptr, "EUC-JISX0213", Bom::None},
    {"Japanese", "euc_jisx0213", nullptr, "EUC-JISX0213", Bom::None},
    {"Japanese", "iso2022_jp", "ISO_2022,locale=ja,version=0", nullptr, Bom::None},
    {"Japanese", "iso2022_jp_1", "ISO_2022,locale=ja,version=1", nullptr, Bom::None},
    {"Japanese", "iso2022_jp_2004", nullptr, "ISO-2022-JP-3", Bom::None},
    {"Japanese", "iso2022_jp_3", nullptr, "ISO-2022-JP-3", Bom::None},
    // JIS7: ISO-2022-JP-1 plus half-width katakana, the extension's repertoire.
    {"Japanese", "iso2022_jp_ext", "ISO_2022,locale=ja,version=3", nullptr, Bom::None},
    {"Japanese", "shift_jis", nullptr, "SJIS", Bom::None},
    {"Japanese", "shift_jis_2004", nullptr, "SHIFT_JISX0213", Bom::None},
    {"Japanese", "shift_jisx0213", nullptr, "SHIFT_JISX0213", Bom::None},
    {"Misc.", "iso2022_jp_2", "ISO_2022,locale=ja,version=2", nullptr, Bom::None},
    {"Kazakh", "kz1048", nullptr, "RK1048", Bom::None},
    {"Kazakh", "ptcp154", nullptr, "PT154", Bom::None},
    {"Korean", "cp949", nullptr, "UHC", Bom::None},
    {"Korean", "euc_kr", nullptr, "EUC-KR", Bom::None},
    {"Korean", "iso2022_kr", "ISO-2022-KR", nullptr, Bom::None},
    {"Korean", "johab", nullptr, "JOHAB", Bom::None},
    {"Nordic languages", "iso8859_10", "ISO-8859-10", nullptr, Bom::None},
    {"Portuguese", "cp860", "ibm-860_P100-1995", nullptr, Bom::None},
    {"Russian", "cp866", "ibm-866_P100-1995", nullptr, Bom::None},
    {"Russian", "koi8_r", "KOI8-R", nullptr, Bom::None},
    {"Simplified Chinese", "gb2312", nullptr, "EUC-CN", Bom::None},
    {"Simplified Chinese", "hz", "HZ", nullptr, Bom::None},
    {"South-Eastern Europe", "iso8859_16", nullptr, "ISO-8859-16", Bom::None},
    {"Tajik", "koi8_t", nullptr, "KOI8-T", Bom::None},
    {"Thai", "cp874", "windows-874", nullptr, Bom::None},
    {"Thai languages", "iso8859_11", "ISO-8859-11", nullptr, Bom::None},
    {"Traditional Chinese", "big5", nullptr, "BIG5", Bom::None},
    {"Traditional Chinese", "big5hkscs", nullptr, "BIG5-HKSCS", Bom::None},
    {"Traditional Chinese", "cp950", nullptr, "CP950", Bom::None},
    {"Turkish", "cp857", "ibm-857_P100-1995", nullptr, Bom::None},
    {"Turkish", "cp1026", "ibm-1026_P100-1995", nullptr, Bom::None},
    {"Turkish", "cp1254", "windows-1254", nullptr, Bom::None},
    {"Turkish", "iso8859_9", "ISO-8859-9", nullptr, Bom::None},
    {"Turkish", "mac_turkish", "x-mac-turkish", nullptr, Bom::None},
    {"Ukrainian", "cp1125", "ibm-1125_P100-1997", nullptr, Bom::None},
    {"Ukrainian", "koi8_u", "KOI8-U", nullptr, Bom::None},
    {"Unified Chinese", "gbk", nullptr, "GBK", Bom::None},
    {"Unified Chinese", "gb18030", "GB18030", nullptr, Bom::None},
    {"Urdu", "cp1006", "ibm-1006_P100-1995", nullptr, Bom::None},
    {"Vietnamese", "cp1258", "windows-1258", nullptr, Bom::None},
    {"Western Europe", "cp500", "ibm-500_P100-1995", nullptr, Bom::None},
    {"Western Europe", "cp850", "ibm-850_P100-1995", nullptr, Bom::None},
    {"Western Europe", "cp858", "ibm-858_P100-1997", nullptr, Bom::None},
    {"Western Europe", "cp1140", "ibm-1140_P100-1997", nullptr, Bom::None},
    {"Western Europe", "cp1252", "windows-1252", nullptr, Bom::None},
    {"Western Europe", "latin_1", "ISO-8859-1", nullptr, Bom::None},
    {"Western Europe", "iso8859_15", "ISO-8859-15", nullptr, Bom::None},
    {"Western Europe", "mac_roman", "macintosh", nullptr, Bom::None},
    {"Windows UTF-8 (CP_UTF8)", "cp65001", "UTF-8", nullptr, Bom::None},
};
// clang-format on

static_assert(std::size(kRows) == 98, "the builder offers 98 encodings");

// A second iconv name for a codec, which tables() copies into the matching choice's
// fallbackIconvName.
struct Fallback
{
    // Compared exactly, without findCodec's normalization, with the row's codec, so it must be
    // spelled as in kRows.
    const char *codec;
    const char *iconv;
};

// clang-format off
const Fallback kFallbacks[] = {
    {"euc_jis_2004", "EUC-JP"}, // fallback
    {"euc_jisx0213", "EUC-JP"}, // fallback
};
// clang-format on

struct Tables
{
    // One entry per row in kRows order: the label "group [codec]" and the codec, for example
    // "Western Europe [cp1252]" with "cp1252".
    QVector<EncodingEntry> entries;
    // Parallel to entries, so the same index names the same codec.
    QVector<CodecChoice> choices;
};

// Built on first use from the constant tables. Later calls return the same object, so the
// references and pointers that encodings() and findCodec hand out stay valid for the rest of the
// program.
const Tables &tables()
{
    // As C++ guarantees for a function-local static, this runs once, even when several threads
    // make the first call at the same time.
    static const Tables t = [] {
        Tables built;
        for (const Row &row : kRows) {
            const QString codec = QString::fromLatin1(row.codec);
            built.entries.push_back(
                {QString::fromLatin1(row.group) + QStringLiteral(" [") + codec + QLatin1Char(']'),
                 codec});
            // The ICU and iconv names are string literals of static storage, so they outlive the
            // table whatever the choice keeps of them.
            built.choices.push_back({codec, row.icu, row.iconv, row.bom});
            // Every fallback is checked against every row. Only euc_jis_2004 and euc_jisx0213
            // match, and each gets EUC-JP beside its EUC-JISX0213 iconv name.
            for (const Fallback &f : kFallbacks) {
                if (codec == QLatin1String(f.codec))
                    built.choices.back().fallbackIconvName = f.iconv;
            }
        }
        return built;
    }();
    return t;
}

} // namespace

// In kRows order, so groups appear as listed there, not sorted: "All languages [utf_32]" first and
// "Windows UTF-8 (CP_UTF8) [cp65001]" last.
const QVector<EncodingEntry> &encodings()
{
    return tables().entries;
}

// Scans the choices in table order and returns the first whose codec equals the normalized name.
// The pointer points into the static table and must not be freed; nullptr means no row matched,
// and callers must check for it.
const CodecChoice *findCodec(const QString &codec)
{
    // Only case, surrounding white space and '-' versus '_' are forgiven. " UTF-8-SIG " becomes
    // "utf_8_sig" and finds the BOM-skipping row. "iso-8859-1" becomes "iso_8859_1", and "utf8"
    // stays "utf8"; no row holds either, so both give nullptr.
    const QString key = codec.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    for (const CodecChoice &choice : tables().choices) {
        if (choice.codec == key)
            return &choice;
    }
    return nullptr;
}

} // namespace lexmera
