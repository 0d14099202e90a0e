// The Cluster tab's result view (Viewer): the clusters of a result record as
// a paged table (cluster, rank, raw and normalised frequency and range), a
// row hidden when any of its slot values fails the display filters, only the
// current page turned into table rows, and a double-click on a cluster sent
// on as a KWIC search for its words. Interface thread only.
#pragma once

#include "tools/cluster/engine/cluster_params.h"
#include "widgets/result_list_viewer.h"

#include <QStringList>

#include <optional>

class QLabel;

namespace lexmera {

struct DisplayFilters;

namespace cluster {

// Whether a cluster with slot values WORDS stays shown: a missing (null)
// value keeps the row untested; otherwise no value may be punctuation, one
// value at least must be on the allow list (when applied) and none on the
// stop list (when applied).
bool clusterPasses(const DisplayFilters &filters, const QStringList &words);

// The cluster's text: its slot values joined by single spaces, missing
// values left out.
QString clusterText(const QStringList &words);

class Viewer : public ResultListViewer
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelTypes = nullptr;  // shown / all cluster types
    QLabel *labelTokens = nullptr; // shown freq sum / all tokens

    void setupInterface();
    // Keeps RESULT; "No hits found!" when it holds no tokens, else the
    // filtered first page.
    void show_results(const ClusterResult &result);
    void updateResultsWindow() override;
    // The current page, each row filtered again with the current settings.
    void add_rows() override;
    // Columns 2-3 by "Show raw values", 4-5 by "Show normalized values".
    void set_column_view();
    // Column 0 emits doubleClickAction with the cluster's text.
    void getRowData(int row, int column, const QString &text) override;

signals:
    void doubleClickAction(const QString &text);

private:
    std::optional<ClusterResult> m_result;
};

} // namespace cluster
} // namespace lexmera
