// ICU's regular-expression errors in words, and the per-thread notes of
// derived patterns; see regex_errors.h.
#include "search/regex_errors.h"

#include <QHash>
#include <QVector>

#include <vector>

namespace lexmera {

namespace {

// Enough for the values of any one query; a thread that derives more starts
// its notes afresh.
constexpr int kMaxNotes = 256;

QHash<QString, QString> &notes()
{
    thread_local QHash<QString, QString> derived;
    return derived;
}

// The bracket of a pattern that is not closed, as its position in
// characters from 0 and the bracket itself.
struct OpenBracket
{
    int position = -1;
    char32_t bracket = 0;
};

// Reads CHARS as ICU does as far as brackets go: a backslash takes the next
// character, \Q...\E is literal, "(?#...)" is a comment, a set [...] may hold
// sets, and brackets inside a set are no groups. Gives the "(" left open (the
// leftmost of several) or the ")" that closes no group for
// U_REGEX_MISMATCHED_PAREN, the "[" of a set left open for
// U_REGEX_MISSING_CLOSE_BRACKET; nothing when the scan finds no such bracket.
OpenBracket openBracket(UErrorCode status, const QVector<uint> &chars)
{
    std::vector<int> groups; // positions of the open "("
    int setStart = -1;       // the outermost open "[", while in a set
    int setDepth = 0;
    const int n = chars.size();
    for (int i = 0; i < n; ++i) {
        const uint c = chars.at(i);
        if (c == '\\') {
            if (i + 1 < n && chars.at(i + 1) == 'Q') {
                i += 2;
                while (i < n && !(chars.at(i) == '\\' && i + 1 < n && chars.at(i + 1) == 'E'))
                    ++i;
            }
            ++i; // the escaped character, or the "E" of "\E"
            continue;
        }
        if (setDepth > 0) {
            if (c == '[') {
                ++setDepth;
            } else if (c == ']') {
                --setDepth;
            }
            continue;
        }
        if (c == '[') {
            setStart = i;
            setDepth = 1;
        } else if (c == '(' && i + 2 < n && chars.at(i + 1) == '?' && chars.at(i + 2) == '#') {
            const int comment = i;
            while (i < n && chars.at(i) != ')')
                ++i;
            if (i == n && status == U_REGEX_MISMATCHED_PAREN)
                return {comment, U'('};
        } else if (c == '(') {
            groups.push_back(i);
        } else if (c == ')') {
            if (groups.empty()) {
                if (status == U_REGEX_MISMATCHED_PAREN)
                    return {i, U')'};
            } else {
                groups.pop_back();
            }
        }
    }
    if (status == U_REGEX_MISSING_CLOSE_BRACKET && setDepth > 0)
        return {setStart, U'['};
    if (status == U_REGEX_MISMATCHED_PAREN && !groups.empty())
        return {groups.front(), U'('};
    return {};
}

} // namespace

QString regexErrorWords(UErrorCode status)
{
    switch (status) {
    case U_REGEX_INTERNAL_ERROR:
    case U_REGEX_INVALID_STATE:
        return QStringLiteral("an internal error of the regular-expression engine");
    case U_REGEX_RULE_SYNTAX:
        return QStringLiteral("a syntax error (such as a repeat with nothing to repeat)");
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
        return QStringLiteral("an unknown backslash escape");
    case U_REGEX_PROPERTY_SYNTAX:
        return QStringLiteral("an unknown or malformed property such as \\p{L}");
    case U_REGEX_UNIMPLEMENTED:
        return QStringLiteral("a feature that the regular-expression engine does not offer");
    case U_REGEX_MISMATCHED_PAREN:
        return QStringLiteral("unbalanced parenthesis");
    case U_REGEX_NUMBER_TOO_BIG:
        return QStringLiteral("a number that is too large");
    case U_REGEX_BAD_INTERVAL:
        return QStringLiteral("a malformed repeat count {min,max}");
    case U_REGEX_MAX_LT_MIN:
        return QStringLiteral("a repeat count {min,max} whose max is below its min");
    case U_REGEX_INVALID_BACK_REF:
        return QStringLiteral("a back-reference to a group that does not exist");
    case U_REGEX_INVALID_FLAG:
        return QStringLiteral("an unknown match option");
    case U_REGEX_LOOK_BEHIND_LIMIT:
        return QStringLiteral("a look-behind that can match text of any length");
    case U_REGEX_SET_CONTAINS_STRING:
        return QStringLiteral("a set [...] that holds a string");
    case U_REGEX_MISSING_CLOSE_BRACKET:
        return QStringLiteral("an unclosed bracket [...]");
    case U_REGEX_INVALID_RANGE:
        return QStringLiteral("a range [x-y] whose x comes after its y");
    case U_REGEX_STACK_OVERFLOW:
        return QStringLiteral("a match that needs too much memory to backtrack");
    case U_REGEX_TIME_OUT:
        return QStringLiteral("a match that ran out of time");
    case U_REGEX_STOPPED_BY_CALLER:
        return QStringLiteral("a match that was stopped");
    case U_REGEX_PATTERN_TOO_BIG:
        return QStringLiteral("a pattern that is too large or too complex");
    case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
        return QStringLiteral("an invalid group name");
    default:
        return QString::fromLatin1(u_errorName(status));
    }
}

QString regexCompileErrorText(UErrorCode status, const QString &pattern, int offset)
{
    // ICU notices a bracket left open only at the end of the pattern: the
    // bracket itself is what the user has to find.
    if (status == U_REGEX_MISMATCHED_PAREN || status == U_REGEX_MISSING_CLOSE_BRACKET) {
        const OpenBracket open = openBracket(status, pattern.toUcs4());
        if (open.position >= 0) {
            const QString words = open.bracket == U'[' ? QStringLiteral("An unclosed bracket [...]")
                                  : open.bracket == U'('
                                      ? QStringLiteral("An unclosed parenthesis \"(\"")
                                      : QStringLiteral("A parenthesis \")\" that closes no "
                                                       "group");
            return QStringLiteral("%1 at position %2 of the pattern \"%3\".")
                .arg(words)
                .arg(open.position)
                .arg(pattern);
        }
    }
    QString words = regexErrorWords(status);
    words[0] = words.at(0).toUpper();
    if (offset < 0)
        return QStringLiteral("%1 in the pattern \"%2\".").arg(words, pattern);
    // ICU's offset counts characters (a character beyond U+FFFF once): the
    // characters read when the fault showed.
    return QStringLiteral("%1 at position %2 of the pattern \"%3\".")
        .arg(words)
        .arg(offset)
        .arg(pattern);
}

void noteDerivedPattern(const QString &pattern, const QString &explanation)
{
    QHash<QString, QString> &derived = notes();
    if (derived.size() >= kMaxNotes && !derived.contains(pattern))
        derived.clear();
    derived.insert(pattern, explanation);
}

QString derivedPatternExplanation(const QString &pattern)
{
    return notes().value(pattern);
}

} // namespace lexmera
