// Transcript decoding through ICU converters with stop callbacks, so that any
// invalid or unmappable sequence is an error instead of a substitution.
#include "corpus/transcript_codec.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace lexmera {

namespace {

// The deleter that lets unique_ptr call ucnv_close, so the converter is closed on every return
// path, error returns included.
struct ConverterCloser
{
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Normalises before comparing, so "UTF-8-SIG" and " utf8-sig " become "utf_8_sig" and "utf8_sig"
// and both match.
bool isUtf8Sig(const QString &name)
{
    const QString n = name.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    return n == QLatin1String("utf_8_sig") || n == QLatin1String("utf8_sig");
}

// Sig names open as plain UTF-8, because the byte-order mark is stripped by hand in
// decodeTranscriptText. The error message quotes the caller's original name.
Result<ConverterPtr> openConverter(const QString &encoding)
{
    QString name = encoding.trimmed();
    if (isUtf8Sig(name))
        name = QStringLiteral("UTF-8");
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name.toLatin1().constData(), &status));
    if (U_FAILURE(status) || !conv) {
        // Corpus encoding names use "_" where ICU's aliases use "-".
        status = U_ZERO_ERROR;
        // The retry uses the name with every "_" turned into "-", e.g. "latin_1" becomes
        // "latin-1".
        const QString alt = QString(name).replace(QLatin1Char('_'), QLatin1Char('-'));
        conv.reset(ucnv_open(alt.toLatin1().constData(), &status));
    }
    if (U_FAILURE(status) || !conv)
        return makeError(QStringLiteral("Unknown encoding: %1").arg(encoding));
    return conv;
}

} // namespace

Result<QString> decodeTranscriptText(const QByteArray &bytes, const QString &encoding)
{
    Result<ConverterPtr> conv = openConverter(encoding);
    if (!conv)
        return conv.error();
    UErrorCode status = U_ZERO_ERROR;
    // With the stop callback, the first invalid or unmappable byte makes ucnv_toUChars report a
    // failure status instead of writing a substitute character.
    ucnv_setToUCallBack(conv->get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QByteArray input = bytes;
    // Only one leading mark is removed, and only for the sig names. For any other name the three
    // bytes go to the converter unchanged.
    if (isUtf8Sig(encoding) && input.startsWith("\xEF\xBB\xBF"))
        input.remove(0, 3);
    // One UTF-16 unit per input byte, plus one unit of room for the terminator: 10 bytes give an
    // 11-unit buffer.
    QString out(input.size() + 1, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv->get(), reinterpret_cast<UChar *>(out.data()),
                                    out.size() + 1, input.constData(), input.size(), &status);
    // When the buffer is too small, n holds the needed length, so the buffer is grown to n + 1 and
    // the whole input is converted again.
    if (status == U_BUFFER_OVERFLOW_ERROR) { // multi-unit output from single bytes is rare
        out.resize(n + 1);
        status = U_ZERO_ERROR;
        ucnv_toUChars(conv->get(), reinterpret_cast<UChar *>(out.data()), out.size(),
                      input.constData(), input.size(), &status);
    }
    if (U_FAILURE(status))
        return makeError(
            QStringLiteral("The text cannot be decoded with the encoding %1.").arg(encoding),
            QString::fromLatin1(u_errorName(status)));
    // Cuts the string to the n units that were written, dropping the terminator and any unused
    // room.
    out.resize(n);
    return out;
}

Result<QByteArray> encodeTranscriptText(const QString &text, const QString &encoding)
{
    Result<ConverterPtr> conv = openConverter(encoding);
    if (!conv)
        return conv.error();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv->get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    const auto *src = reinterpret_cast<const UChar *>(text.constData());
    status = U_ZERO_ERROR;
    // A preflight call with no buffer only measures the output. An overflow status is the expected
    // result here, and need holds the byte count.
    const int32_t need = ucnv_fromUChars(conv->get(), nullptr, 0, src, text.size(), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return makeError(
            QStringLiteral("The text cannot be encoded with the encoding %1.").arg(encoding),
            QString::fromLatin1(u_errorName(status)));
    // The buffer has exactly need bytes and no room for a terminator. ICU then reports a
    // not-terminated warning, which the check below accepts. Empty text gives an empty array.
    QByteArray out(need, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    ucnv_fromUChars(conv->get(), out.data(), need, src, text.size(), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        return makeError(
            QStringLiteral("The text cannot be encoded with the encoding %1.").arg(encoding),
            QString::fromLatin1(u_errorName(status)));
    return out;
}

} // namespace lexmera
