// The query compiler; see query_compiler_ast.h. Every condition carries one
// "?" and the value is always bound. With "Case" off a type is tested against
// type_lc, so its value (also a LIKE pattern) is lower-cased with the mapping
// the corpus builder used for type_lc: SQLite's LIKE folds ASCII letters only.
#include "search/query_compiler_ast.h"

#include "corpus/tokens/text_case.h"
#include "search/regex_errors.h"

namespace lexmera {

namespace querycompiler {

namespace {

const QChar kBackslash = QLatin1Char('\\');

// Any of these characters, escaped or not, sends a value down the wildcard branch of
// valueCondition.
bool isWildcardChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('*') ||
           c == QLatin1Char('+') || c == QLatin1Char('[') || c == QLatin1Char(',') ||
           c == QLatin1Char(']');
}

// The characters whose backslash keeps them literal in a wildcard pattern.
bool isEscapableWildcard(QChar c)
{
    return c == QLatin1Char('?') || c == QLatin1Char('*') || c == QLatin1Char('+') ||
           c == QLatin1Char('[') || c == QLatin1Char(',') || c == QLatin1Char(']');
}

// Each of these characters, and any whitespace, gets a backslash in escape_regex.
bool isRegexSpecial(QChar c)
{
    static const QString special = QStringLiteral("()[]{}?*+|^$\\.-#&~");
    return special.contains(c) || c.isSpace();
}

// Judges escaping by the single preceding character only.
bool escapedAt(const QString &value, int i)
{
    return i > 0 && value.at(i - 1) == kBackslash;
}

// Backslash is the escape character, matching the ESCAPE '\' clause of every LIKE this file
// builds.
void appendLikeLiteral(QString &out, QChar c)
{
    if (c == kBackslash || c == QLatin1Char('%') || c == QLatin1Char('_'))
        out += kBackslash;
    out += c;
}

// The wildcard translation of VALUE's characters FROM to TO (exclusive);
// escapes are judged by the character before, within the whole value.
QString translateWildcards(const QString &value, int from, int to)
{
    // Example: "ca?\*" gives "ca.\*": "?" becomes ".", and the escaped "*" becomes a literal.
    QString out;
    for (int i = from; i < to; ++i) {
        const QChar c = value.at(i);
        if (c == kBackslash) {
            // A backslash that ends the range, or precedes anything else, becomes a literal
            // backslash in the regex.
            if (i + 1 < to && isEscapableWildcard(value.at(i + 1))) {
                out += escape_regex(QString(value.at(i + 1)));
                ++i;
            } else {
                out += QLatin1String("\\\\");
            }
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('.');
        } else if (c == QLatin1Char('*')) {
            out += QLatin1String(".*");
        } else if (c == QLatin1Char('+')) {
            out += QLatin1String(".+");
        } else if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char(',')) {
            out += c;
        } else {
            out += escape_regex(QString(c));
        }
    }
    return out;
}

} // namespace

// Escaped wildcards count too, so "a\*" returns true.
bool use_wildcards_in_sql(const QString &value)
{
    for (const QChar c : value) {
        if (isWildcardChar(c))
            return true;
    }
    return false;
}

bool can_translate_wildcards_to_like(const QString &value, bool words)
{
    // LIKE matches the whole value, so only whole-word mode can use it.
    if (!words)
        return false;
    bool seen = false;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == kBackslash) {
            // Skips the escaped character, whatever it is.
            ++i;
        } else if (c == QLatin1Char('#') || c == QLatin1Char('[') || c == QLatin1Char(',') ||
                   c == QLatin1Char(']')) {
            return false;
        } else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('+')) {
            seen = true;
        }
    }
    // Requires at least one unescaped "*", "?" or "+". So "a\*" returns false and goes to REGEXP,
    // while "ab*" returns true.
    return seen;
}

QString wildcard_to_like_pattern(const QString &value)
{
    QString out;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == kBackslash) {
            appendLikeLiteral(out, i + 1 < value.size() ? value.at(++i) : c);
        } else if (c == QLatin1Char('*') || c == QLatin1Char('+')) {
            out += QLatin1Char('%');
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('_');
        } else {
            appendLikeLiteral(out, c);
        }
    }
    return out;
}

int wildcard_min_length(const QString &value)
{
    // SQLite's length() counts code points: a surrogate pair counts once.
    int length = 0;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // "*" adds nothing. "?", "+", any other character, an escaped character and a surrogate
        // pair each add one, so "a*?+" gives 3.
        if (c == QLatin1Char('*'))
            continue;
        if (c == kBackslash && i + 1 < value.size())
            ++i;
        if (value.at(i).isHighSurrogate() && i + 1 < value.size() &&
            value.at(i + 1).isLowSurrogate())
            ++i;
        ++length;
    }
    return length;
}

QString escape_for_like(const QString &text)
{
    QString out;
    for (const QChar c : text)
        appendLikeLiteral(out, c);
    return out;
}

QString escape_regex(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (isRegexSpecial(c))
            out += kBackslash;
        out += c;
    }
    return out;
}

// Uses the first unescaped "[" and the last unescaped "]". Example: "walk[s,ed]" gives
// "walk((s)|(ed))". An empty choice such as in "a[,b]" gives "a(()|(b))", which also matches "a".
QString square_bracket_splitter(const QString &value)
{
    int open = -1, close = -1;
    for (int i = 0; i < value.size(); ++i) {
        if (escapedAt(value, i))
            continue;
        if (value.at(i) == QLatin1Char('[') && open < 0)
            open = i;
        else if (value.at(i) == QLatin1Char(']'))
            close = i;
    }
    // With no pair, or "]" before "[", the whole value is translated and the brackets stay raw.
    if (open < 0 || close <= open)
        return translateWildcards(value, 0, value.size());

    QStringList pieces;
    int start = open + 1;
    for (int i = open + 1; i <= close; ++i) {
        if (i == close || (value.at(i) == QLatin1Char(',') && !escapedAt(value, i))) {
            pieces << QLatin1Char('(') + translateWildcards(value, start, i) + QLatin1Char(')');
            start = i + 1;
        }
    }
    return translateWildcards(value, 0, open) + QLatin1Char('(') + pieces.join(QLatin1Char('|')) +
           QLatin1Char(')') + translateWildcards(value, close + 1, value.size());
}

QString process_part_value(const QString &value, bool words)
{
    const QString pattern = square_bracket_splitter(value);
    // In word mode the pattern is anchored to the whole value.
    return words ? QLatin1Char('^') + pattern + QLatin1Char('$') : pattern;
}

} // namespace querycompiler

using namespace querycompiler;

namespace {

// What is wrong with the bracket choice of the wildcard VALUE, in words for
// the user, or empty text when its brackets form one choice or there are
// none. A value with such a fault gives a pattern that does not compile (a
// lone "]" is a literal there).
QString bracketChoiceProblem(const QString &value)
{
    int opens = 0, closes = 0, firstOpen = -1, lastClose = -1;
    for (int i = 0; i < value.size(); ++i) {
        // Same one-character escape rule as escapedAt.
        if (i > 0 && value.at(i - 1) == QLatin1Char('\\'))
            continue;
        if (value.at(i) == QLatin1Char('[')) {
            ++opens;
            if (firstOpen < 0)
                firstOpen = i;
        } else if (value.at(i) == QLatin1Char(']')) {
            ++closes;
            lastClose = i;
        }
    }
    if (opens > 1 || closes > 1)
        return QStringLiteral("The value \"%1\" holds more than one bracket choice [...]; a "
                              "value can hold one.")
            .arg(value);
    // Also covers a "[" with no "]" at all, since lastClose stays -1. Example: "a]b[" has
    // lastClose 1 < firstOpen 3.
    if (opens == 1 && lastClose < firstOpen)
        return QStringLiteral("The bracket choice [...] in \"%1\" is not closed.").arg(value);
    return QString();
}

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

CompiledTerm QueryCompilerAST::valueCondition(const QString &alias, const QString &column,
                                              const QString &value, bool isType) const
{
    const QString target = alias + QLatin1Char('.') + column;
    const QString regexpCondition = target + QLatin1String(" REGEXP ?");
    // With Case off, get_type_sql reads type_lc, so the bound value must be lower-cased too.
    const bool lowerCaseColumn = isType && !m_options.search_with_case;

    // Regex mode binds the value unchanged.
    if (m_options.search_with_regex)
        return {{regexpCondition}, {value}};
    if (use_wildcards_in_sql(value)) {
        // LIKE folds ASCII letters only; a part of speech or headword has no
        // lower-cased column, so with Case off a value with other letters
        // goes to REGEXP, which folds every letter.
        const bool likeFoldsEnough = m_options.search_with_case || isType || isAscii(value);
        if (likeFoldsEnough &&
            can_translate_wildcards_to_like(value, m_options.search_with_words)) {
            const QString typed = lowerCaseColumn ? unicodeLower(value) : value;
            // Example: type "Ab+" with Case off gives "(l0.type_lc LIKE ? ESCAPE '\' AND
            // length(l0.type_lc) >= 3)" bound to "ab%". The length comes from the same text that
            // is bound.
            return {{QStringLiteral("(%1 LIKE ? ESCAPE '\\' AND length(%1) >= %2)")
                         .arg(target)
                         .arg(wildcard_min_length(typed))},
                    {wildcard_to_like_pattern(typed)}};
        }
        const QString pattern = process_part_value(value, m_options.search_with_words);
        const QString problem = bracketChoiceProblem(value);
        // The condition is still returned. The problem text goes to noteDerivedPattern together
        // with the pattern.
        if (!problem.isEmpty())
            noteDerivedPattern(pattern, problem);
        return {{regexpCondition}, {pattern}};
    }
    if (!m_options.search_with_words)
        return {{regexpCondition}, {escape_regex(value)}};
    if (m_options.search_with_case)
        return {{target + QLatin1String(" = ?")}, {value}};
    if (isType)
        return {{target + QLatin1String(" = ?")}, {unicodeLower(value)}};
    // Pos and headword have no lower-cased column, so with Case off they fall to an anchored
    // REGEXP.
    return {{regexpCondition}, {QLatin1Char('^') + escape_regex(value) + QLatin1Char('$')}};
}

CompiledTerm QueryCompilerAST::get_type_sql(const QString &alias, const QString &value) const
{
    const QString column =
        m_options.search_with_case ? QStringLiteral("type") : QStringLiteral("type_lc");
    return valueCondition(alias, column, value, true);
}

CompiledTerm QueryCompilerAST::get_pos_or_headword_sql(const QString &alias, const QString &column,
                                                       const QString &value) const
{
    return valueCondition(alias, column, value, false);
}

CompiledTerm QueryCompilerAST::get_type_ws_prefix_sql(const QString &corpusAlias,
                                                      const QString &prefix) const
{
    // The prefix is escaped so it matches literally, and "%" lets any rest of type_ws follow.
    return {{corpusAlias + QLatin1String(".type_ws LIKE ? ESCAPE '\\'")},
            {escape_for_like(prefix) + QLatin1Char('%')}};
}

CompiledTerm QueryCompilerAST::compile_term(const QueryTerm &term, int position,
                                            const QString &lexMarker,
                                            const QString &corpusMarker) const
{
    // The alias is the marker followed by the term's position, e.g. marker "x" at position 2 gives
    // "x2".
    const QString lexAlias = lexMarker + QString::number(position);
    CompiledTerm out;
    // Conditions and bind values are appended in step, one "?" per condition, so their orders
    // always agree.
    auto add = [&out](const CompiledTerm &part) {
        out.conditions << part.conditions;
        out.bind_values << part.bind_values;
    };
    if (const auto *headword = std::get_if<HeadwordNode>(&term)) {
        add(get_pos_or_headword_sql(lexAlias, QStringLiteral("headword"), headword->headword));
    } else if (const auto *token = std::get_if<TokenNode>(&term)) {
        // A token always gets its type condition, then the optional whitespace prefix, pos and
        // headword, in that order.
        add(get_type_sql(lexAlias, token->type_value));
        if (token->type_ws_prefix)
            add(get_type_ws_prefix_sql(corpusMarker + QString::number(position),
                                       *token->type_ws_prefix));
        if (token->pos_value)
            add(get_pos_or_headword_sql(lexAlias, QStringLiteral("pos"), *token->pos_value));
        if (token->headword_value)
            add(get_pos_or_headword_sql(lexAlias, QStringLiteral("headword"),
                                        *token->headword_value));
    }
    return out;
}

CompiledAlternative QueryCompilerAST::compile_alternative(const QueryAlternativeNode &alternative,
                                                          const QString &lexMarker,
                                                          const QString &corpusMarker) const
{
    CompiledAlternative out;
    out.raw = alternative.raw;
    // query_length is the number of terms; each term's index is the position used for its aliases.
    out.query_length = alternative.terms.size();
    for (int i = 0; i < alternative.terms.size(); ++i) {
        const CompiledTerm term = compile_term(alternative.terms.at(i), i, lexMarker, corpusMarker);
        out.sql_where_terms << term.conditions;
        out.sql_bind_values << term.bind_values;
    }
    return out;
}

QVector<CompiledAlternative> QueryCompilerAST::compile(const QueryAST &ast,
                                                       const QString &lexMarker,
                                                       const QString &corpusMarker) const
{
    QVector<CompiledAlternative> out;
    for (const QueryAlternativeNode &alternative : ast.alternatives)
        out << compile_alternative(alternative, lexMarker, corpusMarker);
    return out;
}

} // namespace lexmera
