// REGEXP for search connections, on ICU's RegexMatcher; see regexp_function.h.
// A statement compiles each pattern once: the compiled pattern (or the error it
// gave) is kept as SQLite auxiliary data of the pattern argument.
#include "search/regexp_function.h"

#include "corpus/store/sqlite_db.h"
#include "search/regex_errors.h"

#include <sqlite3.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace lexmera {

const char *const kInvalidRegexWarning = "Invalid regex pattern. Please check your query.";
const char *const kInvalidSearchPatternWarning = "Invalid search pattern. Please check your query.";
const char *const kRegexTimeOutWarning =
    "A regular expression took too long on a value and was given up there; that value counts "
    "as no match. Please simplify the pattern.";
const char *const kRegexBudgetExceeded =
    "The search was stopped: its regular expressions ran longer than the time limit of a "
    "search. Please simplify the pattern.";

bool isRegexBudgetError(const QString &text)
{
    return text.contains(QLatin1String(kRegexBudgetExceeded));
}

bool isInvalidPatternWarning(const QString &text)
{
    return text.startsWith(QLatin1String(kInvalidRegexWarning)) ||
           text.startsWith(QLatin1String(kInvalidSearchPatternWarning));
}

namespace {

// Owned by SQLite once registered; deleted when the function is replaced or
// the connection closes.
struct RegexpState
{
    RegexpOptions options;
    bool warned = false;
    bool warnedTimeOut = false;
    int64_t spentNs = 0; // wall-clock time of all matches so far
    bool budgetSpent = false;
};

// One compiled pattern of one statement.
struct CachedPattern
{
    icu::UnicodeString patternText;
    std::unique_ptr<icu::RegexPattern> pattern;
    std::unique_ptr<icu::RegexMatcher> matcher;
    QString error;        // set when the pattern cannot be used
    bool derived = false; // the pattern was made from a wildcard value
};

void deleteCachedPattern(void *p)
{
    delete static_cast<CachedPattern *>(p);
}

void deleteState(void *p)
{
    delete static_cast<RegexpState *>(p);
}

icu::UnicodeString textOf(sqlite3_value *value)
{
    const auto *chars = static_cast<const UChar *>(sqlite3_value_text16(value));
    const int32_t length = sqlite3_value_bytes16(value) / int32_t(sizeof(UChar));
    // A read-only alias: the buffer belongs to SQLite and outlives this call.
    return icu::UnicodeString(false, chars, length);
}

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

std::unique_ptr<CachedPattern> compilePattern(const icu::UnicodeString &patternText,
                                              const RegexpOptions &options)
{
    auto cached = std::make_unique<CachedPattern>();
    cached->patternText = patternText; // a copy: assignment never keeps an alias
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const uint32_t flags = options.caseSensitive ? 0 : UREGEX_CASE_INSENSITIVE;
    cached->pattern.reset(
        icu::RegexPattern::compile(cached->patternText, flags, parseError, status));
    if (U_FAILURE(status)) {
        cached->pattern.reset();
        // A pattern the compiler made from wildcards is explained by the
        // value the user typed, not by the pattern they never saw.
        const QString text = toQString(cached->patternText);
        cached->error = derivedPatternExplanation(text);
        cached->derived = !cached->error.isEmpty();
        if (!cached->derived)
            cached->error =
                regexCompileErrorText(status, text, parseError.line > 1 ? -1 : parseError.offset);
        return cached;
    }
    cached->matcher.reset(cached->pattern->matcher(status));
    if (U_SUCCESS(status) && options.timeLimit > 0)
        cached->matcher->setTimeLimit(options.timeLimit, status);
    if (U_FAILURE(status)) {
        cached->matcher.reset();
        cached->error = regexCompileErrorText(status, toQString(cached->patternText), -1);
    }
    return cached;
}

// Sends HEADLINE, a blank line and DETAIL once per run and FLAG.
void warnOnce(RegexpState &state, bool &flag, const char *headline, const QString &detail)
{
    if (flag)
        return;
    flag = true;
    if (!state.options.warningSink)
        return;
    try {
        state.options.warningSink(QString::fromLatin1(headline) + QLatin1String("\n\n") + detail);
    } catch (...) {
        // A failing sink must not unwind through SQLite.
    }
}

// A pattern the user typed as a regular expression is called one; a pattern
// made from a value typed with Regex off is the user's search pattern.
void reportFailure(RegexpState &state, const QString &error, bool derived = false)
{
    warnOnce(state, state.warned, derived ? kInvalidSearchPatternWarning : kInvalidRegexWarning,
             error);
}

void reportTimeOut(RegexpState &state, const CachedPattern &cached)
{
    warnOnce(state, state.warnedTimeOut, kRegexTimeOutWarning, toQString(cached.patternText));
}

// Whether the value matches; nullopt once the run's budget is spent.
std::optional<bool> matches(RegexpState &state, CachedPattern &cached, sqlite3_value *valueArg)
{
    if (!cached.matcher) {
        reportFailure(state, cached.error, cached.derived);
        return false;
    }
    const int64_t budgetNs = state.options.budgetMs * 1000000;
    UErrorCode status = U_ZERO_ERROR;
    // Within the budget's last second the per-value limit shrinks to what is
    // left, so the budget ends the search close to its bound.
    if (budgetNs > 0) {
        const int64_t leftMs = std::max<int64_t>(1, (budgetNs - state.spentNs) / 1000000);
        const int64_t limit = state.options.timeLimit > 0
                                  ? std::min<int64_t>(state.options.timeLimit, leftMs)
                                  : leftMs;
        cached.matcher->setTimeLimit(int32_t(limit), status);
    }
    const auto started = std::chrono::steady_clock::now();
    const icu::UnicodeString value = textOf(valueArg);
    cached.matcher->reset(value);
    const bool found = cached.matcher->find(status);
    // The matcher must not keep pointing into SQLite's buffer.
    cached.matcher->reset(icu::UnicodeString());
    state.spentNs += std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now() - started)
                         .count();
    if (budgetNs > 0 && state.spentNs >= budgetNs) {
        state.budgetSpent = true;
        return std::nullopt;
    }
    if (status == U_REGEX_TIME_OUT) {
        reportTimeOut(state, cached);
        return false;
    }
    if (U_FAILURE(status)) {
        reportFailure(state, regexCompileErrorText(status, toQString(cached.patternText), -1));
        return false;
    }
    return found;
}

void regexpFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto &state = *static_cast<RegexpState *>(sqlite3_user_data(ctx));
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        reportFailure(state, QStringLiteral("The pattern and the value must be texts."));
        sqlite3_result_int(ctx, 0);
        return;
    }

    if (state.budgetSpent) {
        sqlite3_result_error(ctx, kRegexBudgetExceeded, -1);
        return;
    }
    const icu::UnicodeString patternText = textOf(argv[0]);
    std::unique_ptr<CachedPattern> fresh;
    auto *cached = static_cast<CachedPattern *>(sqlite3_get_auxdata(ctx, 0));
    if (!cached || cached->patternText != patternText) {
        fresh = compilePattern(patternText, state.options);
        cached = fresh.get();
    }
    const std::optional<bool> found = matches(state, *cached, argv[1]);
    if (found)
        sqlite3_result_int(ctx, *found ? 1 : 0);
    else
        sqlite3_result_error(ctx, kRegexBudgetExceeded, -1);
    // SQLite may free the cache inside this call, so it is handed over last.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(), deleteCachedPattern);
}

} // namespace

Status registerRegexpFunction(SqliteDb &db, RegexpOptions options)
{
    auto *state = new RegexpState{std::move(options)};
    // On failure SQLite calls deleteState itself.
    const int rc =
        sqlite3_create_function_v2(db.handle(), "REGEXP", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   state, regexpFunction, nullptr, nullptr, deleteState);
    if (rc != SQLITE_OK)
        return makeError(QStringLiteral("The REGEXP function could not be registered."),
                         db.errorMessage());
    return Status::success();
}

Status setCaseSensitiveLike(SqliteDb &db, bool caseSensitive)
{
    return db.exec(caseSensitive ? QStringLiteral("PRAGMA case_sensitive_like = true")
                                 : QStringLiteral("PRAGMA case_sensitive_like = false"));
}

Status setupSearchConnection(SqliteDb &db, RegexpOptions options)
{
    const bool caseSensitive = options.caseSensitive;
    Status status = registerRegexpFunction(db, std::move(options));
    if (!status)
        return status;
    return setCaseSensitiveLike(db, caseSensitive);
}

} // namespace lexmera
