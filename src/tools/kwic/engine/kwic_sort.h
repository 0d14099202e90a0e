// Sort keys, context slots and the order of stored KWIC hits: the SQL
// expressions of the three sort keys of a hit, the slot columns of a line and
// their display form by list type, the joins that fetch a stored hit's context
// tokens, and the ORDER BY texts of the three orders. Every piece of SQL here
// comes from the program's own closed lists; a sort column or list type that
// is not one of them never reaches a statement. Pure functions, any thread.
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace lexmera {
namespace kwic {

// The three ORDER BY texts, as stored in kwic_info.sort_values.
extern const char *const kOrderNoSort; // "corpus_id ASC"
extern const char *const kOrderValue;  // "sort_key_1 ASC,sort_key_2 ASC,sort_key_3 ASC"
extern const char *const kOrderFreq;   // "S1 DESC,sort_key_1 ASC,...,kwic_id ASC"

// A slot name: "L" followed by a number >= 1 or "R" followed by a number >= 0.
// Gives the signed offset from R0 (negative on the left), or nothing.
std::optional<int> slotOffset(const QString &name);

// L{span} .. L1, R0 .. R{span-1}.
QStringList get_slot_col_names(int spanSize);

// The ORDER BY text of a run (stored as kwic_info.sort_values).
QString get_sort_values(const KwicParams &params);

// The terms that reads use: the stored text with "kwic_id ASC" added when it
// is missing, so pages never overlap or skip rows among equal keys. Column
// names may be prefixed with TABLE_ALIAS and a dot.
QString readOrderTerms(const QString &sortValues, const QString &tableAlias = QString());

// SORT_VALUES when it is one of the three texts above, else kOrderNoSort.
QString acceptedSortValues(const QString &sortValues);
// LIST_TYPE when it is a list type the display knows, else "type".
QString acceptedListType(const QString &listType);

// The index that serves the reads of SORT_VALUES (an accepted text): its
// name and its CREATE INDEX IF NOT EXISTS statement on kwic.
struct KwicOrderIndex
{
    QString name;
    QString sql;
};
KwicOrderIndex orderIndexFor(const QString &sortValues);

// The SQL expression of the key of one sort column: a slot's word form
// ("" when the slot has no token), lower-cased form from type_lc unless
// CASE_SENSITIVE; R0.doc_id, R0.doc_token_id, D.doc_file_name; else NULL.
QString sortKeyExpression(const QString &sortColumn, bool caseSensitive);

// The key of slot SLOT (offset OFFSET from R0) when SLOT is not joined: a
// correlated lookup that tries the row whose rowid is R0's plus OFFSET first
// (a corpus stores a document's rows in order, so this is the usual case and
// reads the page R0 is on) and checks that it is the slot's row; otherwise it
// looks the row up by document position. "" when the slot has no token.
QString slotKeyExpression(const QString &slot, int offset, bool caseSensitive);

// True when a sort column is doc_file_name (the docs table is needed).
bool sortKeysRequireDocs(const KwicParams &params);

// The display expression of slot alias X by LIST_TYPE (an accepted one),
// with the following text appended; a missing token displays as "".
QString displayExpression(const QString &slotAlias, const QString &listType);

// The display text of context slot SLOT, the word OFFSET (not 0) words from
// R0 in document DOC_ID_EXPR, as a subquery of its own:
// COALESCE((SELECT display FROM corpus AS SLOT WHERE SLOT.doc_lex_token_id =
// R0.doc_lex_token_id +/- n AND SLOT.doc_id = DOC_ID_EXPR), '').
// A page read with one subquery per slot joins no table per slot, so any
// context size can be read (SQLite joins at most 64 tables in one query).
QString slotDisplaySubquery(const QString &slot, int offset, const QString &docIdExpr,
                            const QString &listType);

} // namespace kwic
} // namespace lexmera
