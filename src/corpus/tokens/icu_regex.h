// Compiled ICU regular expressions for the token definition and the text
// filters: Unicode property classes, \uXXXX escapes, lazy quantifiers and a
// dot-matches-newline switch, with a time limit on every match run so that a
// catastrophic pattern fails instead of hanging a build. Works on UTF-16
// (QString data is handed to ICU without copying).
//
// A compiled pattern is immutable and may be shared between threads; each
// call makes its own matcher, so one IcuRegex may be used from several threads.
#pragma once

#include "base/result.h"

#include <QString>

#include <unicode/uversion.h>

#include <functional>
#include <memory>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace lexmera {

// ICU counts its time limit in steps of its match engine (about 0.15 ms each on
// current machines): 30000 lets a single match run scan a very large document
// yet stops a runaway backtracking pattern within seconds.
constexpr int kRegexTimeLimitSteps = 30000;

class IcuRegex
{
public:
    enum Flag { NoFlags = 0, DotMatchesNewline = 1 };

    IcuRegex();
    ~IcuRegex();
    IcuRegex(IcuRegex &&) noexcept;
    IcuRegex &operator=(IcuRegex &&) noexcept;
    IcuRegex(const IcuRegex &) = delete;
    IcuRegex &operator=(const IcuRegex &) = delete;

    // Compiles PATTERN. On failure the message is ICU's error text with the
    // offending offset, e.g. "U_REGEX_MISSING_CLOSE_BRACKET at offset 3".
    static Result<IcuRegex> compile(const QString &pattern, int flags = NoFlags,
                                    int timeLimitSteps = kRegexTimeLimitSteps);

    bool isValid() const { return m_pattern != nullptr; }
    const QString &pattern() const { return m_source; }

    // Calls FN(start, end) with the UTF-16 bounds of every leftmost,
    // non-overlapping match in TEXT, left to right; empty matches are passed
    // over. FN returns false to stop early. Fails with the engine's error
    // text (e.g. "U_REGEX_TIME_OUT") when a match run exceeds the limit.
    Status forEachMatch(const QString &text, const std::function<bool(int, int)> &fn) const;

    // TEXT with the first match (or every match) replaced by the literal
    // REPLACEMENT. Fails like forEachMatch; TEXT itself is never changed.
    Result<QString> replaceFirst(const QString &text, const QString &replacement) const;
    Result<QString> replaceAll(const QString &text, const QString &replacement) const;

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
    QString m_source;
    int m_timeLimit = kRegexTimeLimitSteps;
};

} // namespace lexmera
