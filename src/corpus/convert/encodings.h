// The corpus encodings: the 98 codec names that the raw-files builder offers,
// each with its display label, in the builder's order, and the table that maps
// every codec name to the ICU converter or glibc iconv name that decodes it.
// text_codec.h does the decoding; the builder page only lists `encodings()`.
// Everything here is immutable after first use and safe from any thread.
#pragma once

#include <QString>
#include <QVector>

namespace lexmera {

// One choice of the builder's encoding list: label "Group [codec]" and codec.
struct EncodingEntry
{
    QString label; // e.g. "Western Europe [latin_1]"
    QString codec; // e.g. "latin_1"; stored in corpus_info.encoding
};

// The 98 entries in display order; the first is "All languages [utf_32]".
const QVector<EncodingEntry> &encodings();

// One codec that a corpus encoding can name (a codec choice of the list) and
// how it is decoded and encoded. Exactly one of icuName and iconvName is set;
// ICU is used wherever it has the codec, glibc iconv for the rest.
struct CodecChoice
{
    enum class Bom {
        None,     // bytes decoded as they are (a U+FEFF stays in the text)
        Skip,     // UTF-8 whose leading mark is skipped (written when encoding)
        Detect16, // byte order from a leading mark, little-endian without one
        Detect32,
    };
    QString codec;         // the canonical codec name, e.g. "utf_8_sig"
    const char *icuName;   // ucnv_open name, or nullptr
    const char *iconvName; // iconv_open name, or nullptr
    Bom bom;
    // An iconv converter tried for a character the main one cannot decode
    // (the EUC JIS X 0213 codecs also read JIS X 0212), or nullptr.
    const char *fallbackIconvName = nullptr;
};

// The codec choice of CODEC: a name of `encodings()`, compared case-insensitively with
// "-" taken as "_" ("utf-8-sig" is "utf_8_sig"). Null for an unknown name.
const CodecChoice *findCodec(const QString &codec);

} // namespace lexmera
