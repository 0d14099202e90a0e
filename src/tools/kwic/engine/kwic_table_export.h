// The KWIC result as the data-table export writes it: corpus_info, kwic_info
// and the concordance rebuilt from the stored hit positions (kwic.csv), each
// line with its document, hit size, KPF under a frequency sort, and one
// column per context slot (L{n}..L1, R0..R{n-1}) counted in corpus rows, blank
// rows included, in the display form of the stored list type followed by the
// text after the token. Lines come in the concordance's order. The stored
// kwic_info is read through its one check (read_kwic_info): a list type or
// ORDER BY text that is not the program's own is never used, and the span is
// cut to the context sizes a search can have. Any thread.
#pragma once

#include "corpus/data_table_export.h"

namespace lexmera {
namespace kwic {

// The largest span the rebuild reads (the search bar's greatest context size).
inline constexpr int kMaxExportSpan = 25;

// The rebuilt kwic table; nothing to write when kwic_info has no row.
std::unique_ptr<DataTableSource> makeKwicTableSource();

// The export of the KWIC tab: corpus_info, kwic_info, kwic (rebuilt).
DataTableExportRequest kwicDataTableRequest(const QString &corpusPath, const QString &zipPath);

} // namespace kwic
} // namespace lexmera
