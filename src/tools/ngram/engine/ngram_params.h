// The records of an n-gram run: NgramParams (the cache's key and the
// document filter), NgramSearchParams (the search record) and NgramResult
// (the result record). The N-Gram tab and the Keyword worker fill the
// records; CreateNGramList and SearcherNgram read them.
#pragma once

#include "search/doc_filter_manager.h"
#include "search/params.h"
#include "tools/ngram/engine/ngram_rows.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

namespace lexmera {

struct NgramParams
{
    QString corpus_path;
    bool only_true_ngrams = false;
    int ngram_size = 2;                         // 1 to 25
    QString list_type = QStringLiteral("type"); // one of the seven plain list types
    // "target" (also when empty) or "reference": whose document filter the
    // statistics, the corpus totals and the file count follow. The condition
    // on S0_doc_id is rendered from DOC_FILTERS, the store's copy taken when
    // the run was set up (takeNgramRunCopies), and never comes from outside
    // text; a filter stored without a role stands in for "target" only.
    QString doc_filter_role;
    DocFilterStore doc_filters;
    // Fill the cache and count the statistics with the earlier grouped
    // statements (kept for the comparisons of the tests and the bench); the
    // tab and the Keyword worker never set it.
    bool reference_route = false;
};

// The condition on S0_doc_id that the run applies, in the store's quoted
// form; empty without a filter.
QString docFilterCondition(const NgramParams &params);

struct NgramSearchParams : Params
{
    bool use_case = false;
    int open_slots = 0; // inner slots left open
    int float_precision = 3;
    int min_freq = 1;
    int min_range = 1;
    bool invert_order = false;
    // "type", "type_end", "freq", "range", or Sx_entropy / Sx_ttratio of an
    // inner slot of this run's table.
    QString sort_by = QStringLiteral("freq");
    bool use_query_ast = true; // copy of Global.General.useQueryAST
};

// Fills the copies from the live settings and the filter store. The thread
// that owns the settings (the interface thread), or a bench.
void takeNgramRunCopies(NgramParams &ngram, NgramSearchParams &search);

// The result record. The rows (ngram_rows.h) hold, per row, "rowid", "rank"
// and every column of ngram_N_stats (freq, range, per slot Sx_type,
// Sx_type_id and, where the run has open slots, Sx_types, Sx_entropy,
// Sx_ttratio). A NULL slot type is an open slot. Copies share the rows.
struct NgramResult
{
    NgramRows rows;
    int64_t corpus_type_count = 0;
    int64_t corpus_token_count = 0;
    int64_t corpus_file_count = 0;
    int64_t search_type_count = 0;
    int64_t search_token_count = 0;
    int ngram_size = 0;

    // Row ROW's value of column NAME as the table holds it; an invalid
    // QVariant for a name the rows do not have.
    QVariant value(int row, const QString &name) const;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::NgramResult)
