// The "Collocate" tab widget.
#include "tools/collocate/ui/collocate.h"

#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "tools/collocate/engine/searcher_collocate.h"
#include "tools/collocate/ui/collocate_controller.h"
#include "tools/collocate/ui/collocate_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QCloseEvent>
#include <QPushButton>

#include <utility>

namespace lexmera {

namespace {

// Passed to ListToolWidget as the label of the tab's time for the whole search.
const QString kTimeLabel = QStringLiteral("Time taken (creating collocate results): ");

} // namespace

// The two table names go to placeParts with the viewer's table. The controller's start signal runs
// findHitsAI, and a double click in the viewer is passed on as the collocate text and its ids.
Collocate::Collocate(QWidget *mainWindow, const QString &corpusPath)
    : ListToolWidget(QStringLiteral("Collocate"), mainWindow, kTimeLabel, corpusPath),
      m_controller(new collocate::Controller(this)), m_viewer(new collocate::Viewer(this))
{
    qRegisterMetaType<CollocateResult>();
    placeParts(m_controller, m_viewer, m_viewer->tableWidget,
               {QStringLiteral("collocates_info"), QStringLiteral("collocates")});
    connect(m_controller, &SearchBarFrame::signalStart, this, &Collocate::findHitsAI);
    connect(m_viewer, &collocate::Viewer::doubleClickAction, this,
            [this](const QString &collocate, const QString &ids) {
                emit doubleClickAction(collocate, ids);
            });
}

Collocate::~Collocate() = default;

SettingsModule &Collocate::getSettings()
{
    return collocate_settings::module();
}

// Empties the viewer's table, then resets the controller's search.
void Collocate::clear_tool()
{
    m_viewer->clear_view();
    m_controller->clear_search();
}

void Collocate::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    setFocus();
}

// fillSearchRecords fills the query, context and SQL parts from the tab's controllers and the
// advanced search settings. The rest comes from the tab's own controls and preferences.
Collocate::Records Collocate::buildRecords() const
{
    Records r;
    const SettingsClass &controllers = collocate_settings::Controllers();
    const SettingsClass &prefs = collocate_settings::Preferences();
    fillSearchRecords(SearchRecordSources{controllers, dialog_adv_search_settings::Controllers(),
                                          corpus_path, true},
                      r.params, r.context, r.sql);
    r.params.span_left = controllers.toInt(QStringLiteral("spinBoxCollocateSpanFrom"));
    r.params.span_right = controllers.toInt(QStringLiteral("spinBoxCollocateSpanTo"));
    // Under right-to-left text the two spans trade places: From 3 and To 5 give span_left 5 and
    // span_right 3.
    if (Global::Direction().toBool(QStringLiteral("radioButtonRTL")))
        std::swap(r.params.span_left, r.params.span_right);
    r.params.min_freq = controllers.toInt(QStringLiteral("spinBoxCollocateMinFreq"));
    r.params.min_range = controllers.toInt(QStringLiteral("spinBoxCollocateMinRange"));
    r.params.likelihood_measure = prefs.toString(QStringLiteral("comboBoxProbStat"));
    r.params.likelihood_measure_threshold =
        prefs.toString(QStringLiteral("comboBoxProbStatThreshold"));
    r.params.effect_size_measure = prefs.toString(QStringLiteral("comboBoxEffectStat"));
    r.params.effect_size_measure_threshold =
        prefs.toString(QStringLiteral("comboBoxEffectStatThreshold"));
    // Three decimal places when the statistics setting gives none.
    r.params.float_precision =
        Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    r.params.list_type = prefs.toString(QStringLiteral("comboBoxListType")).toLower();
    // The combo box holds a display label. sortKeyOfLabel turns it into the key that
    // collocateOrderSql accepts or refuses.
    r.params.sort_by = collocate_settings::sortKeyOfLabel(
        controllers.toString(QStringLiteral("comboBoxCollocateSortBy")));
    r.params.invert_order = controllers.toBool(QStringLiteral("checkBoxCollocateInvert"));
    takeCollocateRunCopies(r.params);
    return r;
}

void Collocate::findHits()
{
    Records records = buildRecords();
    // A refused query only gets a warning: the earlier results stay on screen and no run is
    // marked.
    const QString refusal = startRefusal(records.params.search_query);
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    m_viewer->clear_view();
    markRunStart();

    // The worker gets copies of the records and is handed to m_runner, which runs it on a thread
    // of its own.
    auto worker = std::make_unique<SearcherCollocate>(records.params, records.context, records.sql);
    // The worker's own time reaches the main window first; the tab's time of
    // the whole search follows at the thread's end.
    connect(worker.get(), &SearchWorker::signalTime, this, &ToolWidget::signalTime);
    // Each result reaches showResults, which passes it whole to the viewer.
    connect(worker.get(), &SearcherCollocate::signalResult, this, &Collocate::showResults);
    startWorker(m_runner, std::move(worker));
}

void Collocate::showResults(const CollocateResult &result)
{
    m_viewer->show_results(result);
}

} // namespace lexmera
