// SQL search terms: the text form of the extra join conditions of a search
// (the advanced search's SQL list and the document filter). One term is a JSON
// array of three strings, table name, condition and join column; several are
// joined with "|", a "|" inside a term being written "\|". Writing, reading
// and turning terms into joins happen here and nowhere else.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

struct SqlSearchTerm
{
    QString table;       // a plain table name, e.g. "docs"
    QString condition;   // SQL that begins with a column of TABLE, e.g. "doc_id = 8"
    QString join_column; // column shared with the main row, e.g. "doc_id"
};

enum class SqlTermFault {
    None,
    InvalidJson, // a piece is not valid JSON (an empty text counts as one)
    BadShape,    // valid JSON, but not an array of three or more texts, or a name
                 // that is not a plain identifier
};

// What a reader gets: the terms in text order, or, when any piece is faulty,
// no terms at all with the first fault and a detail naming the piece.
struct SqlTermList
{
    QVector<SqlSearchTerm> terms;
    SqlTermFault fault = SqlTermFault::None;
    QString detail;

    bool ok() const { return fault == SqlTermFault::None; }
};

// The joins and conditions that terms add to a statement; terms bind nothing.
// A search restricts its main rows with `restrictions`, one condition per
// term, so that a table holding several rows per main row (metadata with one
// row per value) never multiplies a hit, and names in a condition resolve in
// the term's own table first. The join form is what the older operations
// list.
struct SqlTermFragments
{
    QStringList fromElements; // "docs AS META0", ...
    QStringList joins;        // "INNER JOIN docs AS META0 ON 1=1", ...
    QStringList conditions;   // "META0.doc_id = 8", "META0.doc_id = R0.doc_id", ...
    // R0.doc_id IN (SELECT META0.doc_id FROM docs AS META0 WHERE (META0.doc_id = 8))
    QStringList restrictions;
};

// The restriction of one term: MAINALIAS.COLUMN IN (SELECT ALIAS.COLUMN FROM
// TABLE AS ALIAS WHERE CONDITION). TABLE and COLUMN are written as given
// (quoted by the caller where needed).
QString sqlTermRestriction(const QString &table, const QString &alias, const QString &condition,
                           const QString &column, const QString &mainAlias);

// One term as text: ["table", "condition", "join_column"] with its items
// separated by ", " and every "|" written "\|". Any thread.
QString formatSqlSearchTerm(const SqlSearchTerm &term);

// SQLParams.search_query from the SQL list of the advanced search (each entry
// trimmed, empty ones left out, taken as typed) followed by the document
// filter's terms, all joined with "|". Any thread.
QString joinSqlSearchTerms(const QStringList &typedTerms, const QStringList &filterTerms);

// Reads SQLParams.search_query: "||" not after a backslash counts as "|", the
// text is split at unescaped bars, "\|" becomes "|", each piece is trimmed and
// read as JSON. Any faulty piece drops every term (see SqlTermList). Table
// names and join columns must be plain identifiers, since they are written
// into SQL as they are. Any thread.
SqlTermList parseSqlSearchTerms(const QString &text);

// One piece of SQLParams.search_query as read on its own: the term, or the
// fault that refuses it. Unlike parseSqlSearchTerms, names are not checked
// here; the search's guard (sql_term_guard.h) checks them against the corpus.
struct SqlTermPiece
{
    QString text; // the piece as it stood, trimmed, with "\|" read as "|"
    SqlSearchTerm term;
    SqlTermFault fault = SqlTermFault::None;
    QString detail; // why the piece is refused

    bool ok() const { return fault == SqlTermFault::None; }
};

// Splits TEXT like parseSqlSearchTerms and reads every piece on its own, in
// text order; an empty piece is InvalidJson. Any thread.
QVector<SqlTermPiece> parseSqlSearchTermPieces(const QString &text);

// Term i becomes the join "INNER JOIN table AS METAi ON 1=1" and the
// conditions "METAi.condition" and "METAi.column = MAINALIAS.column". Any
// thread.
SqlTermFragments buildSqlTermFragments(const QVector<SqlSearchTerm> &terms,
                                       const QString &mainAlias = QStringLiteral("R0"));

} // namespace lexmera
