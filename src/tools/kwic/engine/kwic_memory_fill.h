// The in-memory hit fill of a KWIC search, for the searches a user waits on
// most: every alternative a run of words and "+" whose words are chosen by
// their lexicon conditions alone (no following-text part), without a random
// set, context condition or SQL terms, and with at most kMaxMemoryHits hits
// by the lexicon counts. The rows of the driving position (the rarest) come
// from the type_id index; a phrase keeps those whose neighbours have their
// positions' types, by the index alone, where the corpus's words are rowid
// neighbours. The rows around each are then read in rowid windows, joined to
// a table of the windows (on one connection per core, up to eight), the sort keys
// interned, and the hits ordered and scored in memory; so a search knows its
// hit count and its first page before it writes `kwic`.
// Everything else (random sets, filters, Full Regex, the collocate view)
// takes the SQL fill of kwic_hit_query.h.
//
// What it stores is exactly what the SQL fill and storeStagedHits
// (kwic_results.h) store: the same hits and columns, in the same order (ties
// broken by the order in which the SQL fill finds hits: plan by plan, driving
// type by type_id, row by rowid), so the same kwic_id and scores. Neighbours
// are found as the SQL joins find them: the row at the expected rowid when it
// is the word at that position, else the first row of that position by the
// position index. Keys compare as SQLite compares them (NULL, numbers, texts
// and blobs by their bytes). Runs on the connection's thread; its readers
// are threads of their own with their own read-only connections.
#pragma once

#include "tools/kwic/engine/kwic_hit_query.h"
#include "tools/kwic/engine/kwic_params.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace lexmera {
namespace kwic {

// At most this many hits (by the lexicon counts of the driving types) are
// held in memory, at about 120 bytes each while they are read and ordered
// (some 240 MB at most); a larger search takes the SQL fill.
inline constexpr int64_t kMaxMemoryHits = 2000000;

class KwicMemoryHits
{
public:
    struct Hit;
    struct Keys;
    KwicMemoryHits();
    ~KwicMemoryHits();
    KwicMemoryHits(const KwicMemoryHits &) = delete;
    KwicMemoryHits &operator=(const KwicMemoryHits &) = delete;

    int64_t size() const;

    // Puts the hits in the read order of PARAMS (get_sort_values), with the
    // scores S1..S3 when it sorts by frequency (then with the step statuses
    // and the time "Time taken (calculate_kwic_scores):").
    void order(const KwicRunContext &ctx, const KwicParams &params);

    // Inserts the hits at read positions [FROM, TO) into TABLE (the kwic
    // columns), each under its kwic_id: its position + 1. Fails with the
    // database's text.
    Status insertRows(SqliteDb &db, const QString &table, int64_t from, int64_t to) const;

private:
    friend class MemoryFill;
    std::unique_ptr<Keys> m_keys;
    std::vector<Hit> m_hits;       // in the order found
    std::vector<uint32_t> m_order; // read position -> hit
    bool m_scored = false;
};

// Fills the hits of the search PARAMS, whose query plans are PLANS, in memory
// (sending the hit count to CTX as soon as it is known, and the time "Time
// taken (kwic select loop):" and the status "Inserted {count} KWIC rows").
// Gives nothing when the search is not one this fill serves, or when an
// ordinary database error stopped it: the SQL fill then runs (and reports its
// own errors); nothing has been written. Fails when the run was stopped or the
// database is damaged.
Result<std::unique_ptr<KwicMemoryHits>> fillKwicInMemory(const KwicRunContext &ctx,
                                                         const KwicParams &params,
                                                         const QVector<KwicQueryPlan> &plans);

// Whether PARAMS can be a search for the memory fill at all (before its plans
// are made): no Full Regex, random set, context condition or SQL terms.
bool memoryFillMayServe(const KwicParams &params);

} // namespace kwic
} // namespace lexmera
