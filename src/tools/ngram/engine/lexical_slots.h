// The rules that the cluster worker and the n-gram cache share about the
// words of a sequence: the seven plain list types and the value a slot takes
// under each (type or lower-cased type by the Case option, tags and
// headwords joined with "_", NULL when a part is missing), and the
// whitespace test of "true" clusters and n-grams. Statements are built by
// their workers; this module only gives the fixed SQL texts of the rules.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lexmera {
namespace lexslots {

// "type", "pos", "headword", "type+pos", "type+headword", "headword+pos",
// "type+pos+headword", in this order.
const QStringList &plainListTypes();
bool isPlainListType(const QString &listType);

// The parts of LISTTYPE in order ("type", "pos", "headword"); empty for a
// text outside the seven.
QStringList listTypeParts(const QString &listType);

// The slot value of LISTTYPE as an SQL expression: the parts joined with
// '_' by SQL concatenation (so a NULL part makes the value NULL). COLUMN
// maps a corpus column name ("type", "type_lc", "pos", "headword") to the
// expression that reads it for the slot; the type part reads "type" when
// CASESENSITIVE, else "type_lc". None for a text outside the seven, so an
// unknown list type never reaches a statement.
std::optional<QString> slotValueSql(const QString &listType, bool caseSensitive,
                                    const std::function<QString(const QString &column)> &column);

// The condition that the text after a token (TYPEWSEXPRESSION) is one or
// more spaces and nothing else, through REGEXP with "^ +$" (whose "$" also
// passes one final line break).
QString whitespaceSeparatorCondition(const QString &typeWsExpression);

} // namespace lexslots
} // namespace lexmera
