// The query language parser; see query_parser_ast.h. Splitting never fails;
// only a malformed component (too many "_" parts, an empty type, a broken
// "_[...]" marker) or a query without any term makes a parse fail.
#include "search/query_parser_ast.h"

#include "search/bar_split.h"

namespace lexmera {

namespace queryparser {
const char *const kNoSearchTerm = "No search term has been entered.";
const char *const kTooManySeparators = "Too many unescaped '_' separators in query component: ";
const char *const kDetachedNonToken =
    "Non-token search must be attached to a preceding token (e.g., 'the_[ 10]').";
const char *const kMalformedMarker = "Malformed type_ws marker in query component: ";
const char *const kMalformedMarkerEscape = "Malformed type_ws marker escape in query component.";
const char *const kTooManyAlternatives =
    "The search term expands into more than 1024 alternatives: each \" * \" between words "
    "doubles them, and each \"|\" adds its own. Please use fewer of them.";
const char *const kLoneSurrogate =
    "The search term contains a lone surrogate (U+%1 at character %2), half of a character "
    "pair without its other half. Please retype the search term.";
} // namespace queryparser

namespace {

const QChar kBackslash = QLatin1Char('\\');

// Removes a final "*" together with the white space before it ("the *").
QString dropFinalStar(const QString &piece)
{
    // Returns PIECE unchanged unless it is at least two characters long, ends in "*" and has white
    // space just before that "*", so a star glued to a token ("the*") stays a wildcard. For "the
    // *" end starts at 4, the loop steps back over the space at index 3, and left(3) gives "the".
    if (piece.size() < 2 || !piece.endsWith(QLatin1Char('*')) ||
        !piece.at(piece.size() - 2).isSpace())
        return piece;
    int end = piece.size() - 1;
    while (end > 0 && piece.at(end - 1).isSpace())
        --end;
    return piece.left(end);
}

// A separator star has white space directly on both sides and is neither the first nor the last
// character, so "a * b" has one at index 2 while "a *b" and "* b" have none.
bool isStarSeparator(const QString &text, int i)
{
    return i >= 1 && i + 1 < text.size() && text.at(i) == QLatin1Char('*') &&
           text.at(i - 1).isSpace() && text.at(i + 1).isSpace();
}

void expandStars(const QString &text, QStringList &out)
{
    // OUT is shared by all OR pieces in get_expanded_query_strings, so this cap counts every
    // alternative collected so far, not only those of TEXT.
    if (out.size() > kMaxQueryAlternatives)
        return;
    // Only the first separator is cut here; the recursive calls find the rest in the shorter
    // joined texts, so "a * b * c" gives "a b c", "a b + c", "a + b c", "a + b + c" in that order.
    for (int i = 1; i + 1 < text.size(); ++i) {
        if (!isStarSeparator(text, i))
            continue;
        // The white space on both sides of the star is dropped, so the joined text has exactly one
        // space or " + " between the neighbours.
        int leftEnd = i - 1;
        while (leftEnd > 0 && text.at(leftEnd - 1).isSpace())
            --leftEnd;
        int rightStart = i + 1;
        while (rightStart < text.size() && text.at(rightStart).isSpace())
            ++rightStart;
        const QString left = text.left(leftEnd);
        const QString right = text.mid(rightStart);
        expandStars(left + QLatin1Char(' ') + right, out);
        expandStars(left + QLatin1String(" + ") + right, out);
        return;
    }
    // No separator is left, so TEXT is a finished alternative.
    out << text;
}

// Cuts at every "_" not preceded by a backslash; the backslash stays.
QStringList splitUnderscores(const QString &component)
{
    QStringList parts;
    int start = 0;
    for (int i = 0; i < component.size(); ++i) {
        // Only the character just before "_" is checked, and the backslash is kept in the part, so
        // "a\_b_NN" gives "a\_b" and "NN". A leading "_" yields an empty first part.
        if (component.at(i) == QLatin1Char('_') && (i == 0 || component.at(i - 1) != kBackslash)) {
            parts << component.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << component.mid(start);
    return parts;
}

Error componentError(const char *text, const QString &component)
{
    return makeError(QString::fromUtf8(text) + quotedLiteral(component));
}

} // namespace

QString quotedLiteral(const QString &text)
{
    // "it's" is quoted as "it's" in double quotes and needs no escape, while a text holding both
    // quote kinds falls back to single quotes with each single quote escaped.
    const QChar quote = text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'))
                            ? QLatin1Char('"')
                            : QLatin1Char('\'');
    QString out(quote);
    for (const QChar c : text) {
        if (c == kBackslash)
            out += QLatin1String("\\\\");
        else if (c == quote)
            out += QString(kBackslash) + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + quote;
}

QStringList QueryParserAST::get_query_or_strings(const QString &searchQuery) const
{
    QStringList pieces;
    for (const QString &piece : splitAtUnescapedBars(searchQuery)) {
        if (!piece.isEmpty())
            pieces << piece;
    }
    return pieces;
}

QStringList QueryParserAST::get_expanded_query_strings(const QString &searchQuery) const
{
    QStringList out;
    for (const QString &piece : get_query_or_strings(searchQuery))
        expandStars(dropFinalStar(piece), out);
    return out;
}

int QueryParserAST::count_expanded_query_strings(const QString &searchQuery) const
{
    int64_t total = 0;
    for (const QString &piece : get_query_or_strings(searchQuery)) {
        const QString text = dropFinalStar(piece);
        int stars = 0;
        for (int i = 1; i + 1 < text.size(); ++i)
            stars += isStarSeparator(text, i) ? 1 : 0;
        // Cutting at a star joins its sides with one space, so the count of
        // separators is the depth of the expansion.
        total += stars > 10 ? int64_t(kMaxQueryAlternatives) + 1 : int64_t(1) << stars;
        if (total > kMaxQueryAlternatives)
            return kMaxQueryAlternatives + 1;
    }
    return int(total);
}

int findLoneSurrogate(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is skipped as one character; a high one without a
        // following low one, or a low one not preceded by a high one, is lone. For "a", U+D800,
        // "b" the result is 1.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return i;
    }
    return -1;
}

QString loneSurrogateMessage(const QString &text)
{
    const int at = findLoneSurrogate(text);
    if (at < 0)
        return QString();
    // The code unit is written in uppercase hex without padding and the position is one-based, so
    // U+D800 at index 1 reads "U+D800 at character 2".
    return QString::fromUtf8(queryparser::kLoneSurrogate)
        .arg(QString::number(text.at(at).unicode(), 16).toUpper())
        .arg(at + 1);
}

QStringList QueryParserAST::split_components(const QString &alternative) const
{
    QStringList components;
    QString current;
    int depth = 0;
    for (int i = 0; i < alternative.size(); ++i) {
        const QChar c = alternative.at(i);
        // A backslash and the character after it are copied as they are, so an escaped space does
        // not split and an escaped "[" or "]" does not change the depth. A final lone backslash is
        // kept.
        if (c == kBackslash) {
            current += c;
            if (i + 1 < alternative.size())
                current += alternative.at(++i);
        } else if (c == QLatin1Char('[')) {
            ++depth;
            current += c;
        } else if (c == QLatin1Char(']')) {
            // An unmatched "]" never makes the depth negative, so later white space still splits.
            if (depth > 0)
                --depth;
            current += c;
        } else if (c.isSpace() && depth == 0) {
            if (!current.isEmpty())
                components << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        components << current;
    return components;
}

Result<QueryTerm> QueryParserAST::_parse_component(const QString &component) const
{
    using namespace queryparser;
    if (component == QLatin1String("+")) {
        AnyTokenNode node;
        node.raw = component;
        return QueryTerm(node);
    }
    // At least three characters are needed, so "{}" is not a headword and is parsed as a token
    // whose type is "{}".
    if (component.size() >= 3 && component.startsWith(QLatin1Char('{')) &&
        component.endsWith(QLatin1Char('}'))) {
        HeadwordNode node;
        node.raw = component;
        node.headword = component.mid(1, component.size() - 2);
        return QueryTerm(node);
    }

    QStringList parts = splitUnderscores(component);
    // Four parts at most: type, type_ws marker, part of speech and headword.
    if (parts.size() > 4)
        return componentError(kTooManySeparators, component);
    if (parts.first().isEmpty())
        return makeError(QString::fromUtf8(kDetachedNonToken));

    TokenNode node;
    node.raw = component;
    node.type_value = parts.takeFirst();
    // The marker is recognised only as the second part. An "_" inside it must be escaped, since
    // "the_[_]" splits into "[" and "]" and the first of them is malformed.
    if (!parts.isEmpty() && parts.first().startsWith(QLatin1Char('['))) {
        const QString marker = parts.takeFirst();
        if (marker.size() < 2 || !marker.endsWith(QLatin1Char(']')))
            return componentError(kMalformedMarker, component);
        const QString inner = marker.mid(1, marker.size() - 2);
        QString prefix;
        for (int i = 0; i < inner.size(); ++i) {
            // Inside the marker a backslash is removed and the next character kept literally, so
            // "[\_x]" gives the prefix "_x". A backslash at the very end is an error.
            if (inner.at(i) != kBackslash) {
                prefix += inner.at(i);
                continue;
            }
            if (i + 1 >= inner.size())
                return makeError(QString::fromUtf8(kMalformedMarkerEscape));
            prefix += inner.at(++i);
        }
        node.type_ws_prefix = prefix;
    }
    // Without a marker, three parts after the type are too many even though the first check
    // passed, so "a_b_c_d" fails here while "a_[x]_b_c" is accepted.
    if (parts.size() > 2)
        return componentError(kTooManySeparators, component);
    // An empty part still sets the value, so "went__go" gives an empty part of speech and the
    // headword "go".
    if (!parts.isEmpty())
        node.pos_value = parts.at(0);
    if (parts.size() > 1)
        node.headword_value = parts.at(1);
    return QueryTerm(node);
}

Result<QueryAST> QueryParserAST::parse(const QString &searchQuery) const
{
    // The surrogate check and the alternative count come first, so a text that would expand too
    // far is never expanded.
    const QString surrogate = loneSurrogateMessage(searchQuery);
    if (!surrogate.isEmpty())
        return makeError(surrogate);
    if (count_expanded_query_strings(searchQuery) > kMaxQueryAlternatives)
        return makeError(QString::fromUtf8(queryparser::kTooManyAlternatives));
    QueryAST ast;
    ast.raw_query = searchQuery;
    for (const QString &expanded : get_expanded_query_strings(searchQuery)) {
        QueryAlternativeNode alternative;
        alternative.raw = expanded;
        for (const QString &component : split_components(expanded)) {
            Result<QueryTerm> term = _parse_component(component);
            // The first failing component aborts the whole parse, whatever alternative it belongs
            // to.
            if (!term)
                return term.error();
            alternative.terms << std::move(term).value();
        }
        if (!alternative.terms.isEmpty())
            ast.alternatives << alternative;
    }
    if (ast.alternatives.isEmpty())
        return makeError(QString::fromUtf8(queryparser::kNoSearchTerm));
    return ast;
}

} // namespace lexmera
