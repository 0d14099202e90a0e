// The records of one Plot search (built by the Plot tab on the interface
// thread, only read by the worker) and the result record the worker returns:
// the rows of `plots` in the chosen order with the two totals.
#pragma once

#include "search/params.h"

#include <QMetaType>
#include <QString>
#include <QVector>

#include <cstdint>

namespace lexmera {

struct PlotParams : Params
{
    int norm_freq_scaler = 1000000; // normalised frequency per this many tokens
    int float_precision = 3;        // decimals of the stored norm_freq and dispersion
    // -1 for all hits, else the size of a random set; a text that is no whole
    // number counts as -1 (the tab passes a label it could not read as is).
    QString results_set = QStringLiteral("-1");
    bool overlay = false;  // add to the previous result instead of rebuilding it
    bool show_all = false; // a row for every document, hits or not
    int bin_size = 10;
    QString disp_measure = QStringLiteral("Juilland's D");
    QString color = QStringLiteral("#3773ff");
    bool use_query_ast = true; // Global.General.useQueryAST when the run started
};

struct OrderParams
{
    QString sort_by = QStringLiteral("Dispersion"); // DocID, DocPath, DocTokens, Frequency,
                                                    // NormFrequency, Dispersion
    bool invert_order = false;
};

// One row of `plots`.
struct PlotRow
{
    int64_t doc_id = 0;
    QString path;
    int64_t token_count = 0;
    int64_t freq = 0;
    double norm_freq = 0;
    double dispersion = 0;
    QString plot_values;
};

struct PlotSearchResult
{
    QVector<PlotRow> rows; // every row of `plots`, sorted
    int64_t freq = 0;      // sum of freq over the rows
    int64_t files_with_hits = 0;
};

// The set size of RESULTS_SET: a whole number as written, else -1.
int64_t plotSetSize(const QString &results_set);

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::PlotSearchResult)
