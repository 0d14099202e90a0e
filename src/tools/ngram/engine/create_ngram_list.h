// CreateNGramList: the n-gram cache of one size. `ngram_N` holds one row per
// occurrence of N consecutive lexical tokens of one document (per slot the
// list type's text columns, the document id and the lexicon type id), and
// `ngram_N_info` the key it was built with (size, list type, whitespace
// option), written last so that a broken build is rebuilt. SearcherNgram
// asks whether the stored cache serves its request and builds it inline on
// its own thread when it does not; caches of other sizes stay.
#pragma once

#include "search/worker_kit.h"
#include "tools/ngram/engine/ngram_params.h"

namespace lexmera {

class CreateNGramList : public SearchWorker
{
    Q_OBJECT
public:
    // Opens the builder's own connection to PARAMS.corpus_path (5-second
    // busy timeout, REGEXP always case-sensitive). PARAMS must name a plain
    // list type and a size from 1 to 25 (SearcherNgram checks both first).
    explicit CreateNGramList(NgramParams params);

    // Whether ngram_N and its info row exist and were built with this size,
    // list type and whitespace option.
    bool check_for_matching_ngram_list();

    // Builds the cache; reports through its signals only and closes the
    // connection at the end. True when the cache was built whole. A stop
    // (requestStop from any thread) ends it between statements or inside
    // one, without a warning; the info row is written last, so a cache that
    // failed or stopped half way never matches and is rebuilt.
    bool start();

protected:
    void execute() override { start(); }

private:
    Status build();

    NgramParams m_params;
    Status m_opened;
};

// "ngram_N", "ngram_N_info", "ngram_N_stats", "ngram_N_stats_info", and
// "ngram_N_totals", the corpus counts SearcherNgram keeps for the cache of
// size N (dropped whenever that cache is rebuilt).
QString ngramTable(int size, const char *suffix = "");

// The text columns of one slot under LISTTYPE, in table order ("type",
// "type_lc", "pos", "headword" as they apply).
QStringList ngramSlotTextColumns(const QString &listType);

} // namespace lexmera
