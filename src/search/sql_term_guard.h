// The guard that every SQL search term passes before it joins a search: the
// user's own SQL is the feature, so each term is read on its own, its table
// and join column are checked against the corpus's schema and quoted, its
// condition must stay inside its parentheses, and it is prepared under a
// read-only SQLite authorizer (a fixed list of functions) twice: alone, so
// that its names belong to its own table, and in the form the search runs. A refused term is left
// out with a warning that names it; the other terms (the document filter's included) stay in force.
// Used by the query facade and the older query processor.
#pragma once

#include "search/sql_term.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace lexmera {

class SqliteDb;

struct GuardedSqlTerms
{
    // The accepted terms in text order, with the names as the schema spells
    // them.
    QVector<SqlSearchTerm> terms;
    // For accepted term i: the from-element "table" AS METAi, the join
    // INNER JOIN "table" AS METAi ON 1=1 and the conditions (METAi.condition)
    // and METAi."column" = MAINALIAS."column", and the restriction
    // MAINALIAS."column" IN (SELECT METAi."column" FROM "table" AS METAi
    // WHERE (METAi.condition)) that searches use. Terms bind nothing.
    SqlTermFragments fragments;
    // One per refused term: a sentence naming the term, a blank line, the
    // reason (SQLite's own text where it gave one).
    QStringList warnings;
};

// Reads SEARCHQUERY (SQLParams.search_query) and checks every term on DB, the
// corpus connection of the search. An empty text, and empty pieces, give no
// terms and no warning. MAINTABLE is the table behind MAINALIAS ("corpus" for
// R0); the join column must exist there too. Leave MAINTABLE empty to skip
// that check. DB is left without an authorizer. The thread that owns DB.
GuardedSqlTerms guardSqlSearchTerms(SqliteDb &db, const QString &searchQuery,
                                    const QString &mainAlias = QStringLiteral("R0"),
                                    const QString &mainTable = QStringLiteral("corpus"));

// True when the parentheses of CONDITION balance outside its quoted texts and
// never close more than they opened, and no quote or block comment is left
// open: such a condition cannot reach beyond the parentheses it is put in.
bool sqlConditionIsConfined(const QString &condition);

} // namespace lexmera
