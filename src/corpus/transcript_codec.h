// Strict decoding and encoding of transcript files (SRT files and the rendered
// documents of a build) in a corpus encoding. Subtitle files are always read
// strictly: an undecodable byte fails the read. Encoding names are the corpus
// encoding names ("utf_8_sig", "latin_1", "cp1252", ...), matched to ICU
// converters; "utf_8_sig"/"utf-8-sig" is UTF-8 with an optional byte-order mark.
// Pure functions, callable from any thread.
#pragma once

#include "app/result.h"

#include <QByteArray>
#include <QString>

namespace lexmera {

// BYTES decoded with ENCODING; a leading byte-order mark is dropped for the
// UTF-8 "sig" names. Fails on an unknown encoding or an undecodable byte.
Result<QString> decodeTranscriptText(const QByteArray &bytes, const QString &encoding);

// TEXT encoded with ENCODING (no byte-order mark is written). Fails on an
// unknown encoding or a character the encoding cannot represent.
Result<QByteArray> encodeTranscriptText(const QString &text, const QString &encoding);

} // namespace lexmera
