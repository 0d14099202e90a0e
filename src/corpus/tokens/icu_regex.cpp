// ICU regex wrapper. The text is aliased, not copied: a read-only
// UnicodeString over the QString's UTF-16 buffer lives for one match loop.
#include "corpus/tokens/icu_regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace lexmera {

namespace {

// u_errorName gives the code's symbolic name, such as "U_REGEX_TIME_OUT"; these names are plain
// ASCII, so fromLatin1 reads them as they are.
QString icuErrorText(UErrorCode status)
{
    return QString::fromLatin1(u_errorName(status));
}

icu::UnicodeString aliasOf(const QString &text)
{
    // The false first argument makes a read-only alias over TEXT's UTF-16 buffer, so TEXT must
    // outlive this string and any matcher built on it; forEachMatch keeps all three within one
    // call.
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), text.size());
}

} // namespace

IcuRegex::IcuRegex() = default;
IcuRegex::~IcuRegex() = default;
IcuRegex::IcuRegex(IcuRegex &&) noexcept = default;
IcuRegex &IcuRegex::operator=(IcuRegex &&) noexcept = default;

Result<IcuRegex> IcuRegex::compile(const QString &pattern, int flags, int timeLimitSteps)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    uint32_t icuFlags = 0;
    if (flags & DotMatchesNewline)
        icuFlags |= UREGEX_DOTALL;
    // This pointer-and-length constructor copies the units, so the compiled pattern does not
    // depend on PATTERN's buffer after compile returns.
    const icu::UnicodeString source(reinterpret_cast<const UChar *>(pattern.utf16()),
                                    pattern.size());
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(source, icuFlags, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        QString text = icuErrorText(status);
        if (parseError.offset >= 0)
            text += QStringLiteral(" at offset %1").arg(parseError.offset);
        return makeError(text);
    }
    IcuRegex regex;
    regex.m_pattern = std::move(compiled);
    regex.m_source = pattern;
    // Each matcher made in forEachMatch gets this step limit.
    regex.m_timeLimit = timeLimitSteps;
    return regex;
}

Status IcuRegex::forEachMatch(const QString &text, const std::function<bool(int, int)> &fn) const
{
    if (!m_pattern)
        return makeError(QStringLiteral("No compiled pattern"));
    const icu::UnicodeString input = aliasOf(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(m_pattern->matcher(input, status));
    if (U_FAILURE(status))
        return makeError(icuErrorText(status));
    matcher->setTimeLimit(m_timeLimit, status);
    // find(from) resets the matcher, and with it ICU's time counter, which
    // otherwise adds up over all the matches of one text: the limit then holds
    // per match run, not per document.
    int from = 0;
    // Allowing from == size lets an empty match at the very end be tried; stepping past an empty
    // match there makes from size+1, which ends the loop before find is asked to search past the
    // end.
    while (from <= text.size() && matcher->find(from, status)) {
        const int start = matcher->start(status);
        const int end = matcher->end(status);
        if (U_FAILURE(status))
            break;
        // After a non-empty match the next search starts at its end, so matches never overlap.
        if (end > start) {
            if (!fn(start, end))
                return Status::success();
            from = end;
        } else {
            from = end + 1; // step over the empty match, a whole code point at a time
            // Example: an empty match at 3, where units 3 and 4 form a surrogate pair, would make
            // from 4 and split the pair; it becomes 5 instead.
            if (from < text.size() && text.at(from - 1).isHighSurrogate() &&
                text.at(from).isLowSurrogate())
                ++from;
        }
    }
    // A failed find, such as a time-out, leaves the loop with status set and is reported here, as
    // is a failure of start or end.
    if (U_FAILURE(status))
        return makeError(icuErrorText(status));
    return Status::success();
}

Result<QString> IcuRegex::replaceFirst(const QString &text, const QString &replacement) const
{
    int from = -1, to = -1;
    const Status st = forEachMatch(text, [&](int s, int e) {
        from = s;
        to = e;
        // Returning false stops after the first match; forEachMatch then reports success.
        return false;
    });
    if (!st)
        return st.error();
    // from is still -1 only when nothing matched; TEXT comes back unchanged.
    if (from < 0)
        return text;
    QString out = text;
    out.replace(from, to - from, replacement);
    return out;
}

Result<QString> IcuRegex::replaceAll(const QString &text, const QString &replacement) const
{
    QString out;
    int last = 0;
    const Status st = forEachMatch(text, [&](int s, int e) {
        if (out.isEmpty())
            out.reserve(text.size());
        // Copies the unmatched stretch between the previous match's end and this match's start.
        out.append(text.constData() + last, s - last);
        out.append(replacement);
        last = e;
        return true;
    });
    if (!st)
        return st.error();
    // Every match handed on is non-empty, so its end is above 0; last is 0 only when nothing
    // matched.
    if (last == 0)
        return text;
    // The text after the last match.
    out.append(text.constData() + last, text.size() - last);
    return out;
}

} // namespace lexmera
