// SubRip (SRT) transcripts: parsing into timed segments and rendering the
// segments as the text of a corpus document, one line per subtitle. The SRT
// converter and the build's transcript preparation both use these operations;
// the media step reads the segment offsets to tie subtitles to tokens.
// All functions are pure (parse_srt_file reads one file) and thread-safe.
#pragma once

#include "base/result.h"

#include <QString>
#include <QVector>

namespace lexmera {

// One subtitle block. char_start/char_end_excl locate `text` in the text that
// render_document_text makes, counted in Unicode code points (an astral
// character counts as one), the end exclusive.
struct SrtSegmentSource
{
    int ordinal = 0;         // number of the SRT block (from 1), skipped blocks leave gaps
    double start_time = 0.0; // seconds
    double end_time = 0.0;   // seconds
    QString text;            // the block's non-empty text lines joined with single blanks
    qint64 char_start = 0;
    qint64 char_end_excl = 0;

    bool operator==(const SrtSegmentSource &o) const
    {
        return ordinal == o.ordinal && start_time == o.start_time && end_time == o.end_time &&
               text == o.text && char_start == o.char_start && char_end_excl == o.char_end_excl;
    }
};

using SrtSegments = QVector<SrtSegmentSource>;

// "HH:MM:SS,mmm" (surrounding blanks allowed) in seconds: 00:01:02,500 is 62.5.
// Fails on any other form (a "." before the milliseconds, a missing field,
// trailing text such as position coordinates).
Result<double> parse_srt_timestamp(const QString &value);

// The segments of an SRT text (CRLF, CR or LF line ends; a leading byte-order
// mark is ignored). Fails with "invalid SRT block #N" or
// "invalid timing line in SRT block #N", or with the timestamp's message.
// An empty text, or one of single-line blocks only, gives no segment.
Result<SrtSegments> parse_srt_text(const QString &raw_text);

// Reads PATH strictly in ENCODING (a corpus encoding name such as "utf_8_sig"
// or "utf-8-sig"; an undecodable byte fails the read) and parses it. The
// failure message names the file.
Result<SrtSegments> parse_srt_file(const QString &path, const QString &encoding = "utf-8-sig");

// The segments' texts joined with "\n", in order. The segments' offsets, as
// parse_srt_text sets them, locate each text in the result.
QString render_document_text(const SrtSegments &segments);

} // namespace lexmera
