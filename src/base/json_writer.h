// The program's own JSON text writer: the one form in which the result tables
// record JSON (the `search_sql_query` column of the info tables, and later the
// source signatures). Keys of an object are sorted by code point, items are
// separated by ", " and keys by ": ", every character outside ASCII is
// written as a \u escape (a character beyond U+FFFF as its surrogate pair).
// Reading JSON stays with QJsonDocument. Pure functions; any thread.
#pragma once

#include <QString>
#include <QVariant>

namespace lexmera {

// TEXT as a JSON string literal, quotes included: "" for the empty text.
QString toJsonString(const QString &text);

// VALUE as JSON text: a null or invalid QVariant is null; booleans, whole
// numbers and finite reals as numbers (a non-finite real as null); a
// QVariantMap or QVariantHash as an object with sorted keys; a QVariantList
// or QStringList as an array; anything else as the string of its text.
QString toJsonText(const QVariant &value);

} // namespace lexmera
