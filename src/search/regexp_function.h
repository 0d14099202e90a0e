// The SQL function REGEXP(pattern, value) and the case_sensitive_like setting
// that every search connection receives. Matching uses ICU's RegexMatcher with
// a time limit, so a catastrophic pattern gives up instead of hanging the
// worker. The function's state (case option, warning sink, the once-per-run
// warning flag) lives with the connection it is registered on.
#pragma once

#include "base/result.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace lexmera {

class SqliteDb;

// The warning every search worker shows once per run for the first pattern
// that cannot be used.
extern const char *const kInvalidRegexWarning; // "Invalid regex pattern. Please check your query."
// Its form for a pattern made from a value typed with Regex off (a wildcard
// value): "Invalid search pattern. Please check your query."
extern const char *const kInvalidSearchPatternWarning;
// Whether TEXT is one of the two warnings above (with its detail).
bool isInvalidPatternWarning(const QString &text);
// The warning shown once per run when a match was given up for taking too
// long on one value (the value then does not match).
extern const char *const kRegexTimeOutWarning;
// The error with which REGEXP ends the statement once the run's regular
// expressions have used up their budget; workers report it as the end of the
// search.
extern const char *const kRegexBudgetExceeded;
bool isRegexBudgetError(const QString &text);

// Seconds of REGEXP matching that one search may spend in all.
inline constexpr int kRegexBudgetSeconds = 60;

struct RegexpOptions
{
    // Compare letters case-sensitively (the main search's "Case" option);
    // otherwise the match ignores case.
    bool caseSensitive = false;
    // ICU match steps allowed per value (ICU's unit, roughly a millisecond
    // each); a match that runs longer is given up (kRegexTimeOutWarning).
    // 0: no limit.
    int timeLimit = 1000;
    // Wall-clock milliseconds that all REGEXP calls of the run may spend
    // together; once spent, every further call fails the statement with
    // kRegexBudgetExceeded. 0: no budget.
    int64_t budgetMs = int64_t(kRegexBudgetSeconds) * 1000;
    // Receives the first invalid pattern of the run (kInvalidRegexWarning, or
    // kInvalidSearchPatternWarning for a pattern made from a wildcard value,
    // a blank line and the error text) and the first value given up for time
    // (kRegexTimeOutWarning, a blank line and the pattern). Called on the
    // thread that steps the statement, each at most once per registration.
    // May be empty.
    std::function<void(const QString &)> warningSink;
};

// Registers REGEXP (two arguments, deterministic, UTF-8) on DB, replacing an
// earlier registration and starting a new run: the next failure is warned
// again. REGEXP gives 1 when the pattern occurs anywhere in the value, 0 when
// it does not, when either argument is NULL or not text, or when the pattern
// is invalid or the match fails. Compiled patterns are cached per statement.
// Fails only when SQLite refuses the registration. The thread that owns DB.
Status registerRegexpFunction(SqliteDb &db, RegexpOptions options);

// PRAGMA case_sensitive_like = true/false: LIKE then compares ASCII letters
// with or without case. The thread that owns DB.
Status setCaseSensitiveLike(SqliteDb &db, bool caseSensitive);

// What every worker that runs compiled query conditions does right after it
// opens its connection: registers REGEXP with OPTIONS and sets
// case_sensitive_like from OPTIONS.caseSensitive, so LIKE and REGEXP follow
// the same "Case" option.
Status setupSearchConnection(SqliteDb &db, RegexpOptions options);

} // namespace lexmera
