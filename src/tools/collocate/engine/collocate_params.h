// The records of a Collocate run: CollocateParams (the main search record
// with the collocate list's own fields and the copies a run reads instead of
// live settings), CollocateRow and CollocateResult (the result record). The
// Collocate tab and the Keyword worker fill the records; the list builder
// (create_collocate_list.h) and the worker (searcher_collocate.h) read them.
#pragma once

#include "search/doc_filter_manager.h"
#include "search/params.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct CollocateParams : Params
{
    int span_left = 5;  // window tokens before the hit, 0 to 25
    int span_right = 5; // window tokens after the hit, 0 to 25; never both 0
    int min_freq = 1;   // minimum freq_lr
    int min_range = 1;  // minimum number of documents
    QString likelihood_measure = QStringLiteral("Log-Likelihood (4-term)");
    QString likelihood_measure_threshold = QStringLiteral("p<0.05 (3.84 with Bonferroni)");
    QString effect_size_measure = QStringLiteral("MI");
    QString effect_size_measure_threshold = QStringLiteral("All values");
    int float_precision = 3; // decimals kept in likelihood and effect
    // "type", "type_end", "freq_s", "freq_lr", "freq_l", "freq_r", "range",
    // "likelihood", "effect"
    QString sort_by = QStringLiteral("likelihood");
    bool invert_order = false;
    QString list_type = QStringLiteral("type"); // one of the seven plain list types
    // Whose document filter the corpus frequencies follow ("target" when empty).
    QString doc_filter_role;

    // Copies taken when the run is set up (takeCollocateRunCopies), never
    // read live: Global.General.useQueryAST and the document filters.
    bool use_query_ast = true;
    DocFilterStore doc_filters;
    // Read the window rows through the statement's columns, as the earlier
    // reader did (kept for the comparisons of the tests and the bench); the
    // tabs never set it.
    bool reference_route = false;
};

// Fills the copies of PARAMS from the live settings. The thread that owns
// the settings (the interface thread), or a bench.
void takeCollocateRunCopies(CollocateParams &params);

// One collocate as the `collocates` table holds it, with its rank.
struct CollocateRow
{
    QString type;
    int64_t rank = 0;
    int64_t freq_s = 0;
    int64_t freq_lr = 0;
    int64_t freq_l = 0;
    int64_t freq_r = 0;
    int64_t range = 0;
    double likelihood = 0;
    double effect = 0;
    QString ids; // corpus ids joined with ","

    // The field named NAME ("type", "rank", "freq_s", ..., "ids"); an invalid
    // QVariant for another name.
    QVariant value(const QString &name) const;
};

// The result record: every row of `collocates` in rank order and the totals.
struct CollocateResult
{
    QVector<CollocateRow> rows;
    int64_t type_count = 0;  // rows
    int64_t token_count = 0; // sum of freq_lr
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::CollocateResult)
