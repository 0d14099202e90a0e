// The "Cluster" tab widget.
#include "tools/cluster/ui/cluster.h"

#include "base/global.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/data_table_export.h"
#include "corpus/tables/list_types.h"
#include "search/query_processor.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "tools/cluster/engine/searcher_cluster.h"
#include "tools/cluster/ui/cluster_controller.h"
#include "tools/cluster/ui/cluster_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {

namespace {

// Prefix for the elapsed time of a whole run as the tab shows it. It differs from the worker's own
// "creating cluster list" label, which the tab does not show.
const QString kTimeLabel = QStringLiteral("Time taken (creating cluster results): ");

} // namespace

// The controller and the viewer both take this tab as parent, so they are created and destroyed
// with it.
Cluster::Cluster(QWidget *mainWindow, const QString &corpusPath)
    : ListToolWidget(QStringLiteral("Cluster"), mainWindow, kTimeLabel, corpusPath),
      m_controller(new cluster::Controller(this)), m_viewer(new cluster::Viewer(this))
{
    // SearcherCluster emits signalResult on its own thread, so the queued delivery to showResults
    // needs ClusterResult registered as a Qt metatype.
    qRegisterMetaType<ClusterResult>();
    // The two names are the tables a cluster run writes: clusters_info for the run record and
    // clusters for the counted runs.
    placeParts(m_controller, m_viewer, m_viewer->tableWidget,
               {QStringLiteral("clusters_info"), QStringLiteral("clusters")});
    // The controller also emits signalStart when the sort-by item changes, so a new sort key
    // starts a new run.
    connect(m_controller, &SearchBarFrame::signalStart, this, &Cluster::findHitsAI);
    // The clicked cluster text is forwarded wrapped in a QVariant.
    connect(m_viewer, &cluster::Viewer::doubleClickAction, this,
            [this](const QString &text) { emit doubleClickAction(QVariant(text)); });
}

Cluster::~Cluster() = default;

SettingsModule &Cluster::getSettings()
{
    return cluster_settings::module();
}

// The results view is cleared before the search bar.
void Cluster::clear_tool()
{
    m_viewer->clear_view();
    m_controller->clear_search();
}

void Cluster::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    setFocus();
}

// The shared query, context and SQL fields come first from fillSearchRecords. The Cluster-only
// fields are then read from the controls by the object names the controller gives them.
Cluster::Records Cluster::buildRecords() const
{
    Records r;
    const SettingsClass &controllers = cluster_settings::Controllers();
    const SettingsClass &prefs = cluster_settings::Preferences();
    fillSearchRecords(SearchRecordSources{controllers, dialog_adv_search_settings::Controllers(),
                                          corpus_path, true},
                      r.params, r.context, r.sql);
    r.params.size = controllers.toInt(QStringLiteral("spinBoxClusterMinSize"));
    r.params.min_freq = controllers.toInt(QStringLiteral("spinBoxClusterMinFreq"));
    r.params.min_range = controllers.toInt(QStringLiteral("spinBoxClusterMinRange"));
    // The position depends on the radio buttons and also on the global right-to-left direction
    // setting.
    r.params.position = cluster_settings::positionOf(
        controllers, Global::Direction().toBool(QStringLiteral("radioButtonRTL")));
    r.params.only_true_clusters = prefs.toBool(QStringLiteral("checkBoxOnlyTrueClusters"));
    // The sort key comes from the combo box's visible label, such as "Frequency".
    r.params.sort_by = cluster_settings::sortKeyOfLabel(
        controllers.toString(QStringLiteral("comboBoxClusterSortBy")));
    r.params.invert_order = controllers.toBool(QStringLiteral("checkBoxClusterInvert"));
    // The list type is lowercased here, and the worker ends a run whose list type its tables lack.
    r.params.list_type = prefs.toString(QStringLiteral("comboBoxListType")).toLower();
    takeClusterRunCopies(r.params);
    return r;
}

// The general start checks come first; only if they pass is the query length compared with the
// cluster size. For example, a three-word query with cluster size 2 gets the cluster-size refusal.
QString Cluster::refusalOf(const Records &records) const
{
    const QString refusal = startRefusal(records.params.search_query);
    if (!refusal.isEmpty())
        return refusal;
    return lengthRefusal(records.params, records.params.size,
                         QStringLiteral("The number of search terms exceeds the cluster size "
                                        "setting."));
}

void Cluster::findHits()
{
    Records records = buildRecords();
    const QString refusal = refusalOf(records);
    // A refused start returns before markRunStart and clear_view, so the previous results stay on
    // screen.
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    markRunStart();
    m_viewer->clear_view();

    auto worker = std::make_unique<SearcherCluster>(records.params, records.context, records.sql);
    // The tab reports the time of the whole search at the thread's end; the
    // worker's own time is not passed on.
    connect(worker.get(), &SearcherCluster::signalResult, this, &Cluster::showResults);
    // The runner takes ownership of the worker and runs it on its own thread.
    startWorker(m_runner, std::move(worker));
}

void Cluster::showResults(const ClusterResult &result)
{
    // A copy is made because the result arrives as a const reference. The float precision comes
    // from the Statistics settings, with 3 when unset.
    ClusterResult shown = result;
    shown.float_precision = Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    m_viewer->show_results(shown);
}

} // namespace lexmera
