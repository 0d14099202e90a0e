// The KWIC tab's side of a search record: the label-to-key map of its search
// bar's texts, the records of a search and of a collocate view built from
// the KWIC settings, and the colour of each sort column. Interface thread
// (reads the live settings).
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include <QMap>
#include <QString>

namespace lexmera {
namespace kwic {

// "All hits" -> "-1"; "... random hits" -> its first number; "Row ID" ->
// doc_token_id; "File" -> doc_file_name; "File ID" -> doc_id; "Order by
// freq"/"Order by value" -> freq/value; "C" -> R0; "1R".."5R"/"1L".."5L" ->
// R1../L1.. (sides mirrored in right-to-left mode); anything else itself.
QString swap_label(const QString &text, bool rightToLeft);

struct KwicRecords
{
    KwicParams params;
    ContextParams context;
    SQLParams sql;
};

// The records of a search on CORPUS_PATH with the viewer's PAGE_SIZE (-1:
// all hits); EXPLAIN: report query plans.
KwicRecords buildKwicRecords(const QString &corpusPath, int pageSize, bool explain);

// The record of a collocate view: sorting, hiding, span, set size, case and
// list type from the same settings.
KwicParams buildCollocateRecord(const QString &corpusPath);

// Slot -> colour of the deepest sort level that names it; empty for "No
// sort". Colours that are not "#" and six hex digits fall back to defaults.
QMap<QString, QString> sortColumnColors();

// Global.Colors.labelMainColor, or its default when malformed.
QString mainHitColor();

bool rightToLeft();

} // namespace kwic
} // namespace lexmera
