// Code-point counting for offsets into UTF-16 text. Corpus offsets (token
// spans, transcript segments) are counted in Unicode code points, while QString
// and icu::UnicodeString index UTF-16 units; these helpers convert.
// Pure functions, callable from any thread.
#pragma once

#include <QString>

namespace lexmera {

// Number of code points in the UTF-16 units [BEGIN, END): a well-formed
// surrogate pair counts as one, a lone surrogate as one.
inline qint64 codePointLength(const QChar *begin, const QChar *end)
{
    qint64 n = 0;
    for (const QChar *p = begin; p < end; ++p) {
        if (p->isHighSurrogate() && p + 1 < end && (p + 1)->isLowSurrogate())
            ++p;
        ++n;
    }
    return n;
}

inline qint64 codePointLength(const QString &text)
{
    return codePointLength(text.constData(), text.constData() + text.size());
}

} // namespace lexmera
