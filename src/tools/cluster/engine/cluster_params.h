// The records of a Cluster run: ClusterParams (the main search record with
// the cluster's own fields and the copies a run reads instead of live
// settings), ClusterRow and ClusterResult (the result record). The Cluster
// tab and the Keyword worker fill the records; SearcherCluster reads them.
#pragma once

#include "search/doc_filter_manager.h"
#include "search/params.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct ClusterParams : Params
{
    int size = 2; // words per cluster, 1 to 25
    int min_freq = 1;
    int min_range = 1;
    QString position = QStringLiteral("left"); // "left", "right" or "leftright"
    bool only_true_clusters = false;
    QString sort_by = QStringLiteral("freq"); // "type", "type_end", "freq", "range"
    bool invert_order = false;
    QString list_type = QStringLiteral("type"); // one of the seven plain list types
    // "target" (also when empty) or "reference": whose document filter the
    // file count follows; a filter stored without a role stands in for every
    // role but "reference".
    QString doc_filter_role;

    // Copies taken when the run is set up (takeClusterRunCopies), never read
    // live: Global.General.useQueryAST and the document filters.
    bool use_query_ast = true;
    DocFilterStore doc_filters;
    // Count as the earlier statements did (kept for the comparisons of the
    // tests and the bench); the tabs never set it.
    bool reference_route = false;
    // Read the hits of a query that begins with "+" from that first position,
    // every token of the corpus, as the earlier hit statement did (kept for
    // the bench's "before" figures); the tabs never set it.
    bool hits_from_leading_wildcard = false;
};

// Fills the copies of PARAMS from the live settings. The thread that owns
// the settings (the interface thread), or a bench.
void takeClusterRunCopies(ClusterParams &params);

// One cluster: its slot values (words) in text order (a null QString where the
// database has no value), rank, frequency and range.
struct ClusterRow
{
    QStringList words;
    int64_t rank = 0;
    int64_t freq = 0;
    int64_t range = 0;
};

// The result record: every cluster in sort order and the totals.
struct ClusterResult
{
    QVector<ClusterRow> rows;
    int64_t token_count = 0; // sum of freq
    int64_t type_count = 0;  // rows
    int64_t file_count = 0;  // documents searched
    int cluster_size = 0;
    // Added by the tab before its viewer sees the record.
    int float_precision = 3;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::ClusterResult)
