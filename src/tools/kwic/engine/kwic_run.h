// The three runs of the KWIC search worker as plain functions: a search
// (hits into `kwic`, scores, the parameter row, the first page or every row),
// a page fetch from the stored table, and a collocate view. Each opens its
// own connection to the corpus (5-second busy wait), attaches it to the stop
// flag so that a stop interrupts the running statement, reports through the
// sinks and closes the connection on every path. SearcherKwic wraps them.
// Blocking: call on a worker thread.
#pragma once

#include "tools/kwic/engine/kwic_params.h"

#include <optional>

namespace lexmera {

// The result record, or nothing when the run ended without one (its warning
// went to the sinks). Progress -1 at the start and 100 at the end. The hit
// count goes to the sinks as soon as it is known; a paged search filled in
// memory (kwic_memory_fill.h) sends its result before it stores its hits, and
// the run ends once they are stored; when they cannot be (a full disk, a
// corpus that stays busy), it warns kKwicHitsNotStored with the reason, and no
// result is left stored under its run id. The result is stored under
// PARAMS.run_id, or a new run id when that is 0; the record carries it, and
// sinks.stored gets it once the hits are committed.
// Writes begin IMMEDIATE (beginIfNeeded), so another writer is waited for.
std::optional<KwicSearchResult> runKwicSearch(const KwicParams &params,
                                              const ContextParams &context, const SQLParams &sql,
                                              const KwicRunSinks &sinks,
                                              KwicStopFlag *stop = nullptr);

// One page of the stored result, read with the sort options, list type and
// context size of PARAMS (the last search's record). PAGE_SIZE <= 0 reads
// every row. The record carries the stored result's run id; when no result is
// stored (run id 0) or it is not PARAMS.run_id's, it holds no rows: a page is
// only read from the result it belongs to.
std::optional<KwicSearchResult> runKwicFetchPage(const KwicParams &params, int pageStart,
                                                 int pageSize, const KwicRunSinks &sinks,
                                                 KwicStopFlag *stop = nullptr);

// Rebuilds `kwic` from the corpus rows listed in COLLOCATE_IDS (decimal ids
// separated by commas, parsed as integers and bound; anything else in the
// text is refused with a warning), each a hit of one token, and emits every
// row. With a set size, that many ids are drawn at random (seeded by
// PARAMS.random_seed). Its result has no run id: sinks.stored gets 0 once
// it is committed.
std::optional<KwicSearchResult> runKwicCollocateView(const QString &collocate,
                                                     const QString &collocateIds,
                                                     const KwicParams &params,
                                                     const KwicRunSinks &sinks,
                                                     KwicStopFlag *stop = nullptr);

} // namespace lexmera
