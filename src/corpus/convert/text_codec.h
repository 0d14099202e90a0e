// Decoding and encoding of text in the corpus encodings (encodings.h), through
// ICU converters or glibc iconv, and the plain reading of a text file. Every
// reader of a user's text file (corpus input, metadata, headword list,
// subtitles) comes here, so one table decides what each codec name means.
// Pure functions: no state between calls, safe from any thread.
#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace lexmera {

// What to do with a byte sequence the codec cannot decode.
enum class DecodeErrors {
    Strict,  // fail the read (Global.Files.radioButtonShowEncodingErrors)
    Ignore,  // drop the bytes silently (radioButtonIgnoreEncodingErrors)
    Replace, // put U+FFFD in their place (EPUB chapters)
};

// BYTES decoded with CODEC (a codec name of encodings(); "utf-8-sig" and other
// "-" spellings are accepted). "utf_8_sig" drops a leading byte-order mark,
// "utf_16"/"utf_32" take the byte order from one (little-endian without).
// Fails, message being the whole error text:
//  - strict mode, undecodable bytes: "DecodeError: 'CODEC' codec can't decode
//    byte 0xNN in position P[ of "SOURCE_NAME"]: REASON" (P counts bytes from 0);
//  - unknown codec: "Exception: unknown encoding: CODEC".
Result<QString> decodeText(const QByteArray &bytes, const QString &codec, DecodeErrors mode,
                           const QString &sourceName = QString());

// TEXT encoded with CODEC; "utf_8_sig" writes a byte-order mark, "utf_16" and
// "utf_32" write one and little-endian units. Fails on an unknown codec or a
// character the codec cannot encode ("EncodeError: ..."), never substitutes.
Result<QByteArray> encodeText(const QString &text, const QString &codec);

// "\r\n" and a lone "\r" turned into "\n".
QString normalizeLineEnds(QString text);

// The largest file that is read whole. Its bytes become one QByteArray and
// its text one QString, neither of which passes 2 GiB on Qt 5: at up to one
// UTF-16 unit per byte (ASCII, the single-byte codecs), a text of more than
// about 1.07e9 bytes would no longer fit. The limit is the round figure below.
constexpr qint64 kMaxWholeFileBytes = 1000000000;

// How a file is read whole. The defaults are the program's; tests set a
// smaller limit, or change the file between the size check and the read.
struct WholeFileRead
{
    qint64 maxBytes = kMaxWholeFileBytes; // a file of exactly this size is read
    // Called with the path before the first byte is read.
    std::function<void(const QString &path)> afterSizeCheck;
};

// The whole file at PATH decoded as decodeText does (the decoding error names
// the file), line ends normalised. A file that cannot be read fails with
// "Exception: " and the system's reason naming the path; one that is not a
// regular file (a named pipe, a device) is refused without waiting on it
// (input_file.h); one larger than the limit is refused before it is read,
// with "Exception: The file is too large to be read: it is 2.3 GB
// (2,300,000,000 bytes), which is over the limit of 1 GB (1,000,000,000
// bytes)." (a size whose GB figure would read as the limit's is given in
// bytes alone); one that another program changes while it is read (its size
// or its modification time differs at the end of the read) is refused with
// "Exception: The file changed while it was being read ...", naming its sizes
// when the read began and when it ended, never read in part or as empty.
Result<QString> readTextFile(const QString &path, const QString &codec, DecodeErrors mode,
                             const WholeFileRead &how = WholeFileRead());

// The raw bytes of PATH, exactly as many as its size when the read began,
// with the same failures as readTextFile. Every whole-file read of an input
// file comes here.
Result<QByteArray> readFileBytes(const QString &path, const WholeFileRead &how = WholeFileRead());

} // namespace lexmera
