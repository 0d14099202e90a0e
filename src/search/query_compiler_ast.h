// The query compiler: turns a parsed query (query_parser_ast.h) into WHERE
// conditions over the lexicon and corpus rows of each position, one bound
// value per condition. It decides per value between an exact comparison, LIKE
// and REGEXP, and translates the query language's wildcards. The FROM part
// that supplies the rows is the planner's and the search workers' job
// (query_planner.h). The older processor (query_processor.h) compiles through
// the same functions.
#pragma once

#include "search/params.h"
#include "search/query_parser_ast.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

struct CompiledAlternative
{
    QString raw;                 // the alternative's text
    int query_length = 0;        // number of terms, "+" included
    QStringList sql_where_terms; // conditions, each with exactly one "?"
    QStringList sql_bind_values; // one per condition, same order
};

// Conditions of one term and their bind values, one to one.
struct CompiledTerm
{
    QStringList conditions;
    QStringList bind_values;
};

// Holds the Words, Case and Regex options of one record (the main search or a
// context search). Stateless otherwise; any thread.
class QueryCompilerAST
{
public:
    explicit QueryCompilerAST(const MatchOptions &options) : m_options(options) {}
    explicit QueryCompilerAST(const Params &params) : m_options(MatchOptions::of(params)) {}
    explicit QueryCompilerAST(const ContextParams &params) : m_options(MatchOptions::of(params)) {}

    const MatchOptions &options() const { return m_options; }

    // One compiled record per alternative of AST, in its order. Position n of
    // an alternative tests LEXMARKER+n (lexicon) and CORPUSMARKER+n (corpus).
    QVector<CompiledAlternative> compile(const QueryAST &ast,
                                         const QString &lexMarker = QStringLiteral("LEX"),
                                         const QString &corpusMarker = QStringLiteral("R")) const;

    CompiledAlternative
    compile_alternative(const QueryAlternativeNode &alternative,
                        const QString &lexMarker = QStringLiteral("LEX"),
                        const QString &corpusMarker = QStringLiteral("R")) const;

    // "+" gives nothing; a headword form one headword condition; a token its
    // type condition, then type_ws, part of speech and headword conditions.
    CompiledTerm compile_term(const QueryTerm &term, int position,
                              const QString &lexMarker = QStringLiteral("LEX"),
                              const QString &corpusMarker = QStringLiteral("R")) const;

    // The value condition on the type column (type with Case on, type_lc
    // otherwise) of lexicon alias ALIAS.
    CompiledTerm get_type_sql(const QString &alias, const QString &value) const;
    // The value condition on COLUMN ("pos" or "headword") of ALIAS.
    CompiledTerm get_pos_or_headword_sql(const QString &alias, const QString &column,
                                         const QString &value) const;
    // CORPUSALIAS.type_ws LIKE ?: the text after the token begins with PREFIX.
    CompiledTerm get_type_ws_prefix_sql(const QString &corpusAlias, const QString &prefix) const;

private:
    CompiledTerm valueCondition(const QString &alias, const QString &column, const QString &value,
                                bool isType) const;

    MatchOptions m_options;
};

// The value helpers behind the compiler, pure and callable from any thread.
namespace querycompiler {

// True when VALUE holds any of "#", "?", "*", "+", "[", ",", "]", escaped or not.
bool use_wildcards_in_sql(const QString &value);

// Whether VALUE can be compared with LIKE (Words must be on): no unescaped
// "#", "[", "," or "]", and at least one unescaped "*", "?" or "+".
bool can_translate_wildcards_to_like(const QString &value, bool words = true);

// "*" and "+" become "%", "?" becomes "_"; literals are written for LIKE with
// "\" as escape character.
QString wildcard_to_like_pattern(const QString &value);

// The least number of characters a LIKE match of VALUE has.
int wildcard_min_length(const QString &value);

// TEXT written for LIKE with "\" as escape: "\" "%" "_" get a backslash.
QString escape_for_like(const QString &text);

// TEXT with every regular-expression special character and white space
// preceded by a backslash, so that each character matches itself.
QString escape_regex(const QString &text);

// The regular expression of a wildcard value; anchored with WORDS.
QString process_part_value(const QString &value, bool words);

// The wildcard pattern of the stretch between the first unescaped "[" and the
// last unescaped "]" of VALUE: ((piece)|(piece)...), pieces cut at unescaped
// ",". Without such a stretch, the plain translation of VALUE.
QString square_bracket_splitter(const QString &value);

} // namespace querycompiler

} // namespace lexmera
