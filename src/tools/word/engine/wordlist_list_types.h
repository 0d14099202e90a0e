// The closed tables of the frequency list: the eleven list types with their
// columns, entry keys and summary columns, and the six sort keys with their
// fixed ORDER BY texts. A value that is not in these tables never reaches a
// statement: the engine and the reader refuse it. Pure; any thread.
#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lexmera {
namespace wordlist {

// One list type. Column names are "type", "pos" and "headword".
struct ListTypeSpec
{
    QString name;           // e.g. "headword+[type]+[pos]"
    QStringList columns;    // the row's text columns, in the list type's order
    QStringList keyColumns; // what an entry is grouped by
    QStringList summaries;  // the bracketed columns (conflated list types)
    bool exactType = false; // "type" in the key is the exact type, also with Case off
    // The sort_by values the list type offers, in order (its sort labels).
    QStringList sortKeys() const;
};

// The spec of a lower-case list type name, or none for any other text.
std::optional<ListTypeSpec> listTypeSpec(const QString &name);
// The eleven names, in the order of the table.
QStringList allListTypes();

// The ORDER BY key of a sort_by value over the `wordlist` columns, with its
// direction and INVERT applied ("freq" -> "\"freq\" DESC"); none for any other
// text.
std::optional<QString> sortOrderSql(const QString &sortBy, bool invert);

// SORTBY when LISTTYPE offers it, otherwise the list type's first sort key
// (a stale "type_end" on "pos" gives "pos").
QString effectiveSortKey(const ListTypeSpec &listType, const QString &sortBy);

// A run's list type and the sort key it ranks by.
struct ListRequest
{
    ListTypeSpec listType;
    QString sortKey;
};
// LISTTYPE and SORTBY checked against the tables (effectiveSortKey applied),
// or a refusal (worker_kit.h) whose text ends "The word list was not
// {VERB}.".
Result<ListRequest> checkListRequest(const QString &listType, const QString &sortBy,
                                     const QString &verb);

// The search bar's sort label of a sort_by value and back: "Type" <-> "type",
// "TypeEnd" <-> "type_end", "POS", "Headword", "Frequency" <-> "freq",
// "Range"; another label gives "type".
QString sortKeyOfLabel(const QString &label);
QString labelOfSortKey(const QString &sortBy);

} // namespace wordlist
} // namespace lexmera
