// The two fills of `kwic` that do not run the hit query: the Full Regex fill
// (matches of one pattern over the stored document texts, each a hit from its
// first to its last token) and the collocate view's fill (exactly the given
// corpus rows, each a hit of one token). Both store the same sort keys as the
// hit query. Run on the connection's thread, after create_tables.
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include <QVector>

namespace lexmera {
namespace kwic {

// Fills kwic from the Full Regex matches of PARAMS.search_query. Warnings:
// an invalid pattern, unreadable full-text tables, timed-out and failed
// documents, hits longer than the context size. With a set size smaller than
// the number of matches, that many matches are drawn at random. Commits.
Status add_kwic_to_kwic_table_full_regex(const KwicRunContext &ctx, const KwicParams &params);

// The corpus ids of a collocate row: decimal integers separated by commas
// (blanks around them allowed). Fails on anything else.
Result<QVector<int64_t>> parseCollocateIds(const QString &text);

// Fills kwic with one hit of one position per id (ids that name no corpus row
// are passed over), in the given order, or a random SET_SIZE of them. A
// failure warns "Error creating the database entries..." and ends the fill
// without a commit.
Status add_collocate_results_to_kwic_table(const KwicRunContext &ctx, const KwicParams &params,
                                           const QVector<int64_t> &ids);

} // namespace kwic
} // namespace lexmera
