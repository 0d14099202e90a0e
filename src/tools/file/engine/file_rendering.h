// How one document becomes rich text with its hits marked: each row's display
// text in the chosen list type, followed by the text after the token, both
// escaped, and, for a row inside a hit, wrapped in an anchor named after the
// hit's number (white on the hit colour for the current hit, the hit colour
// otherwise). The search worker renders the first picture of a document with
// it, JumpToHit every later one, the viewer joins the strings. Pure
// functions; any thread.
#pragma once

#include "tools/file/engine/file_params.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace lexmera {

// &, <, >, " and ' as character references.
QString escapeRichText(const QString &text);

// Whether LIST_TYPE (lower case) is one of the seven display forms; rows of
// any other list type show their type and are never marked.
bool isMarkableListType(const QString &listType);

// The row's display text in LIST_TYPE, unescaped: type, pos, headword or
// their "_"-joined combinations; the type for an unknown list type; nothing
// for a blank row (empty type).
QString displayText(const FileRow &row, const QString &listType);

// What the document shows for ROW: its display text and the text after it,
// without marks (the jump text and the saved text are made of these).
QString shownText(const FileRow &row, const QString &listType);

// One string per row of ROWS, in order. A row whose doc_token_id belongs to a
// hit of HITS carries the number of the last hit holding it; it shows as
// current when it belongs to CURRENT. Positions outside ROWS are ignored.
QStringList renderFileRows(const QVector<FileRow> &rows, const QVector<FileHit> &hits,
                           const std::optional<FileHit> &current, const QString &color,
                           const QString &listType);

// The rendered rows joined into one span that keeps white space as it is.
QString renderedDocument(const QStringList &rowStrings);

} // namespace lexmera
