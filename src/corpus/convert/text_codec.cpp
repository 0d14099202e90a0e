// ICU converters run with the stop callback, so the loop below sees every
// undecodable sequence itself and applies the chosen mode (fail, drop or
// U+FFFD); iconv reports EILSEQ/EINVAL and is stepped past one byte at a time.
// Byte-order marks are handled here, not by the converters, so that the three
// UTF-16/32 forms and "utf_8_sig" behave alike under both back ends.
// The stateful codecs (ISO-2022, HZ) have their own decoders
// (stateful_codecs.h). The converters' own tables differ from the reference
// codecs in places (codec_overrides.h): single-byte codecs therefore decode through a 256-entry
// table made from the converter and the overrides, and multi-byte codecs with
// overrides step through the input one character at a time so that each
// character's bytes can be looked up.
#include "corpus/convert/text_codec.h"

#include "corpus/convert/codec_overrides.h"
#include "corpus/convert/encodings.h"
#include "corpus/convert/input_file.h"
#include "corpus/convert/stateful_codecs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QtEndian>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace lexmera {

namespace {

constexpr int kChunk = 16384;
// Longest byte or unit sequence that ucnv_getInvalidChars can hand back.
constexpr int kInvalidBufferLength = 32;

struct UConverterCloser
{
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using UConverterPtr = std::unique_ptr<UConverter, UConverterCloser>;

class IconvHandle
{
public:
    IconvHandle(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (ok())
            iconv_close(m_cd);
    }
    IconvHandle(const IconvHandle &) = delete;
    IconvHandle &operator=(const IconvHandle &) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Where and why decoding stopped, for the error text.
struct DecodeContext
{
    QString codec;
    QString sourceName;
    DecodeErrors mode;
    qint64 baseOffset; // bytes of a byte-order mark removed before decoding
};

Error unknownCodec(const QString &codec)
{
    return makeError(QStringLiteral("Exception: unknown encoding: %1").arg(codec));
}

Error decodeError(const DecodeContext &ctx, qint64 position, const QByteArray &bad,
                  const QString &reason)
{
    QStringList hex;
    for (unsigned char b : bad)
        hex << QStringLiteral("0x%1").arg(uint(b), 2, 16, QChar('0'));
    const QString bytes = hex.join(QLatin1Char(' '));
    const qint64 at = ctx.baseOffset + position;
    const QString where = bad.size() > 1
                              ? QStringLiteral("bytes %1 in position %2-%3")
                                    .arg(bytes)
                                    .arg(at)
                                    .arg(at + bad.size() - 1)
                              : QStringLiteral("byte %1 in position %2").arg(bytes).arg(at);
    const QString file =
        ctx.sourceName.isEmpty() ? QString() : QStringLiteral(" of \"%1\"").arg(ctx.sourceName);
    return makeError(QStringLiteral("DecodeError: '%1' codec can't decode %2%3: %4")
                         .arg(ctx.codec, where, file, reason));
}

QString icuReason(UErrorCode status)
{
    switch (status) {
    case U_TRUNCATED_CHAR_FOUND:
        return QStringLiteral("unexpected end of data");
    case U_INVALID_CHAR_FOUND:
        return QStringLiteral("byte sequence not mapped in this encoding");
    default:
        return QStringLiteral("invalid byte sequence");
    }
}

Result<QString> decodeIcu(const char *icuName, const char *data, qint64 size,
                          const DecodeContext &ctx)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverterPtr conv(ucnv_open(icuName, &status));
    if (U_FAILURE(status) || !conv)
        return unknownCodec(ctx.codec);
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);

    QString out;
    out.reserve(int(qMin<qint64>(size, 1 << 26)));
    std::vector<UChar> buf(kChunk);
    const char *src = data;
    const char *const limit = data + size;
    for (;;) {
        UChar *target = buf.data();
        status = U_ZERO_ERROR;
        ucnv_toUnicode(conv.get(), &target, buf.data() + buf.size(), &src, limit, nullptr, true,
                       &status);
        out.append(reinterpret_cast<const QChar *>(buf.data()), int(target - buf.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (status == U_ILLEGAL_CHAR_FOUND || status == U_INVALID_CHAR_FOUND ||
            status == U_TRUNCATED_CHAR_FOUND) {
            char bad[kInvalidBufferLength];
            int8_t badLen = sizeof bad;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidChars(conv.get(), bad, &badLen, &ignored);
            if (ctx.mode == DecodeErrors::Strict)
                return decodeError(ctx, (src - data) - badLen, QByteArray(bad, badLen),
                                   icuReason(status));
            if (ctx.mode == DecodeErrors::Replace)
                out.append(QChar(0xFFFD));
            continue; // the converter has consumed the bad bytes
        }
        if (U_FAILURE(status))
            return makeError(QStringLiteral("Exception: decoding with '%1' failed: %2")
                                 .arg(ctx.codec, QString::fromLatin1(u_errorName(status))));
        return out;
    }
}

// Writes out a pending shift state of CD (stateful encodings) into OUT.
template <typename Out> void flushIconv(iconv_t cd, Out &out)
{
    char buf[64];
    for (;;) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buf, int(o - buf));
        if (r != size_t(-1) || errno != E2BIG)
            return;
    }
}

Result<QString> decodeIconv(const char *iconvName, const char *data, qint64 size,
                            const DecodeContext &ctx)
{
    IconvHandle cd("UTF-8", iconvName);
    if (!cd.ok())
        return unknownCodec(ctx.codec);
    std::string out;
    out.reserve(size_t(size));
    char buf[kChunk];
    char *in = const_cast<char *>(data);
    size_t inLeft = size_t(size);
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != size_t(-1) || errno == E2BIG)
            continue;
        if (errno != EILSEQ && errno != EINVAL)
            return makeError(QStringLiteral("Exception: decoding with '%1' failed: %2")
                                 .arg(ctx.codec, QString::fromLocal8Bit(strerror(errno))));
        // EINVAL: an incomplete sequence at the end of the input.
        const bool truncated = errno == EINVAL;
        const size_t badLen = truncated ? inLeft : 1;
        if (ctx.mode == DecodeErrors::Strict)
            return decodeError(ctx, in - data, QByteArray(in, int(badLen)),
                               truncated ? QStringLiteral("unexpected end of data")
                                         : QStringLiteral("invalid byte sequence"));
        if (ctx.mode == DecodeErrors::Replace)
            out.append("\xEF\xBF\xBD");
        in += badLen;
        inLeft -= badLen;
    }
    flushIconv(cd.get(), out);
    return QString::fromUtf8(out.data(), int(out.size()));
}

// One character read by a converter: the bytes it took and what it gave.
struct Unit
{
    qint64 length = 0; // bytes taken; at least 1 on failure
    bool ok = false;
    bool truncated = false; // failed for want of bytes at the end of the input
    int count = 0;          // code points in cps
    char32_t cps[8] = {};
};

// A converter read one character at a time, where the caller must see where
// each character begins and ends.
class UnitDecoder
{
public:
    virtual ~UnitDecoder() = default;
    // The character that starts at P (P < LIMIT).
    virtual Unit next(const char *p, const char *limit) = 0;
    // Forgets any shift state and buffered input.
    virtual void reset() = 0;
};

class IcuUnitDecoder : public UnitDecoder
{
public:
    explicit IcuUnitDecoder(UConverterPtr conv) : m_conv(std::move(conv)) {}

    Unit next(const char *p, const char *limit) override
    {
        Unit u;
        const char *src = p;
        UErrorCode status = U_ZERO_ERROR;
        const UChar32 c = ucnv_getNextUChar(m_conv.get(), &src, limit, &status);
        u.length = src - p;
        if (U_SUCCESS(status)) {
            u.ok = true;
            u.count = 1;
            u.cps[0] = char32_t(c);
            return u;
        }
        u.truncated = status == U_TRUNCATED_CHAR_FOUND;
        u.length = qMax<qint64>(u.length, 1);
        return u;
    }
    void reset() override { ucnv_reset(m_conv.get()); }

private:
    UConverterPtr m_conv;
};

class IconvUnitDecoder : public UnitDecoder
{
public:
    explicit IconvUnitDecoder(const char *name) : m_cd("UTF-32LE", name) {}
    bool ok() const { return m_cd.ok(); }

    // Feeds one byte more at a time until the converter takes a character, so
    // that it never sees the bytes of the next one.
    Unit next(const char *p, const char *limit) override
    {
        Unit u;
        const qint64 available = limit - p;
        for (qint64 length = 1;; ++length) {
            char *in = const_cast<char *>(p);
            size_t inLeft = size_t(qMin(length, available));
            char out[sizeof u.cps];
            char *o = out;
            size_t oLeft = sizeof out;
            const size_t r = iconv(m_cd.get(), &in, &inLeft, &o, &oLeft);
            const int error = r == size_t(-1) ? errno : 0;
            if (in > p) {
                u.ok = true;
                u.length = in - p;
                u.count = int((o - out) / 4);
                for (int i = 0; i < u.count; ++i)
                    u.cps[i] = qFromLittleEndian<quint32>(out + 4 * i);
                return u;
            }
            if (error == EINVAL && length < 8 && length < available)
                continue;
            u.length = qMin(length, available);
            u.truncated = error == EINVAL;
            return u;
        }
    }
    void reset() override { iconv(m_cd.get(), nullptr, nullptr, nullptr, nullptr); }

private:
    IconvHandle m_cd;
};

std::unique_ptr<UnitDecoder> openUnitDecoder(const char *icuName, const char *iconvName)
{
    if (icuName) {
        UErrorCode status = U_ZERO_ERROR;
        UConverterPtr conv(ucnv_open(icuName, &status));
        if (U_FAILURE(status) || !conv)
            return nullptr;
        ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        return std::make_unique<IcuUnitDecoder>(std::move(conv));
    }
    auto decoder = std::make_unique<IconvUnitDecoder>(iconvName);
    if (!decoder->ok())
        return nullptr;
    return decoder;
}

// What decoding with one codec needs beyond its converter, built once.
struct CodecPlan
{
    QHash<QByteArray, const CodecOverride *> overrides;
    bool singleByte = false;
    // Single-byte codecs: the code point of every byte, -1 where undefined.
    std::array<qint32, 256> table{};

    const CodecOverride *find(const char *p, qint64 length) const
    {
        return overrides.value(QByteArray::fromRawData(p, int(length)), nullptr);
    }
};

bool isSingleByteConverter(const CodecChoice &choice)
{
    if (choice.bom != CodecChoice::Bom::None)
        return false;
    if (choice.icuName) {
        UErrorCode status = U_ZERO_ERROR;
        UConverterPtr conv(ucnv_open(choice.icuName, &status));
        return U_SUCCESS(status) && conv && ucnv_getMaxCharSize(conv.get()) == 1;
    }
    return true; // checked byte by byte below: a lead byte alone is truncated
}

std::shared_ptr<const CodecPlan> buildPlan(const CodecChoice &choice)
{
    auto plan = std::make_shared<CodecPlan>();
    for (int i = 0; i < kCodecOverrideCount; ++i) {
        const CodecOverride &o = kCodecOverrides[i];
        if (choice.codec == QLatin1String(o.codec))
            plan->overrides.insert(QByteArray(o.bytes, o.length), &o);
    }
    if (!isSingleByteConverter(choice))
        return plan;
    std::unique_ptr<UnitDecoder> decoder = openUnitDecoder(choice.icuName, choice.iconvName);
    if (!decoder)
        return plan;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        decoder->reset();
        const Unit u = decoder->next(&byte, &byte + 1);
        if (u.truncated || (u.ok && (u.count != 1 || u.cps[0] > 0xFFFF)))
            return plan; // a multi-byte codec after all
        plan->table[size_t(b)] = u.ok ? qint32(u.cps[0]) : -1;
        if (const CodecOverride *o = plan->find(&byte, 1))
            plan->table[size_t(b)] =
                o->text ? qint32(QString::fromUtf16(o->text).toUcs4().value(0, -1)) : -1;
        if (plan->table[size_t(b)] > 0xFFFF)
            return plan;
    }
    plan->singleByte = true;
    return plan;
}

const CodecPlan &codecPlan(const CodecChoice &choice)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const CodecPlan>> plans;
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const CodecPlan> &plan = plans[choice.codec];
    if (!plan)
        plan = buildPlan(choice);
    return *plan;
}

const QString kUndefined = QStringLiteral("character maps to <undefined>");

Result<QString> decodeSingleByte(const CodecPlan &plan, const char *data, qint64 size,
                                 const DecodeContext &ctx)
{
    // Every table entry is in the BMP (buildPlan checks), so one byte gives
    // at most one UTF-16 unit.
    QString out(int(size), Qt::Uninitialized);
    QChar *const begin = out.data();
    QChar *o = begin;
    for (qint64 i = 0; i < size; ++i) {
        const qint32 cp = plan.table[uchar(data[i])];
        if (cp >= 0) {
            *o++ = QChar(ushort(cp));
            continue;
        }
        if (ctx.mode == DecodeErrors::Strict)
            return decodeError(ctx, i, QByteArray(data + i, 1), kUndefined);
        if (ctx.mode == DecodeErrors::Replace)
            *o++ = QChar(0xFFFD);
    }
    out.truncate(int(o - begin));
    return out;
}

// Decoding one character at a time, so that every character's bytes can be
// looked up in the overrides, and a character the main converter cannot read
// can be tried with the fallback converter.
Result<QString> decodeByUnits(const CodecChoice &choice, const CodecPlan &plan, const char *data,
                              qint64 size, const DecodeContext &ctx)
{
    std::unique_ptr<UnitDecoder> decoder = openUnitDecoder(choice.icuName, choice.iconvName);
    if (!decoder)
        return unknownCodec(ctx.codec);
    std::unique_ptr<UnitDecoder> fallback =
        choice.fallbackIconvName ? openUnitDecoder(nullptr, choice.fallbackIconvName) : nullptr;
    QString out;
    out.reserve(int(qMin<qint64>(size, 1 << 26)));
    const char *const limit = data + size;
    qint64 pos = 0;
    while (pos < size) {
        Unit u = decoder->next(data + pos, limit);
        if (!u.ok && fallback) {
            fallback->reset();
            const Unit other = fallback->next(data + pos, limit);
            if (other.ok) {
                u = other;
                decoder->reset();
            }
        }
        const CodecOverride *o = plan.find(data + pos, u.length);
        if (!o && !u.ok && u.length > 1 && (o = plan.find(data + pos, 1)))
            u.length = 1;
        if (o) {
            decoder->reset();
            if (o->text) {
                out.append(QString::fromUtf16(o->text));
                pos += u.length;
                continue;
            }
            u.ok = false;
        }
        if (u.ok) {
            for (int i = 0; i < u.count; ++i)
                appendCodePoint(out, u.cps[i]);
            pos += u.length;
            continue;
        }
        if (ctx.mode == DecodeErrors::Strict)
            return decodeError(ctx, pos, QByteArray(data + pos, int(u.length)),
                               o             ? kUndefined
                               : u.truncated ? QStringLiteral("unexpected end of data")
                                             : QStringLiteral("invalid byte sequence"));
        if (ctx.mode == DecodeErrors::Replace)
            out.append(QChar(0xFFFD));
        decoder->reset();
        // iconv reports where a bad sequence starts, not how long it is: step
        // past one byte, as the whole-buffer loop does.
        pos += (choice.icuName || o || u.truncated) ? u.length : 1;
    }
    return out;
}

int fromBase64(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// UTF-7 by the reference codec's rules rather than ICU's: every ASCII byte
// but "+" stands for itself (controls, "\\" and "~" included), "+-" is "+",
// a shifted run may hold lone surrogates, and a run that ends inside a
// character or with non-zero padding bits is an error.
Result<QString> decodeUtf7(const char *data, qint64 size, const DecodeContext &ctx)
{
    QString out;
    out.reserve(int(qMin<qint64>(size, 1 << 26)));
    bool inShift = false;
    quint32 buffer = 0;
    int bits = 0;
    ushort surrogate = 0;
    qint64 shiftStart = 0;
    qint64 i = 0;
    // Handles an error over the bytes [from, to); false ends the decoding.
    const auto error = [&](qint64 from, qint64 to, const QString &reason) {
        if (ctx.mode == DecodeErrors::Replace)
            out.append(QChar(0xFFFD));
        i = to;
        inShift = false;
        surrogate = 0;
        return ctx.mode != DecodeErrors::Strict
                   ? Result<QString>(QString())
                   : Result<QString>(
                         decodeError(ctx, from, QByteArray(data + from, int(to - from)), reason));
    };
    while (i < size) {
        const char c = data[i];
        if (inShift) {
            const int value = fromBase64(c);
            if (value >= 0) {
                buffer = (buffer << 6) | quint32(value);
                bits += 6;
                ++i;
                if (bits >= 16) {
                    const ushort unit = ushort(buffer >> (bits - 16));
                    bits -= 16;
                    buffer &= (1u << bits) - 1;
                    if (surrogate && QChar::isLowSurrogate(unit)) {
                        out.append(QChar(surrogate));
                        out.append(QChar(unit));
                        surrogate = 0;
                        continue;
                    }
                    if (surrogate)
                        out.append(QChar(surrogate));
                    surrogate = 0;
                    if (QChar::isHighSurrogate(unit))
                        surrogate = unit;
                    else
                        out.append(QChar(unit));
                }
                continue;
            }
            inShift = false;
            if (bits >= 6 || (bits > 0 && buffer != 0)) {
                Result<QString> r = error(shiftStart, i + 1,
                                          bits >= 6 ? QStringLiteral("partial character in "
                                                                     "shift sequence")
                                                    : QStringLiteral("non-zero padding bits in "
                                                                     "shift sequence"));
                if (!r)
                    return r;
                continue;
            }
            if (surrogate && uchar(c) < 0x80)
                out.append(QChar(surrogate));
            surrogate = 0;
            if (c == '-')
                ++i;
            continue;
        }
        if (c == '+') {
            if (i + 1 < size && data[i + 1] == '-') {
                out.append(QLatin1Char('+'));
                i += 2;
            } else if (i + 1 < size && fromBase64(data[i + 1]) < 0) {
                Result<QString> r = error(i, i + 2, QStringLiteral("ill-formed sequence"));
                if (!r)
                    return r;
            } else {
                inShift = true;
                shiftStart = i;
                buffer = 0;
                bits = 0;
                surrogate = 0;
                ++i;
            }
            continue;
        }
        if (uchar(c) >= 0x80) {
            Result<QString> r = error(i, i + 1, QStringLiteral("unexpected special character"));
            if (!r)
                return r;
            continue;
        }
        out.append(QLatin1Char(c));
        ++i;
    }
    if (inShift && (surrogate || bits >= 6 || (bits > 0 && buffer != 0))) {
        Result<QString> r = error(shiftStart, size, QStringLiteral("unterminated shift sequence"));
        if (!r)
            return r;
    }
    return out;
}

bool startsWith(const QByteArray &bytes, const char *prefix, int n)
{
    return bytes.size() >= n && memcmp(bytes.constData(), prefix, size_t(n)) == 0;
}

// The back-end name and the byte-order mark length for decoding BYTES.
const char *icuNameFor(const CodecChoice &choice, const QByteArray &bytes, int *bomLen)
{
    *bomLen = 0;
    switch (choice.bom) {
    case CodecChoice::Bom::None:
        break;
    case CodecChoice::Bom::Skip:
        if (startsWith(bytes, "\xEF\xBB\xBF", 3))
            *bomLen = 3;
        break;
    case CodecChoice::Bom::Detect16:
        if (startsWith(bytes, "\xFF\xFE", 2)) {
            *bomLen = 2;
        } else if (startsWith(bytes, "\xFE\xFF", 2)) {
            *bomLen = 2;
            return "UTF-16BE";
        }
        break;
    case CodecChoice::Bom::Detect32:
        if (startsWith(bytes, "\xFF\xFE\0\0", 4)) {
            *bomLen = 4;
        } else if (startsWith(bytes, "\0\0\xFE\xFF", 4)) {
            *bomLen = 4;
            return "UTF-32BE";
        }
        break;
    }
    return choice.icuName;
}

QByteArray bomFor(const CodecChoice &choice)
{
    switch (choice.bom) {
    case CodecChoice::Bom::Skip:
        return QByteArray("\xEF\xBB\xBF", 3);
    case CodecChoice::Bom::Detect16:
        return QByteArray("\xFF\xFE", 2);
    case CodecChoice::Bom::Detect32:
        return QByteArray("\xFF\xFE\0\0", 4);
    case CodecChoice::Bom::None:
        break;
    }
    return QByteArray();
}

Error encodeError(const QString &codec, const QString &text, int utf16Pos)
{
    const uint cp = text.at(utf16Pos).isHighSurrogate() && utf16Pos + 1 < text.size()
                        ? QChar::surrogateToUcs4(text.at(utf16Pos), text.at(utf16Pos + 1))
                        : text.at(utf16Pos).unicode();
    return makeError(QStringLiteral("EncodeError: '%1' codec can't encode character U+%2 in "
                                    "position %3")
                         .arg(codec)
                         .arg(cp, 4, 16, QChar('0'))
                         .arg(utf16Pos));
}

Result<QByteArray> encodeIcu(const CodecChoice &choice, const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverterPtr conv(ucnv_open(choice.icuName, &status));
    if (U_FAILURE(status) || !conv)
        return unknownCodec(choice.codec);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    QByteArray out = bomFor(choice);
    std::vector<char> buf(kChunk);
    const UChar *src = reinterpret_cast<const UChar *>(text.constData());
    const UChar *const begin = src;
    const UChar *const limit = src + text.size();
    for (;;) {
        char *target = buf.data();
        status = U_ZERO_ERROR;
        ucnv_fromUnicode(conv.get(), &target, buf.data() + buf.size(), &src, limit, nullptr, true,
                         &status);
        out.append(buf.data(), int(target - buf.data()));
        if (status == U_BUFFER_OVERFLOW_ERROR)
            continue;
        if (U_FAILURE(status)) {
            UChar bad[kInvalidBufferLength];
            int8_t badLen = kInvalidBufferLength;
            UErrorCode ignored = U_ZERO_ERROR;
            ucnv_getInvalidUChars(conv.get(), bad, &badLen, &ignored);
            return encodeError(choice.codec, text, int((src - begin) - badLen));
        }
        return out;
    }
}

Result<QByteArray> encodeIconv(const CodecChoice &choice, const QString &text)
{
    IconvHandle cd(choice.iconvName, "UTF-8");
    if (!cd.ok())
        return unknownCodec(choice.codec);
    QByteArray utf8 = text.toUtf8();
    QByteArray out;
    char buf[kChunk];
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        const size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, int(o - buf));
        if (r != size_t(-1) || errno == E2BIG)
            continue;
        const int pos = QString::fromUtf8(utf8.constData(), int(in - utf8.data())).size();
        return encodeError(choice.codec, text, qMin(pos, text.size() - 1));
    }
    flushIconv(cd.get(), out);
    return out;
}

} // namespace

Result<QString> decodeText(const QByteArray &bytes, const QString &codec, DecodeErrors mode,
                           const QString &sourceName)
{
    const CodecChoice *choice = findCodec(codec);
    if (!choice)
        return unknownCodec(codec);
    int bomLen = 0;
    const char *icuName = choice->icuName ? icuNameFor(*choice, bytes, &bomLen) : nullptr;
    const DecodeContext ctx{choice->codec, sourceName, mode, bomLen};
    const char *data = bytes.constData() + bomLen;
    const qint64 size = bytes.size() - bomLen;
    if (choice->codec == QLatin1String("utf_7"))
        return decodeUtf7(data, size, ctx);
    if (isStatefulCodec(choice->codec)) {
        QString text;
        StatefulDecodeFailure failure;
        if (decodeStateful(choice->codec, data, size, mode, &text, &failure))
            return text;
        return decodeError(ctx, failure.position,
                           QByteArray(data + failure.position, int(failure.length)),
                           failure.reason);
    }
    const CodecPlan &plan = codecPlan(*choice);
    if (plan.singleByte)
        return decodeSingleByte(plan, data, size, ctx);
    if (!plan.overrides.isEmpty() || choice->fallbackIconvName)
        return decodeByUnits(*choice, plan, data, size, ctx);
    if (icuName)
        return decodeIcu(icuName, data, size, ctx);
    return decodeIconv(choice->iconvName, data, size, ctx);
}

namespace {

Result<QByteArray> encodeWithConverter(const CodecChoice &choice, const QString &text)
{
    // ICU's HZ writes "~}" before ASCII that starts a text and "~~" inside a
    // GB 2312 run, which HZ readers refuse.
    if (choice.codec == QLatin1String("hz")) {
        QByteArray bytes;
        if (encodeHz(text, &bytes))
            return bytes;
        return makeError(QStringLiteral("EncodeError: 'hz' codec can't encode the text"));
    }
    Result<QByteArray> bytes = choice.icuName ? encodeIcu(choice, text) : encodeIconv(choice, text);
    // The converter writes JIS X 0213 plane 1 under its 2000 designation, which
    // iso2022_jp_2004 readers refuse; the 2004 plane is a superset of it. ESC
    // starts nothing but escape sequences in ISO-2022 output.
    if (bytes && choice.codec == QLatin1String("iso2022_jp_2004"))
        bytes->replace(QByteArray("\x1b$(O"), QByteArray("\x1b$(Q"));
    return bytes;
}

bool readsBack(const CodecChoice &choice, const QString &text)
{
    const Result<QByteArray> bytes = encodeWithConverter(choice, text);
    if (!bytes)
        return false;
    const Result<QString> back = decodeText(*bytes, choice.codec, DecodeErrors::Strict);
    return back && *back == text;
}

} // namespace

Result<QByteArray> encodeText(const QString &text, const QString &codec)
{
    const CodecChoice *choice = findCodec(codec);
    if (!choice)
        return unknownCodec(codec);
    Result<QByteArray> bytes = encodeWithConverter(*choice, text);
    if (!isStatefulCodec(choice->codec) || text.isEmpty())
        return bytes;
    // The stateful converters write some characters through sets the codec
    // does not have (ICU's JIS7 through the G2 sets of ISO-2022-JP-2). What the
    // codec's own decoder cannot read back is a character it cannot encode:
    // the shortest prefix that fails ends with it.
    if (bytes) {
        const Result<QString> back = decodeText(*bytes, choice->codec, DecodeErrors::Strict);
        if (back && *back == text)
            return bytes;
    }
    int good = 0;
    int bad = text.size();
    while (bad - good > 1) {
        const int mid = good + (bad - good) / 2;
        (readsBack(*choice, text.left(mid)) ? good : bad) = mid;
    }
    return encodeError(choice->codec, text, bad - 1);
}

QString normalizeLineEnds(QString text)
{
    if (text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return text;
}

namespace {

// "1,000,036 bytes".
QString byteCount(qint64 n)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(n) +
           (n == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

// BYTES in GB to one decimal ("2.3"), "1" for 1.0.
QString gigabytes(qint64 bytes)
{
    QString gb = QString::number(double(bytes) / 1e9, 'f', 1);
    if (gb.endsWith(QLatin1String(".0")))
        gb.chop(2);
    return gb;
}

// "it is 2.3 GB (2,300,000,000 bytes), which is over the limit of 1 GB
// (1,000,000,000 bytes)". The figure in GB is for the reader; it is left out
// where it would read as no figure at all (under 0.1 GB) or, for the file, as
// the limit itself (1,000,000,001 bytes is "1 GB" too).
QString overTheLimit(qint64 size, qint64 limit)
{
    const auto withGigabytes = [](qint64 bytes, const QString &gb, bool show) {
        return show ? QStringLiteral("%1 GB (%2)").arg(gb, byteCount(bytes)) : byteCount(bytes);
    };
    const QString limitGb = gigabytes(limit);
    const QString sizeGb = gigabytes(size);
    return QStringLiteral("it is %1, which is over the limit of %2")
        .arg(withGigabytes(size, sizeGb, sizeGb != limitGb && sizeGb != QLatin1String("0")),
             withGigabytes(limit, limitGb, limitGb != QLatin1String("0")));
}

// What tells one state of a file's contents from another over a read: its
// size and its modification time, as precise as the file system keeps it
// (nanoseconds on Linux), so that a rewrite in place to the same size is
// seen too, unless it falls within one tick of the file system's clock.
struct FileStamp
{
    qint64 size = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;

    bool operator==(const FileStamp &o) const
    {
        return size == o.size && seconds == o.seconds && nanoseconds == o.nanoseconds;
    }
};

// The stamp of the file FILE has open, asked of its descriptor.
Result<FileStamp> stampOf(QFile &file)
{
#ifndef Q_OS_WIN
    struct stat st;
    if (::fstat(file.handle(), &st) != 0)
        return makeError(
            QStringLiteral("Exception: %1: %2").arg(qt_error_string(errno), file.fileName()));
#ifdef Q_OS_DARWIN
    const struct timespec &modified = st.st_mtimespec;
#else
    const struct timespec &modified = st.st_mtim;
#endif
    return FileStamp{qint64(st.st_size), qint64(modified.tv_sec), qint64(modified.tv_nsec)};
#else
    const qint64 ms = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
    return FileStamp{file.size(), ms / 1000, (ms % 1000) * 1000000};
#endif
}

} // namespace

Result<QByteArray> readFileBytes(const QString &path, const WholeFileRead &how)
{
    Result<std::unique_ptr<QFile>> file = openInputFile(path);
    if (!file)
        return file.error();
    QFile &in = **file;
    // Asked of the open descriptor, before anything is read: a larger file
    // would come back empty from readAll, or fail its decoding for memory.
    const Result<FileStamp> before = stampOf(in);
    if (!before)
        return before.error();
    const qint64 size = before->size;
    if (size > how.maxBytes)
        return makeError(QStringLiteral("Exception: The file is too large to be read: %1.")
                             .arg(overTheLimit(size, how.maxBytes)));
    if (how.afterSizeCheck)
        how.afterSizeCheck(path);
    const auto failed = [&] {
        return makeError(QStringLiteral("Exception: %1: %2").arg(in.errorString(), path));
    };
    // Exactly the bytes the check found, then one more: a file that another
    // program shortens or lengthens meanwhile ends early or goes on, and is
    // refused rather than read in part (or as empty); one it rewrites in
    // place shows a new modification time.
    QByteArray bytes(int(size), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 n = in.read(bytes.data() + got, size - got);
        if (n < 0)
            return failed();
        if (n == 0)
            break;
        got += n;
    }
    char more = 0;
    const qint64 beyond = got == size ? in.read(&more, 1) : 0;
    if (beyond < 0)
        return failed();
    const Result<FileStamp> after = stampOf(in);
    if (!after)
        return after.error();
    if (got == size && beyond == 0 && *after == *before)
        return bytes;
    const QString sizes =
        after->size == size
            ? QStringLiteral("it had %1 both when the read began and when it ended, but was "
                             "written over in between")
                  .arg(byteCount(size))
            : QStringLiteral("it had %1 when the read began and %2 when it ended")
                  .arg(byteCount(size), byteCount(after->size));
    return makeError(QStringLiteral("Exception: The file changed while it was being read "
                                    "(another program may be writing it): %1. Try again once it "
                                    "is no longer being written.")
                         .arg(sizes));
}

Result<QString> readTextFile(const QString &path, const QString &codec, DecodeErrors mode,
                             const WholeFileRead &how)
{
    Result<QByteArray> bytes = readFileBytes(path, how);
    if (!bytes)
        return bytes.error();
    Result<QString> text = decodeText(*bytes, codec, mode, QFileInfo(path).fileName());
    if (!text)
        return text;
    return normalizeLineEnds(std::move(text.value()));
}

} // namespace lexmera
