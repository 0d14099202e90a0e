// The list types a corpus offers (module create_list_types), derived from the
// parts of its `indexer_type`. The main window uses them when a target corpus
// is set and every tool with a list type when it takes a corpus. Pure
// functions; any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace lexmera {

// LIST_TYPES are the parts of an `indexer_type` (split at "_"; empty for no
// corpus). WORD_TOOL is true only for the Word and Keyword tools, which also
// offer the conflated list types ("type+[pos]" and the like). Returns the list
// types in their fixed order, the default first; parts outside the known
// vocabulary come first in their own order. Empty input gives an empty list.
QStringList create_list_types(const QStringList &list_types, bool word_tool = false);

// create_list_types of INDEXER_TYPE split at "_"; an empty or blank
// INDEXER_TYPE gives an empty list.
QStringList listTypesForIndexerType(const QString &indexer_type, bool word_tool = false);

} // namespace lexmera
