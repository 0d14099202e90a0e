// Reading and scoring stored KWIC hits: the frequency scores S1..S3 (group
// sizes counted in one pass over the hits in key order, held for a bounded
// range of kwic_ids and written in one UPDATE per range), and the row read
// that selects one page of `kwic` in its order through the order index and
// joins only that page's rows to their documents and context tokens. The
// data-table export reads the stored result through readKwicRows with the
// checked kwic_info fields. Runs on the connection's thread.
#pragma once

#include "tools/kwic/engine/kwic_params.h"
#include "tools/kwic/engine/kwic_tables.h"

namespace lexmera {
namespace kwic {

// Sets S1, S2, S3 of every kwic row and commits. A failure warns "Error
// calculating KWIC scores..." and the run goes on.
Status calculate_kwic_scores(const KwicRunContext &ctx);

// calculate_kwic_scores holding the scores of at most ROWS_PER_PASS kwic_ids
// at a time (12 bytes each); a result with a wider kwic_id range is read once
// per range. The run uses kScoreRowsPerPass.
constexpr int64_t kScoreRowsPerPass = int64_t(1) << 20;
Status calculateKwicScores(const KwicRunContext &ctx, int64_t rowsPerPass);
// The same on TABLE (with the kwic columns sort_key_1..3 and S1..S3) keyed by
// the integer column IDCOLUMN.
Status scoreTable(const KwicRunContext &ctx, const QString &table, const QString &idColumn,
                  int64_t rowsPerPass);

// Staged hits. Every fill writes its hits into kKwicStage, numbered by `seq`
// in the order found, and storeStagedHits copies them into `kwic` in the
// order the result is read in. So kwic_id is each hit's position in that
// order (hits with equal keys keep the order found), and a page is a range of
// kwic_id whatever its depth.
extern const char *const kKwicStage; // "temp.tmp_kwic_stage"
// Drops and creates the stage (seq, the columns of get_col_names, S1..S3).
Status createKwicStage(const KwicRunContext &ctx);
// Scores the staged hits when PARAMS sorts by frequency (with the statuses
// when STATUSES), copies them into kwic in the order of get_sort_values,
// drops the stage. Gives the seconds of the copy. A failed copy warns "Error
// inserting KWIC rows..." and gives 0.
Result<double> storeStagedHits(const KwicRunContext &ctx, const KwicParams &params, bool statuses);

// What a read needs to know about the stored result.
struct KwicReadShape
{
    QString list_type = QStringLiteral("type");
    int span_size = 5;
    QString sort_values = QStringLiteral("corpus_id ASC"); // checked with acceptedSortValues
    bool frequency = false;                                // add KPF and the three keys
    // The result was stored by this program's runs (storeStagedHits), so its
    // order is kwic_id and a page is a kwic_id range. Otherwise rows are
    // ordered by sort_values.
    bool storedInOrder = false;
};
KwicReadShape readShapeOf(const KwicParams &params);
KwicReadShape readShapeOf(const KwicInfoView &info);

// The display rows of the stored hits in the order of SHAPE: LIMIT rows from
// OFFSET, or every row when LIMIT <= 0. Columns: doc_id, doc_token_id,
// doc_file_name, hit_size, [KPF, sort_key_1..3], L{span}..L1, R0..R{span-1}.
// TABLE is `kwic`, or a table of the same columns that holds some of its rows
// under their kwic_id (a search's first page before `kwic` is written).
// Fails with the database's text.
Result<KwicRows> readKwicRows(SqliteDb &db, const KwicReadShape &shape, int64_t offset = 0,
                              int64_t limit = -1, const QString &table = QStringLiteral("kwic"));

// readKwicRows for a run: a failure warns "Error creating the database
// entries..." and gives no rows, unless the run must end (stop, damage).
Result<KwicRows> get_results(const KwicRunContext &ctx, const KwicParams &params,
                             int64_t offset = 0, int64_t limit = -1);

} // namespace kwic
} // namespace lexmera
