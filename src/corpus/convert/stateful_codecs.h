// Decoding of the stateful corpus encodings: the ISO-2022 family (the seven
// iso2022_* codec names) and HZ. These keep a shift state between characters,
// which the generic converter loop of text_codec.cpp cannot check byte by
// byte, so each is a small state machine here, following the reference
// codecs' rules for escape sequences, shifts and control bytes. The 94x94
// character sets they switch between are read through the EUC codecs of the
// same sets (euc_jp, euc_kr, gb2312, euc_jis_2004, euc_jisx0213).
// HZ is also written here; the ISO-2022 codecs are written by the converters.
// Used by decodeText and encodeText only.
#pragma once

#include "corpus/convert/text_codec.h"

#include <QString>

namespace lexmera {

// Where strict decoding stopped: LENGTH bytes from POSITION, with REASON.
struct StatefulDecodeFailure
{
    qint64 position = 0;
    qint64 length = 0;
    QString reason;
};

// CP appended to OUT as one or two UTF-16 units.
void appendCodePoint(QString &out, char32_t cp);

// True for the codec names this file decodes (canonical form, e.g. "hz").
bool isStatefulCodec(const QString &codec);

// DATA decoded with CODEC (isStatefulCodec) into *OUT. In strict mode the
// first undecodable sequence stops the decoding and fills *FAILURE; Ignore and
// Replace skip it (Replace writes U+FFFD). A G2 single shift into a set
// that has no single-byte form fails in every mode, as in the reference codec.
// Returns false on failure. Safe from any thread.
bool decodeStateful(const QString &codec, const char *data, qint64 size, DecodeErrors mode,
                    QString *out, StatefulDecodeFailure *failure);

// TEXT written in HZ as the reference codec writes it: ASCII as itself ("~"
// doubled), each run of other characters in GB 2312 between "~{" and "~}".
// False where TEXT has a character GB 2312 does not have (*OUT then holds
// part of the text).
bool encodeHz(const QString &text, QByteArray *out);

} // namespace lexmera
