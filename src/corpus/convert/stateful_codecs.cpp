// The ISO-2022 and HZ state machines. Rules kept from the reference codecs:
//  1. Bytes below 0x20 stand for themselves whatever set is active, except ESC,
//     and SO/SI where the codec shifts (iso2022_kr); LF also ends a shift.
//  2. An escape sequence ends at its first byte in "@" or "A".."Z" (at most 16
//     bytes); one that designates a set the codec does not have fails whole.
//     "ESC & @" may prefix "ESC $ B" in the Japanese codecs.
//  3. An ESC that starts no ISO-2022 sequence is text: it and the bytes after
//     it, up to and including the next final byte, are read as Latin-1.
//  4. A two-byte character that is not in its set fails over both bytes (HZ:
//     over its first byte); input that ends inside a character or a sequence
//     fails as incomplete over the rest.
#include "corpus/convert/stateful_codecs.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace lexmera {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kSo = 0x0E;
constexpr unsigned char kSi = 0x0F;
constexpr unsigned char kLf = 0x0A;
constexpr int kMaxEscapeLength = 16;

const QString kIllegal = QStringLiteral("illegal multibyte sequence");
const QString kIncomplete = QStringLiteral("incomplete multibyte sequence");

enum class Charset {
    Ascii,
    JisRoman,           // JIS X 0201 Roman, "ESC ( J"
    JisKana,            // JIS X 0201 katakana, "ESC ( I"
    Jis0208,            // "ESC $ B", "ESC $ @"
    Jis0212,            // "ESC $ ( D"
    Ksc5601,            // "ESC $ ( C", "ESC $ ) C"
    Gb2312,             // "ESC $ A"
    Jis0213Plane1v2000, // "ESC $ ( O"
    Jis0213Plane1v2004, // "ESC $ ( Q"
    Jis0213Plane2,      // "ESC $ ( P"
    Latin1High,         // "ESC . A": ISO 8859-1's upper half, single shift only
    GreekHigh,          // "ESC . F": ISO 8859-7's upper half, single shift only
};

bool isDoubleByte(Charset set)
{
    switch (set) {
    case Charset::Jis0208:
    case Charset::Jis0212:
    case Charset::Ksc5601:
    case Charset::Gb2312:
    case Charset::Jis0213Plane1v2000:
    case Charset::Jis0213Plane1v2004:
    case Charset::Jis0213Plane2:
        return true;
    default:
        return false;
    }
}

// One designation a codec accepts: the final byte, whether "$" marks it as
// a double-byte set, and the set.
struct Designation
{
    char final;
    bool doubleByte;
    Charset set;
};

struct Iso2022Codec
{
    const char *codec;
    bool shifts;      // SO/SI switch between G0 and G1
    bool singleShift; // "ESC . F" designates G2, "ESC N" reads one character from it
    std::vector<Designation> designations;
};

const std::vector<Iso2022Codec> &iso2022Codecs()
{
    static const std::vector<Iso2022Codec> codecs = [] {
        const Designation roman{'J', false, Charset::JisRoman};
        const Designation kana{'I', false, Charset::JisKana};
        const Designation jis0208{'B', true, Charset::Jis0208};
        const Designation jis0208Old{'@', true, Charset::Jis0208};
        const Designation jis0212{'D', true, Charset::Jis0212};
        const Designation ksc{'C', true, Charset::Ksc5601};
        const Designation gb{'A', true, Charset::Gb2312};
        const Designation plane2{'P', true, Charset::Jis0213Plane2};
        return std::vector<Iso2022Codec>{
            {"iso2022_jp", false, false, {roman, jis0208, jis0208Old}},
            {"iso2022_jp_1", false, false, {roman, jis0208, jis0208Old, jis0212}},
            {"iso2022_jp_2",
             false,
             true,
             {roman,
              jis0208,
              jis0208Old,
              jis0212,
              ksc,
              gb,
              {'A', false, Charset::Latin1High},
              {'F', false, Charset::GreekHigh}}},
            {"iso2022_jp_3",
             false,
             false,
             {jis0208, {'O', true, Charset::Jis0213Plane1v2000}, plane2}},
            {"iso2022_jp_2004",
             false,
             false,
             {jis0208, {'Q', true, Charset::Jis0213Plane1v2004}, plane2}},
            {"iso2022_jp_ext", false, false, {roman, kana, jis0208, jis0208Old, jis0212}},
            {"iso2022_kr", true, false, {ksc}},
        };
    }();
    return codecs;
}

const Iso2022Codec *findIso2022(const QString &codec)
{
    for (const Iso2022Codec &c : iso2022Codecs()) {
        if (codec == QLatin1String(c.codec))
            return &c;
    }
    return nullptr;
}

// A 94x94 set: the code points of row r, cell c (both 0x21..0x7E) at
// (r - 0x21) * 94 + (c - 0x21); the second is 0 unless the cell is a pair,
// the first 0 where the cell is undefined.
using Cell = std::array<char32_t, 2>;
using CellTable = std::vector<Cell>;
constexpr int kCells = 94 * 94;

bool inSet(unsigned char b)
{
    return b >= 0x21 && b <= 0x7E;
}

// JIS X 0213 plane 2 uses these rows only; its EUC codecs read the other rows
// as JIS X 0212, which an ISO-2022 designation of plane 2 does not.
bool isPlane2Row(unsigned char row)
{
    switch (row) {
    case 0x21:
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x28:
    case 0x2C:
    case 0x2D:
    case 0x2E:
    case 0x2F:
        return true;
    default:
        return row >= 0x6E;
    }
}

CellTable buildCells(Charset set)
{
    const char *codec = nullptr;
    QByteArray prefix;
    switch (set) {
    case Charset::Jis0208:
        codec = "euc_jp";
        break;
    case Charset::Jis0212:
        codec = "euc_jp";
        prefix = "\x8f";
        break;
    case Charset::Ksc5601:
        codec = "euc_kr";
        break;
    case Charset::Gb2312:
        codec = "gb2312";
        break;
    case Charset::Jis0213Plane1v2000:
        codec = "euc_jisx0213";
        break;
    case Charset::Jis0213Plane1v2004:
        codec = "euc_jis_2004";
        break;
    case Charset::Jis0213Plane2:
        // The 2000 edition's EUC codec leaves one plane-2 cell out that the
        // ISO-2022 codecs of both editions read.
        codec = "euc_jis_2004";
        prefix = "\x8f";
        break;
    default:
        return {};
    }
    CellTable cells(kCells, Cell{0, 0});
    for (int row = 0x21; row <= 0x7E; ++row) {
        if (set == Charset::Jis0213Plane2 && !isPlane2Row(uchar(row)))
            continue;
        for (int col = 0x21; col <= 0x7E; ++col) {
            QByteArray bytes = prefix;
            bytes.append(char(row | 0x80));
            bytes.append(char(col | 0x80));
            const Result<QString> text =
                decodeText(bytes, QLatin1String(codec), DecodeErrors::Strict);
            if (!text)
                continue;
            const QVector<uint> points = text->toUcs4();
            if (points.isEmpty() || points.size() > 2)
                continue;
            Cell &cell = cells[size_t((row - 0x21) * 94 + (col - 0x21))];
            cell[0] = points[0];
            cell[1] = points.size() > 1 ? points[1] : 0;
        }
    }
    // Where the ISO-2022 sets differ from their EUC forms: the EUC codecs read
    // the KS X 1001 filler only as the start of a composed syllable, and EUC
    // JIS X 0213 reads row 2, cell 18 as the full-width tilde.
    const auto set1 = [&cells](int row, int col, char32_t cp) {
        cells[size_t((row - 0x21) * 94 + (col - 0x21))] = Cell{cp, 0};
    };
    if (set == Charset::Ksc5601)
        set1(0x24, 0x54, 0x3164);
    if (set == Charset::Jis0213Plane1v2000 || set == Charset::Jis0213Plane1v2004)
        set1(0x22, 0x32, 0x7E);
    return cells;
}

const CellTable &cells(Charset set)
{
    static std::mutex mutex;
    static QHash<int, std::shared_ptr<const CellTable>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const CellTable> &table = tables[int(set)];
    if (!table)
        table = std::make_shared<const CellTable>(buildCells(set));
    return *table;
}

// The cell at (LEAD, TRAIL) appended to OUT; false where it is undefined.
bool appendCell(const CellTable &table, unsigned char lead, unsigned char trail, QString &out)
{
    if (!inSet(lead) || !inSet(trail))
        return false;
    const Cell &cell = table[size_t((lead - 0x21) * 94 + (trail - 0x21))];
    if (!cell[0])
        return false;
    appendCodePoint(out, cell[0]);
    if (cell[1])
        appendCodePoint(out, cell[1]);
    return true;
}

// The second bytes that start an ISO-2022 escape sequence.
bool isIso2022Escape(unsigned char c)
{
    return c == '(' || c == ')' || c == '$' || c == '.' || c == '&';
}

bool isEscapeEnd(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || c == '@';
}

// ISO 8859-7's upper half for C (0x80..0xFF), the reference codec's own
// table; -1 where it has no character.
qint32 greekHigh(unsigned char c)
{
    if (c < 0xA0)
        return c;
    if (c < 0xC0 && (0x288F3BC9UL & (1UL << (c - 0xA0))))
        return c;
    if (c >= 0xB4 && c <= 0xFE && (c >= 0xD4 || (0xBFFFFD77UL & (1UL << (c - 0xB4)))))
        return 0x02D0 + c;
    switch (c) {
    case 0xA1:
        return 0x2018;
    case 0xA2:
        return 0x2019;
    case 0xAF:
        return 0x2015;
    default:
        return -1;
    }
}

// The running decoder: input, output and the error policy. fail() reports
// LENGTH bytes at the current position and steps past them; it returns false
// where the decoding must stop.
class Decoder
{
public:
    Decoder(const char *data, qint64 size, DecodeErrors mode, QString *out,
            StatefulDecodeFailure *failure)
        : m_data(reinterpret_cast<const unsigned char *>(data)), m_size(size), m_mode(mode),
          m_out(out), m_failure(failure)
    {
        m_out->reserve(int(qMin<qint64>(size, 1 << 26)));
    }

    bool runIso2022(const Iso2022Codec &codec);
    bool runHz();

private:
    qint64 left() const { return m_size - m_pos; }
    unsigned char at(qint64 offset) const { return m_data[m_pos + offset]; }
    void emit(char32_t cp) { appendCodePoint(*m_out, cp); }

    bool fail(qint64 length, const QString &reason)
    {
        if (m_mode == DecodeErrors::Strict) {
            *m_failure = {m_pos, length, reason};
            return false;
        }
        if (m_mode == DecodeErrors::Replace)
            m_out->append(QChar(0xFFFD));
        m_pos += length;
        return true;
    }
    bool incomplete() { return fail(left(), kIncomplete); }

    bool escape(const Iso2022Codec &codec);
    bool singleShift();
    bool character(Charset set);

    const unsigned char *m_data;
    qint64 m_size;
    DecodeErrors m_mode;
    QString *m_out;
    StatefulDecodeFailure *m_failure;
    qint64 m_pos = 0;
    Charset m_g[3] = {Charset::Ascii, Charset::Ascii, Charset::Ascii};
    bool m_shifted = false;
};

bool Decoder::runIso2022(const Iso2022Codec &codec)
{
    bool passThrough = false; // rule 3
    while (m_pos < m_size) {
        const unsigned char c = at(0);
        if (passThrough) {
            emit(c);
            ++m_pos;
            passThrough = !isEscapeEnd(c);
            continue;
        }
        bool ok = true;
        if (c == kEsc) {
            if (left() < 2) {
                ok = incomplete();
            } else if (isIso2022Escape(at(1))) {
                ok = escape(codec);
            } else if (codec.singleShift && at(1) == 'N') {
                if (left() < 3)
                    ok = incomplete();
                else if (!singleShift())
                    return false;
            } else {
                emit(kEsc);
                ++m_pos;
                passThrough = true;
            }
        } else if ((c == kSo || c == kSi) && codec.shifts) {
            m_shifted = c == kSo;
            ++m_pos;
        } else if (c < 0x20) {
            if (c == kLf)
                m_shifted = false;
            emit(c);
            ++m_pos;
        } else if (c >= 0x80) {
            ok = fail(1, kIllegal);
        } else {
            ok = character(m_g[m_shifted ? 1 : 0]);
        }
        if (!ok)
            return false;
    }
    return true;
}

// Rule 2: the escape sequence at the current position.
bool Decoder::escape(const Iso2022Codec &codec)
{
    const bool jis0208Prefix = !codec.shifts; // the Japanese codecs
    int length = 0;
    for (int i = 1; i < kMaxEscapeLength; ++i) {
        if (i >= left())
            return incomplete();
        if (isEscapeEnd(at(i))) {
            length = i + 1;
            break;
        }
        if (jis0208Prefix && i + 1 < left() && at(i) == '&' && at(i + 1) == '@')
            i += 2;
    }
    if (length == 0)
        return fail(1, kIllegal);

    char final = 0;
    bool doubleByte = false;
    int slot = 0;
    switch (length) {
    case 3:
        final = char(at(2));
        if (at(1) == '$')
            doubleByte = true;
        else if (at(1) == ')')
            slot = 1;
        else if (at(1) == '.' && codec.singleShift)
            slot = 2;
        else if (at(1) != '(')
            return fail(length, kIllegal);
        break;
    case 4:
        if (at(1) != '$' || (at(2) != '(' && at(2) != ')'))
            return fail(length, kIllegal);
        final = char(at(3));
        doubleByte = true;
        slot = at(2) == ')' ? 1 : 0;
        break;
    case 6:
        if (!jis0208Prefix || at(3) != kEsc || at(4) != '$' || at(5) != 'B')
            return fail(length, kIllegal);
        final = 'B';
        doubleByte = true;
        break;
    default:
        return fail(length, kIllegal);
    }
    Charset set = Charset::Ascii;
    if (final != 'B' || doubleByte) {
        const auto &list = codec.designations;
        const auto found = std::find_if(list.begin(), list.end(), [&](const Designation &d) {
            return d.final == final && d.doubleByte == doubleByte;
        });
        if (found == list.end())
            return fail(length, kIllegal);
        set = found->set;
    }
    m_g[slot] = set;
    m_pos += length;
    return true;
}

// "ESC N" and one byte read from G2. False stops the decoding.
bool Decoder::singleShift()
{
    const unsigned char c = at(2);
    qint32 cp = -1;
    switch (m_g[2]) {
    case Charset::Ascii:
        if (c < 0x80)
            cp = c;
        break;
    case Charset::Latin1High:
        if (c < 0x80)
            cp = c + 0x80;
        break;
    case Charset::GreekHigh:
        // The byte's high bit is flipped: a byte above 0x7F reads as ASCII.
        cp = greekHigh(c ^ 0x80);
        break;
    default:
        // The reference codec raises an internal error here, whatever the mode.
        *m_failure = {m_pos, 3, QStringLiteral("internal codec error")};
        return false;
    }
    if (cp < 0)
        return fail(3, kIllegal);
    emit(char32_t(cp));
    m_pos += 3;
    return true;
}

// One character of SET (not ASCII) at the current position.
bool Decoder::character(Charset set)
{
    const unsigned char c = at(0);
    if (set == Charset::Ascii) {
        emit(c);
        ++m_pos;
        return true;
    }
    if (isDoubleByte(set)) {
        if (left() < 2)
            return incomplete();
        if (!appendCell(cells(set), c, at(1), *m_out))
            return fail(2, kIllegal);
        m_pos += 2;
        return true;
    }
    char32_t cp = 0;
    if (set == Charset::JisRoman)
        cp = c == 0x5C ? 0xA5 : c == 0x7E ? 0x203E : c;
    else if (set == Charset::JisKana && c >= 0x21 && c <= 0x5F)
        cp = 0xFF40 + c;
    if (!cp)
        return fail(1, kIllegal); // includes the designated-only G2 sets
    emit(cp);
    ++m_pos;
    return true;
}

// HZ: "~{" enters GB 2312, "~}" leaves it, "~~" is "~" and "~" before a line
// end joins the lines, each only where it makes sense.
bool Decoder::runHz()
{
    bool gb = false;
    const CellTable &table = cells(Charset::Gb2312);
    while (m_pos < m_size) {
        const unsigned char c = at(0);
        bool ok = true;
        if (c == '~') {
            if (left() < 2) {
                ok = incomplete();
            } else {
                const unsigned char next = at(1);
                bool known = true;
                if (next == '~' && !gb)
                    emit('~');
                else if (next == '{' && !gb)
                    gb = true;
                else if (next == '}' && gb)
                    gb = false;
                else
                    known = next == '\n' && !gb;
                if (known)
                    m_pos += 2;
                else
                    ok = fail(1, kIllegal);
            }
        } else if (c >= 0x80) {
            ok = fail(1, kIllegal);
        } else if (!gb) {
            emit(c);
            ++m_pos;
        } else if (left() < 2) {
            ok = incomplete();
        } else if (appendCell(table, c, at(1), *m_out)) {
            m_pos += 2;
        } else {
            ok = fail(1, kIllegal);
        }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

void appendCodePoint(QString &out, char32_t cp)
{
    if (QChar::requiresSurrogates(cp)) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(ushort(cp)));
    }
}

bool encodeHz(const QString &text, QByteArray *out)
{
    out->clear();
    out->reserve(text.size());
    bool gb = false;
    int i = 0;
    while (i < text.size()) {
        const ushort u = text.at(i).unicode();
        if (u < 0x80) {
            if (gb)
                out->append("~}");
            gb = false;
            out->append(char(u));
            if (u == '~')
                out->append('~');
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && text.at(end).unicode() >= 0x80)
            ++end;
        Result<QByteArray> bytes = encodeText(text.mid(i, end - i), QStringLiteral("gb2312"));
        if (!bytes || bytes->size() != 2 * (end - i))
            return false;
        if (!gb)
            out->append("~{");
        gb = true;
        for (char b : *bytes)
            out->append(char(b & 0x7F));
        i = end;
    }
    if (gb)
        out->append("~}");
    return true;
}

bool isStatefulCodec(const QString &codec)
{
    return codec == QLatin1String("hz") || findIso2022(codec);
}

bool decodeStateful(const QString &codec, const char *data, qint64 size, DecodeErrors mode,
                    QString *out, StatefulDecodeFailure *failure)
{
    Decoder decoder(data, size, mode, out, failure);
    if (const Iso2022Codec *iso = findIso2022(codec))
        return decoder.runIso2022(*iso);
    return decoder.runHz();
}

} // namespace lexmera
