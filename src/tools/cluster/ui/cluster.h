// The "Cluster" tab: the word sequences of a given size that begin or end
// with the search term. It holds the result view (Viewer) above the search
// bar (Controller), builds the records of a run from the Cluster settings,
// the advanced-search record and the document filters, guards the start
// (busy, no corpus, no term, more query words than the cluster size) and
// runs one SearcherCluster at a time in a thread of its own
// (SearchWorkerRunner). A double-click on a cluster asks for a KWIC search of
// its words. Closing the tab (or the program) interrupts a running statement
// and waits for the thread. Interface thread only.
#pragma once

#include "tools/cluster/engine/cluster_params.h"
#include "tools/common/list_tool_widget.h"

namespace lexmera {

class SearchWorkerRunner;

namespace cluster {
class Controller;
class Viewer;
} // namespace cluster

class Cluster : public ListToolWidget
{
    Q_OBJECT
public:
    // mainWindow becomes the parent; corpusPath is the initial target corpus.
    explicit Cluster(QWidget *mainWindow, const QString &corpusPath = QString());
    ~Cluster() override;

    cluster::Controller *clusterController() const { return m_controller; }
    cluster::Viewer *clusterViewer() const { return m_viewer; }

    bool hasListType() const override { return true; }
    SettingsModule &getSettings() override;
    void clear_tool() override;
    void setupInterface() override;

    void findHits() override;
    void showResults(const ClusterResult &result);

    // The records findHits builds now.
    struct Records
    {
        ClusterParams params;
        ContextParams context;
        SQLParams sql;
    };
    Records buildRecords() const;
    // The first refusal of a start for RECORDS in the tab's order, or empty
    // text.
    QString refusalOf(const Records &records) const;

private:
    cluster::Controller *m_controller;
    cluster::Viewer *m_viewer;
};

} // namespace lexmera
