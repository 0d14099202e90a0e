// The "Plot" tab widget.
#include "tools/plot/ui/plot.h"

#include "base/global.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/plot/engine/get_file_plot_hits.h"
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/engine/searcher_plot.h"
#include "tools/plot/ui/plot_controller.h"
#include "tools/plot/ui/plot_viewer.h"
#include "tools/plot/ui/plot_viewer_classic.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// The worker's label, so the time this tab emits matches the worker's own report.
const QString kTimeLabel = QString::fromLatin1(kPlotTimeLabel);
// The headers returned when the view is the classic graphic one, which has no table to ask.
const QStringList kHeaders = {"Row",  "FileID",   "FilePath",   "FileTokens",
                              "Freq", "NormFreq", "Dispersion", "Plot"};

} // namespace

Plot::Plot(QWidget *mainWindow, const QString &corpusPath)
    : SearchToolWidget(QStringLiteral("Plot"), mainWindow, corpusPath),
      m_controller(new plot::Controller(this)), m_runner(new SearchWorkerRunner(this))
{
    // Registered here as well, because show_results receives the worker's result through a queued
    // connection.
    qRegisterMetaType<PlotSearchResult>();
    controller = m_controller;
    setAutoFillBackground(true);
    connect(m_controller, &SearchBarFrame::signalStart, this, &Plot::findHitsAI);
    // When the runner ends, threadFinished reports the time and enables the start button again.
    connect(m_runner, &SearchWorkerRunner::runFinished, this, &Plot::threadFinished);
    setupInterface();
}

Plot::~Plot() = default;

SettingsModule &Plot::getSettings()
{
    return plot_settings::module();
}

// Turns the set-size combo text into results_set: "All hits" gives "-1", and text with "random
// hits" gives its first number, so "100 random hits" gives "100". Any other text is passed through
// unchanged.
QString Plot::swap_label(const QString &text)
{
    if (text == QLatin1String("All hits"))
        return QStringLiteral("-1");
    if (text.contains(QLatin1String("random hits"))) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d+")).match(text);
        if (m.hasMatch())
            return m.captured();
    }
    return text;
}

plot::PlotView *Plot::makeView()
{
    plot::PlotView *view = nullptr;
    // The table view is the default when the preference is unset. Each new view is connected to
    // the zoom spin box again.
    if (plot_settings::Preferences().toBool(QStringLiteral("radioButtonViewStyleTable"), true))
        view = new plot_viewer::Viewer(this);
    else
        view = new plot_viewer_classic::Viewer(this);
    connect(m_controller->doubleSpinBoxZoomSize, qOverload<double>(&QDoubleSpinBox::valueChanged),
            view, &plot::PlotView::zoomPlots);
    return view;
}

void Plot::layOut()
{
    auto *box = static_cast<QVBoxLayout *>(layout());
    // Deleting a taken QLayoutItem frees only the layout's wrapper, not the widget. The view gets
    // all the stretch, and the controller keeps its size.
    while (box->count() > 0)
        delete box->takeAt(0);
    box->addWidget(m_view, 1);
    box->addWidget(m_controller, 0);
}

void Plot::setViewStyle()
{
    // The layout is emptied before the old view is deleted. The new view is placed only by a later
    // layOut, as setupInterface and show_results do.
    auto *box = static_cast<QVBoxLayout *>(layout());
    while (box->count() > 0)
        delete box->takeAt(0);
    delete m_view;
    m_view = makeView();
    // The base class's viewer pointer must follow m_view, or it would point at the deleted view.
    viewer = m_view;
}

void Plot::setupInterface()
{
    setViewStyle();
    m_view->setupInterface();
    m_controller->setupInterface();
    setFocus();
    layOut();
}

void Plot::setFocus()
{
    m_controller->comboBoxSearchTerm->setFocus();
}

void Plot::update_full_regex_capability()
{
    m_controller->update_full_regex_capability(corpus_path);
}

void Plot::setCorpusPath(const QString &path)
{
    corpus_path = path;
    update_full_regex_capability();
}

void Plot::set_format_and_list_types()
{
    update_full_regex_capability();
}

void Plot::clear_tool()
{
    m_view->clear_view();
    m_controller->clear_search();
}

void Plot::copy_contents()
{
    // The table copies its items. The graphic copies an image of its scene, and a null image with
    // items in the scene means it is too large. An empty scene copies nothing and shows no
    // warning.
    if (auto *table = qobject_cast<plot_viewer::Viewer *>(m_view)) {
        table->tableWidget->copyTableItems();
    } else if (auto *graphic = qobject_cast<plot_viewer_classic::Viewer *>(m_view)) {
        const QImage image = graphic->create_image_from_scene();
        if (!image.isNull())
            QApplication::clipboard()->setImage(image);
        else if (!graphic->graphicsScene->items().isEmpty())
            showWarning(QStringLiteral("The plot is too large to be copied as an image."));
    }
}

void Plot::select_all_contents()
{
    if (auto *table = qobject_cast<plot_viewer::Viewer *>(m_view))
        table->tableWidget->selectAll();
}

std::optional<SavedContents> Plot::save_contents()
{
    // The graphic view saves a PNG, or nothing when its image cannot be made. Any other view saves
    // the table's text, which is empty when there is no table.
    if (auto *graphic = qobject_cast<plot_viewer_classic::Viewer *>(m_view)) {
        const QImage image = graphic->create_image_from_scene();
        if (image.isNull()) {
            if (!graphic->graphicsScene->items().isEmpty())
                showWarning(QStringLiteral("The plot is too large to be saved as an image."));
            return std::nullopt;
        }
        return SavedContents{QStringLiteral(".png"), QString(), image};
    }
    auto *table = qobject_cast<plot_viewer::Viewer *>(m_view);
    return SavedContents{QStringLiteral(".txt"), table ? table->tableWidget->contentsText() : "",
                         QImage()};
}

Status Plot::save_datatables(const QString &zipPath)
{
    // The export includes the corpus record and both plot tables, so the search record travels
    // with its rows.
    return startDataTableExport(
        {QStringLiteral("corpus_info"), QStringLiteral("plots_info"), QStringLiteral("plots")},
        zipPath);
}

QStringList Plot::get_headers() const
{
    if (auto *table = qobject_cast<plot_viewer::Viewer *>(m_view))
        return table->tableWidget->getHeaders();
    return kHeaders;
}

Plot::Records Plot::buildRecords() const
{
    Records r;
    const SettingsClass &controllers = plot_settings::Controllers();
    const SettingsClass &prefs = plot_settings::Preferences();
    // The fields shared with the other search tools come first; the plot settings follow, with
    // defaults 1000000, 3 and 10 when unset.
    fillSearchRecords(SearchRecordSources{controllers, dialog_adv_search_settings::Controllers(),
                                          corpus_path, false},
                      r.params, r.context, r.sql);
    r.params.search_with_full_regex = controllers.toBool(QStringLiteral("checkBoxFullRegex"));
    r.params.norm_freq_scaler =
        Global::Statistics().toInt(QStringLiteral("spinBoxNormFreq"), 1000000);
    r.params.float_precision =
        Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    r.params.results_set =
        swap_label(controllers.toString(QStringLiteral("comboBoxRandomSetSize")));
    r.params.overlay = controllers.toBool(QStringLiteral("checkBoxOverlayPlots"));
    r.params.show_all = prefs.toBool(QStringLiteral("checkBoxShowAll"));
    r.params.bin_size = prefs.toInt(QStringLiteral("spinBoxBinSize"), 10);
    r.params.disp_measure = prefs.toString(QStringLiteral("comboBoxDispersionMeasure"));
    r.params.color = controllers.toString(QStringLiteral("colorOverlay"));
    r.params.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    r.order.sort_by = controllers.toString(QStringLiteral("comboBoxPlotSortBy"));
    r.order.invert_order = controllers.toBool(QStringLiteral("checkBoxPlotInvert"));
    return r;
}

void Plot::findHits()
{
    Records records = buildRecords();
    const QString refusal = startRefusal(records.params.search_query);
    // A refused start only warns: the view is left as it is and no worker is made.
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    markRunStart();
    m_view->clear_view();
    auto *worker = new SearcherPlot(records.params, records.context, records.sql, records.order);
    connect(worker, &SearcherPlot::signalResult, this, &Plot::show_results);
    // The worker is handed over as a unique_ptr; its result comes back through show_results.
    startWorker(m_runner, std::unique_ptr<SearchWorker>(worker));
}

void Plot::show_results(const PlotSearchResult &result)
{
    // An empty result keeps the view that findHits cleared. "No hits" is warned only when the run
    // has not already warned.
    if (result.files_with_hits == 0) {
        if (!searchRunHasWarned(this))
            showWarning(QString::fromLatin1(kNoHitsFound));
        return;
    }
    // A fresh view is built, so a changed style preference takes effect; its clickAction must be
    // connected again because the old view is gone.
    setViewStyle();
    connect(m_view, &plot::PlotView::clickAction, this, &Plot::get_jump_values);
    layOut();

    emit signalProgress(0);
    if (auto *table = qobject_cast<plot_viewer::Viewer *>(m_view)) {
        const int count = result.rows.size();
        // Progress rises by ten every STEP rows. With 25 rows STEP is 2, rows 2, 4, …, 24 emit,
        // and min holds the value at 100 after the tenth step.
        const int step = std::max(1, count / 10);
        int progress = 0;
        for (int i = 0; i < count; ++i) {
            table->add_plot(i, result.rows.at(i));
            if (i > 0 && i % step == 0) {
                progress = std::min(100, progress + 10);
                emit signalProgress(progress);
            }
        }
    } else if (auto *graphic = qobject_cast<plot_viewer_classic::Viewer *>(m_view)) {
        // The classic view takes every row at once and reports no progress.
        graphic->add_plots(result.rows);
    }
    m_view->zoomPlots(
        plot_settings::Controllers().toDouble(QStringLiteral("doubleSpinBoxZoomSize"), 1));
    m_view->labelTotalDocHits->setText(QString::number(result.files_with_hits));
    m_view->labelTotalHits->setText(QString::number(result.freq));
}

void Plot::get_jump_values(qint64 docId, const QVector<qint64> &positions)
{
    FilePlotHitsRecord record;
    record.corpus_path = corpus_path;
    record.doc_id = docId;
    for (const qint64 p : positions)
        record.hit_id_range << int64_t(p);
    // The reader runs on the GUI thread and is closed before its hits are turned into qint64
    // vectors for clickAction.
    GetFilePlotHits reader(record);
    connect(&reader, &GetFilePlotHits::signalWarning, this, &Plot::showWarning);
    const FilePlotHits hits = reader.get_hits();
    reader.close();
    JumpValues values;
    values.docId = docId;
    for (const QVector<int64_t> &hit : hits.hits) {
        QVector<qint64> one;
        one.reserve(hit.size());
        for (const int64_t id : hit)
            one << qint64(id);
        values.hits << one;
    }
    values.position = hits.position;
    emit clickAction(values);
}

bool Plot::runEndPending() const
{
    return m_runner->endPending();
}

void Plot::threadFinished()
{
    emit signalTime(kTimeLabel, secondsSinceRunStart());
    // The start button is left disabled while an AI search is still running.
    if (QPushButton *start = startButton(); start && !isAiRunning())
        start->setEnabled(true);
}

void Plot::showEvent(QShowEvent *event)
{
    SearchToolWidget::showEvent(event);
    // One pixel wider and back: the layout is computed again once shown.
    QTimer::singleShot(1, this, [this] {
        resize(width() + 1, height());
        resize(width() - 1, height());
    });
}

void Plot::closeEvent(QCloseEvent *event)
{
    // The worker is stopped and waited for before the widget's base close handling runs.
    m_runner->stopAndWait(-1);
    SearchToolWidget::closeEvent(event);
}

} // namespace lexmera
