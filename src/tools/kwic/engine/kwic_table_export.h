// The KWIC result as the data-table export writes it: corpus_info, kwic_info
// and the concordance rebuilt from the stored hit positions (kwic.csv), each
// line with its document, hit size, KPF under a frequency sort, and one
// column per context slot (L{n}..L1, R0..R{n-1}) counted in corpus rows, blank
// rows included, in the display form of the stored list type followed by the
// text after the token. Lines come in the concordance's order. The stored
// kwic_info is read through its one check (read_kwic_info): a list type or
// ORDER BY text that is not the program's own is never used, and the span is
// cut to the context sizes a search can have. A save writes the result of the
// search its tab shows, checked by run id in the read that writes it, or
// refuses in words. Any thread.
#pragma once

#include "corpus/tables/data_table_export.h"

#include <optional>

namespace lexmera {
namespace kwic {

// The largest span the rebuild reads (the search bar's greatest context size).
inline constexpr int kMaxExportSpan = 25;

// The rebuilt kwic table; nothing to write when kwic_info has no row.
std::unique_ptr<DataTableSource> makeKwicTableSource();

// The result that a KWIC tab shows: its search's run id (0 for a collocate
// view, which stores none) and whether the run said that it stored it.
struct KwicShownResult
{
    int64_t run_id = 0;
    bool stored = false;
};

// Why a save of the shown result is refused: its hits were never stored, or
// another search of the corpus (another tab or window) has replaced them.
extern const char *const kKwicTablesNotStored;
extern const char *const kKwicTablesReplaced;

// Success when DB holds the result stored under SHOWN's run id (no stored
// result for a collocate view). Otherwise the refusal: kKwicTablesNotStored
// when SHOWN was not stored, else kKwicTablesReplaced. A failed read fails
// with kDataTablesNotSaved and its reason. The connection's thread.
Status checkShownKwicResult(SqliteDb &db, const KwicShownResult &shown);

// The export of the KWIC tab: corpus_info, kwic_info, kwic (rebuilt). With
// SHOWN, the tables are read in one read transaction that begins with
// checkShownKwicResult, so another search's rows are never written; without,
// whatever result the corpus holds is (a tab that shows none of its own).
DataTableExportRequest kwicDataTableRequest(const QString &corpusPath, const QString &zipPath,
                                            std::optional<KwicShownResult> shown = std::nullopt);

} // namespace kwic
} // namespace lexmera
