// Writing and reading SQL search terms, and the joins they add; see sql_term.h.
#include "search/sql_term.h"

#include "search/bar_split.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace lexmera {

namespace {

// Serialises a one-element JSON array and strips its brackets, leaving the JSON-quoted and escaped
// string: a"b becomes "a\"b".
QString jsonString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // "[" + the quoted string + "]"
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Accepts a non-empty name not starting with a digit, made only of letters, digits and
// underscores: "words_2" passes, "2x" and "a.b" fail.
bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    }
    return true;
}

// The list carries no terms, only the fault and its detail.
SqlTermList failed(SqlTermFault fault, QString detail)
{
    SqlTermList list;
    list.fault = fault;
    list.detail = std::move(detail);
    return list;
}

} // namespace

// Table "t", condition "x = 1" and join column "id" give ["t", "x = 1", "id"].
QString formatSqlSearchTerm(const SqlSearchTerm &term)
{
    QString text = QLatin1Char('[') + jsonString(term.table) + QLatin1String(", ") +
                   jsonString(term.condition) + QLatin1String(", ") + jsonString(term.join_column) +
                   QLatin1Char(']');
    // Bars are escaped after JSON quoting, because a bare bar, even inside a string, separates
    // terms when the text is split with splitAtUnescapedBars.
    text.replace(QLatin1String("|"), QLatin1String("\\|"));
    return text;
}

// Typed terms are trimmed and empty ones dropped; filter terms are appended as they are, then
// everything is joined with "|".
QString joinSqlSearchTerms(const QStringList &typedTerms, const QStringList &filterTerms)
{
    QStringList all;
    for (const QString &term : typedTerms) {
        const QString trimmed = term.trimmed();
        if (!trimmed.isEmpty())
            all << trimmed;
    }
    all << filterTerms;
    return all.join(QLatin1Char('|'));
}

namespace {

SqlTermPiece readPiece(const QString &piece)
{
    SqlTermPiece out;
    out.text = piece;
    // Wrapping the piece in brackets lets a JSON scalar parse too, so that it
    // is told apart as a term of the wrong shape.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(('[' + piece + ']').toUtf8(), &error);
    // An empty piece parses to "[]", so it is checked separately; a piece such as "a", "b" parses
    // to two elements and also counts as invalid JSON.
    if (error.error != QJsonParseError::NoError || piece.isEmpty() || doc.array().size() != 1) {
        out.fault = SqlTermFault::InvalidJson;
        out.detail =
            QStringLiteral("The SQL search term is not valid JSON: %1\n%2")
                .arg(piece, piece.isEmpty() ? QStringLiteral("empty text") : error.errorString());
        return out;
    }
    const QJsonValue value = doc.array().at(0);
    const QJsonArray items = value.toArray();
    // Only the first three items are checked, so a list with more than three strings is accepted
    // and its extra items are ignored.
    if (!value.isArray() || items.size() < 3 || !items.at(0).isString() ||
        !items.at(1).isString() || !items.at(2).isString()) {
        out.fault = SqlTermFault::BadShape;
        out.detail = QStringLiteral("The SQL search term is not a list of a table name, a "
                                    "condition and a join column: %1")
                         .arg(piece);
        return out;
    }
    out.term = {items.at(0).toString(), items.at(1).toString(), items.at(2).toString()};
    return out;
}

} // namespace

// Every piece is kept with its own fault, even after a bad one.
QVector<SqlTermPiece> parseSqlSearchTermPieces(const QString &text)
{
    QVector<SqlTermPiece> pieces;
    for (const QString &piece : splitAtUnescapedBars(text))
        pieces << readPiece(piece);
    return pieces;
}

// The first bad piece ends the parse, and the result then holds no terms at all, only that piece's
// fault.
SqlTermList parseSqlSearchTerms(const QString &text)
{
    SqlTermList list;
    for (const SqlTermPiece &piece : parseSqlSearchTermPieces(text)) {
        if (!piece.ok())
            return failed(piece.fault, piece.detail);
        // buildSqlTermFragments inserts the table and join column into SQL text as they are, so
        // both must be plain names; the condition is not checked here.
        if (!isPlainIdentifier(piece.term.table) || !isPlainIdentifier(piece.term.join_column))
            return failed(SqlTermFault::BadShape,
                          QStringLiteral("The table name and the join column of an SQL search "
                                         "term must be plain names: %1")
                              .arg(piece.text));
        list.terms << piece.term;
    }
    return list;
}

// Table "words", alias "META0", condition "META0.pos = 1", column "doc_id" and main alias "R0"
// give R0.doc_id IN (SELECT META0.doc_id FROM words AS META0 WHERE META0.pos = 1).
QString sqlTermRestriction(const QString &table, const QString &alias, const QString &condition,
                           const QString &column, const QString &mainAlias)
{
    return QStringLiteral("%1.%2 IN (SELECT %3.%2 FROM %4 AS %3 WHERE %5)")
        .arg(mainAlias, column, alias, table, condition);
}

// Term i gets alias METAi and adds one from element, one join and one restriction, plus two
// conditions: its own condition prefixed with "METAi." and the join column equated with the main
// alias. The prefix means a condition must begin with a column of its table.
SqlTermFragments buildSqlTermFragments(const QVector<SqlSearchTerm> &terms,
                                       const QString &mainAlias)
{
    SqlTermFragments out;
    for (int i = 0; i < terms.size(); ++i) {
        const SqlSearchTerm &term = terms.at(i);
        const QString alias = QStringLiteral("META%1").arg(i);
        out.fromElements << term.table + QLatin1String(" AS ") + alias;
        out.joins << QStringLiteral("INNER JOIN %1 AS %2 ON 1=1").arg(term.table, alias);
        out.conditions << alias + QLatin1Char('.') + term.condition;
        out.conditions << QStringLiteral("%1.%2 = %3.%2").arg(alias, term.join_column, mainAlias);
        out.restrictions << sqlTermRestriction(term.table, alias,
                                               alias + QLatin1Char('.') + term.condition,
                                               term.join_column, mainAlias);
    }
    return out;
}

} // namespace lexmera
