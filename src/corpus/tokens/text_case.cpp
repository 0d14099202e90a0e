// Lower-casing through ICU's root-locale full case mapping.
#include "corpus/tokens/text_case.h"

#include <unicode/ustring.h>

namespace lexmera {

QString unicodeLower(const QString &text)
{
    const QChar *p = text.constData();
    const int n = text.size();
    bool ascii = true, hasUpper = false;
    // One scan finds both whether the text is ASCII and whether it has an upper-case letter,
    // stopping at the first unit of 0x80 or above.
    for (int i = 0; i < n; ++i) {
        const ushort c = p[i].unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            hasUpper = true;
    }
    if (ascii) {
        if (!hasUpper)
            return text;
        QString out = text;
        QChar *q = out.data();
        for (int i = 0; i < n; ++i) {
            const ushort c = q[i].unicode();
            if (c >= 'A' && c <= 'Z')
                q[i] = QChar(ushort(c + 32));
        }
        return out;
    }
    // Full mappings can grow the text (U+0130 becomes two code units).
    QString out(n + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    // The empty locale selects root, with no language tailoring. On overflow len is the length
    // needed, so the buffer is resized and the call repeated.
    int32_t len = u_strToLower(reinterpret_cast<UChar *>(out.data()), out.size(),
                               reinterpret_cast<const UChar *>(p), n, "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(len);
        status = U_ZERO_ERROR;
        len = u_strToLower(reinterpret_cast<UChar *>(out.data()), out.size(),
                           reinterpret_cast<const UChar *>(p), n, "", &status);
    }
    if (U_FAILURE(status))
        return text.toLower();
    // Trims the slack left by the n + 8 buffer.
    out.resize(len);
    return out;
}

} // namespace lexmera
