// SRT parsing and rendering. Blocks are separated by exactly "\n\n" after line
// ends are normalised (a line of blanks does not separate blocks); the index
// line is never read, so segments are numbered by their block.
#include "corpus/convert/srt.h"

#include "corpus/convert/text_codec.h"
#include "corpus/tokens/code_points.h"

#include <QStringList>

namespace lexmera {

namespace {

// A whole number of ASCII digits only (no sign, no blanks).
bool parseDigits(const QString &s, qint64 *out)
{
    // The twelve-digit cap keeps the value far below the qint64 limit, so the loop below cannot
    // overflow; an empty field fails here too.
    if (s.isEmpty() || s.size() > 12)
        return false;
    qint64 v = 0;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        v = v * 10 + (c.unicode() - '0');
    }
    *out = v;
    return true;
}

} // namespace

Result<double> parse_srt_timestamp(const QString &value)
{
    const QString v = value.trimmed();
    const Error bad = makeError(QStringLiteral("invalid SRT timestamp: %1").arg(v));
    // The first comma splits the time from the milliseconds: in "01:00:00,250" the left part
    // "01:00:00" gives three fields. A second comma lands in the millisecond field and fails as a
    // non-digit.
    const int comma = v.indexOf(QLatin1Char(','));
    if (comma < 0)
        return bad;
    const QStringList hms = v.left(comma).split(QLatin1Char(':'));
    if (hms.size() != 3)
        return bad;
    qint64 h = 0, m = 0, s = 0, ms = 0;
    if (!parseDigits(hms[0], &h) || !parseDigits(hms[1], &m) || !parseDigits(hms[2], &s) ||
        !parseDigits(v.mid(comma + 1), &ms))
        return bad;
    // Fields are not range-checked, so "00:75:00,000" gives 4500 seconds rather than failing.
    return double(h) * 3600.0 + double(m) * 60.0 + double(s) + double(ms) / 1000.0;
}

Result<SrtSegments> parse_srt_text(const QString &raw_text)
{
    QString text = raw_text;
    // The mark is dropped before splitting, so it never ends up in the first block's index line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // CRLF is replaced before lone CR, or each CRLF would become two line feeds and split a block.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    SrtSegments segments;
    int ordinal = 0;
    qint64 nextStart = 0;
    for (const QString &piece : text.split(QLatin1String("\n\n"))) {
        const QString block = piece.trimmed();
        if (block.isEmpty())
            continue;
        // The ordinal counts before the single-line check, so a skipped block still uses up its
        // number.
        ++ordinal;
        QStringList lines = block.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = line.trimmed();
        if (lines.size() < 2)
            continue;

        int timingIndex = 0;
        // The timing line is either the first line (no index) or the second (after an index that
        // is never checked).
        if (!lines[0].contains(QLatin1String("-->"))) {
            if (lines.size() < 3 || !lines[1].contains(QLatin1String("-->")))
                return makeError(QStringLiteral("invalid SRT block #%1").arg(ordinal));
            timingIndex = 1;
        }
        // A line with two arrows splits into three parts and fails.
        const QStringList times = lines[timingIndex].split(QLatin1String("-->"));
        if (times.size() != 2)
            return makeError(QStringLiteral("invalid timing line in SRT block #%1").arg(ordinal));
        const Result<double> start = parse_srt_timestamp(times[0]);
        if (!start)
            return start.error();
        const Result<double> end = parse_srt_timestamp(times[1]);
        if (!end)
            return end.error();

        QStringList textLines;
        for (int i = timingIndex + 1; i < lines.size(); ++i) {
            // A line of blanks inside a block trims to empty and is left out of the text.
            if (!lines[i].isEmpty())
                textLines.append(lines[i]);
        }
        SrtSegmentSource seg;
        seg.ordinal = ordinal;
        seg.start_time = *start;
        seg.end_time = *end;
        seg.text = textLines.join(QLatin1Char(' '));
        // Offsets run on from the previous segment: texts "Hi" and "Yo" give 0..2 and 3..5.
        seg.char_start = nextStart;
        seg.char_end_excl = seg.char_start + codePointLength(seg.text);
        nextStart = seg.char_end_excl + 1; // the line feed between rendered segments
        segments.append(std::move(seg));
    }
    return segments;
}

Result<SrtSegments> parse_srt_file(const QString &path, const QString &encoding)
{
    // The read is always strict, whatever error mode the corpus uses.
    const Result<QString> text = readTextFile(path, encoding, DecodeErrors::Strict);
    if (!text)
        return text.error();
    Result<SrtSegments> segments = parse_srt_text(*text);
    if (!segments)
        return makeError(QStringLiteral("%1: %2").arg(path, segments.error().message));
    return segments;
}

QString render_document_text(const SrtSegments &segments)
{
    QString out;
    for (int i = 0; i < segments.size(); ++i) {
        // One line feed between segments, matching the +1 that parse_srt_text adds to each next
        // start.
        if (i > 0)
            out += QLatin1Char('\n');
        out += segments[i].text;
    }
    return out;
}

} // namespace lexmera
