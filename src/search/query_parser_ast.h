// The search-term language: alternatives separated by "|", " * " between
// tokens for zero or one arbitrary token, white-space separated components,
// and per component a type with optional text-after, part-of-speech and
// headword parts ("went_VVD_go", "the_[, ]_DT"), "+" for any one token and
// "{value}" for a headword. QueryParserAST turns a text into an immutable
// QueryAST; turning values and wildcards into SQL is the query compiler's job.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <variant>

namespace lexmera {

struct QueryTermNode
{
    QString raw; // the component exactly as written
};

// "+": exactly one token of any kind.
struct AnyTokenNode : QueryTermNode
{
};

// "{value}": a token whose headword matches the value.
struct HeadwordNode : QueryTermNode
{
    QString headword;
};

// A token by its type and, optionally, the start of the text after it, its
// part of speech and its headword.
struct TokenNode : QueryTermNode
{
    QString type_value;
    std::optional<QString> type_ws_prefix;
    std::optional<QString> pos_value;
    std::optional<QString> headword_value;
};

using QueryTerm = std::variant<AnyTokenNode, HeadwordNode, TokenNode>;

inline const QString &termRaw(const QueryTerm &term)
{
    return std::visit([](const QueryTermNode &node) -> const QString & { return node.raw; }, term);
}

struct QueryAlternativeNode
{
    QString raw;              // the alternative after OR splitting and star expansion
    QVector<QueryTerm> terms; // one per component, in order
};

struct QueryAST
{
    QString raw_query;
    QVector<QueryAlternativeNode> alternatives; // in expansion order, never empty
};

// Error texts of the parser. A failed parse returns an Error whose message is
// one of these texts (some followed by the quoted component); every parser
// error is an invalid-value error of the user's query.
using QueryParserASTError = Error;

namespace queryparser {
extern const char *const kNoSearchTerm; // "No search term has been entered."
extern const char
    *const kTooManySeparators; // "Too many unescaped '_' separators in query component: "
extern const char *const kDetachedNonToken; // "Non-token search must be attached to ..."
extern const char *const kMalformedMarker;  // "Malformed type_ws marker in query component: "
extern const char
    *const kMalformedMarkerEscape; // "Malformed type_ws marker escape in query component."
// "The search term expands into more than 1024 alternatives..."
extern const char *const kTooManyAlternatives;
// "The search term contains a lone surrogate..." (a text with %1 and %2)
extern const char *const kLoneSurrogate;
} // namespace queryparser

// The most alternatives a query may expand into (OR pieces and the two
// readings of every " * "); a longer query is refused before it is expanded.
inline constexpr int kMaxQueryAlternatives = 1024;

// The position (in UTF-16 units) of the first surrogate of TEXT that is not
// part of a pair, or -1. A lone surrogate is no character and cannot be
// stored, bound or matched as the user typed it.
int findLoneSurrogate(const QString &text);

// The refusal of a text with a lone surrogate at POSITION, or an empty text.
QString loneSurrogateMessage(const QString &text);

// Stateless; one object may parse any number of texts on any thread.
class QueryParserAST
{
public:
    // OR split, star expansion, component split and one term per component.
    // Fails with a component's error, with kNoSearchTerm when the text has
    // no alternative with a term (empty, or only bars such as "|" or "||"),
    // with kTooManyAlternatives (counted before anything is expanded) or with
    // kLoneSurrogate.
    Result<QueryAST> parse(const QString &searchQuery) const;

    // The OR split: "||" counts as "|", cut at unescaped "|", "\|" becomes
    // "|", pieces trimmed. Pieces that are empty after trimming are left out:
    // an alternative without any term would match every token of a corpus.
    QStringList get_query_or_strings(const QString &searchQuery) const;

    // The OR split followed by star expansion: a final " *" is dropped, and
    // each " * " between tokens gives the tokens side by side and with one
    // "+" between them ("a * b" gives "a b" and "a + b"), depth first. Stops
    // after kMaxQueryAlternatives + 1 texts (parse refuses such a query).
    QStringList get_expanded_query_strings(const QString &searchQuery) const;

    // How many alternatives the query expands into, counted without
    // expanding (at most kMaxQueryAlternatives + 1).
    int count_expanded_query_strings(const QString &searchQuery) const;

    // The components of one alternative: white space outside "[...]" and not
    // after a backslash separates them; runs give no empty components.
    QStringList split_components(const QString &alternative) const;

    // One component as a term record, or its parse error.
    Result<QueryTerm> _parse_component(const QString &component) const;
};

// A text as the parser's messages quote it: between single quotes with
// backslashes doubled, or between double quotes when it holds a single quote
// and no double quote.
QString quotedLiteral(const QString &text);

} // namespace lexmera
