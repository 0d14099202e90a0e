// The "KWIC" tab widget.
#include "tools/kwic/ui/kwic.h"

#include "base/api_key_store.h"
#include "base/dot_env.h"
#include "base/global.h"
#include "corpus/store/connection.h"
#include "corpus/store/sqlite_db.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/list_types.h"
#include "corpus/tables/media_tables.h"
#include "search/query_processor.h"
#include "tools/kwic/engine/get_file_kwic_hits.h"
#include "tools/kwic/engine/kwic_runner.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/engine/kwic_tables.h"
#include "tools/kwic/engine/searcher_kwic.h"
#include "tools/kwic/ui/kwic_controller.h"
#include "tools/kwic/ui/kwic_media.h"
#include "tools/kwic/ui/kwic_records.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "tools/kwic/ui/kwic_viewer.h"
#include "widgets/pagination_controller.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {

namespace {

const QString kTimeLabel = QStringLiteral("Time taken (creating KWIC results): ");

bool explainQueryPlans()
{
    return environmentOrDotEnv(dotEnvPath(), QStringLiteral("LEXMERA_KWIC_EXPLAIN")).trimmed() ==
           QLatin1String("1");
}

} // namespace

Kwic::Kwic(QWidget *mainWindow, const QString &corpusPath)
    : SearchToolWidget(QStringLiteral("KWIC"), mainWindow, corpusPath),
      m_controller(new kwic::Controller(this)), m_viewer(new kwic::Viewer(this)),
      m_runner(new KwicRunner(this)), m_media(new KwicMedia(this))
{
    qRegisterMetaType<KwicSearchResult>();
    controller = m_controller;
    viewer = m_viewer;
    setAutoFillBackground(true);
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(m_viewer, 1);
    box->addWidget(m_controller, 0);

    connect(m_controller, &SearchBarFrame::signalStart, this, &Kwic::findAIHits);
    connect(m_controller, &SearchBar::valueChanged, this, &Kwic::handleControllerValueChanged);
    connect(m_viewer, &kwic::Viewer::doubleClickAction, this, &Kwic::get_jump_values);
    connect(m_viewer, &kwic::Viewer::signalPageRequested, this, &Kwic::fetchPage);
    connect(m_viewer, &kwic::Viewer::mediaAction, m_media, &KwicMedia::play_media_for_hit);
    connect(m_viewer, &kwic::Viewer::signalDisplayedRowsChanged, m_media,
            &KwicMedia::update_image_gallery);
    connect(m_runner, &KwicRunner::runFinished, this, &Kwic::threadFinished);
    updateInterface();
}

Kwic::~Kwic() = default;

SettingsModule &Kwic::getSettings()
{
    return kwic_settings::module();
}

void Kwic::stopRun()
{
    m_pendingPage.reset();
    if (m_runner->isRunning()) {
        m_dropFinishedRun = true;
        ++m_generation; // reports of the stopped run no longer match
        m_runner->stop();
    }
}

void Kwic::setCorpusPath(const QString &path)
{
    if (path != corpus_path) {
        stopRun();
        m_pagingRecord.reset();
        m_shownRunId.reset();
        m_shownStored = false;
        results.reset();
    }
    corpus_path = path;
    if (path.isEmpty()) {
        media_support.clear();
        media_enabled = false;
        iav_supports_images = false;
        m_viewer->set_media_enabled(false);
        m_media->hideGallery();
    }
    update_full_regex_capability();
}

void Kwic::set_format_and_list_types()
{
    SettingsClass &prefs = kwic_settings::Preferences();
    if (corpus_path.isEmpty()) {
        prefs.set(QStringLiteral("comboBoxListTypes"), QStringList());
        prefs.set(QStringLiteral("comboBoxListType"), QString());
        media_support.clear();
        media_enabled = false;
        iav_supports_images = false;
        return;
    }
    QString indexerType = QStringLiteral("type");
    media_support.clear();
    iav_supports_images = false;
    bool iavTables = false;
    // Waits for a writer's lock as every read of a picked corpus does.
    if (auto db = connect_with_busy_timeout(corpus_path, DEFAULT_DB_LOCK_TIMEOUT_SECONDS,
                                            SqliteDb::Mode::ReadOnly)) {
        if (auto info = readCorpusInfo(*db)) {
            if (info->contains(QStringLiteral("indexer_type")))
                indexerType = info->text(QStringLiteral("indexer_type"));
            media_support = info->text(QStringLiteral("media_support")).trimmed().toLower();
        }
        if (media_support == QLatin1String(kMediaSupportIav) && has_iav_schema(*db)) {
            iavTables = true;
            iav_supports_images = has_iav_asset_type(*db, QStringLiteral("image"));
        }
    }
    media_enabled = media_support == QLatin1String("youtube") || iavTables;
    m_viewer->set_media_enabled(media_enabled);
    const QStringList types = listTypesForIndexerType(indexerType);
    prefs.set(QStringLiteral("comboBoxListTypes"), types);
    if (prefs.toString(QStringLiteral("comboBoxListType")).isEmpty())
        prefs.set(QStringLiteral("comboBoxListType"), types.value(0));
    update_full_regex_capability();
}

void Kwic::update_full_regex_capability()
{
    m_controller->update_full_regex_capability(corpus_path);
}

void Kwic::clear_tool()
{
    stopRun();
    m_pagingRecord.reset();
    m_shownRunId.reset();
    m_shownStored = false;
    results.reset();
    m_viewer->clearResult();
    m_controller->clear_search();
}

void Kwic::copy_contents()
{
    m_viewer->tableWidget->copyTableItems();
}

void Kwic::select_all_contents()
{
    m_viewer->tableWidget->selectAll();
}

std::optional<SavedContents> Kwic::save_contents()
{
    return SavedContents{QStringLiteral(".txt"), m_viewer->tableWidget->contentsText(), QImage()};
}

QStringList Kwic::get_headers() const
{
    return m_viewer->tableWidget->getHeaders();
}

void Kwic::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    updateInterface();
    setFocus();
}

void Kwic::setFocus()
{
    m_controller->comboBoxSearchTerm->setFocus();
}

void Kwic::toggle_file_view_setting()
{
    SettingsClass &prefs = kwic_settings::Preferences();
    prefs.set(QStringLiteral("checkBoxHideFileName"),
              !prefs.toBool(QStringLiteral("checkBoxHideFileName")));
}

QString Kwic::aiGenericFailure() const
{
    return QStringLiteral("The request could not be completed. Please try again.");
}

void Kwic::beforeAiRequest()
{
    QComboBox *box = m_controller->comboBoxSearchTerm;
    const QSignalBlocker blocker(box);
    const QString text = box->currentText();
    box->addItem(text);
    box->setEditText(text);
}

void Kwic::showEvent(QShowEvent *event)
{
    SearchToolWidget::showEvent(event);
    QTimer::singleShot(1, this, &Kwic::after_show);
}

void Kwic::after_show()
{
    // Widening by a pixel and back makes the table lay its columns out anew.
    resize(width() + 1, height());
    resize(width() - 1, height());
}

void Kwic::startWorker(std::unique_ptr<SearcherKwic> worker, void (SearcherKwic::*entry)(),
                       RunKind kind)
{
    const quint64 run = ++m_generation;
    SearcherKwic *w = worker.get();
    connect(w, &SearcherKwic::signalProgress, this, [this, run](int value) {
        if (isCurrentRun(run))
            emit signalProgress(value);
    });
    connect(w, &SearcherKwic::signalTime, this, [this, run](const QString &label, double s) {
        if (isCurrentRun(run))
            emit signalTime(label, s);
    });
    if (kind != RunKind::CollocateView) {
        connect(w, &SearcherKwic::signalStatus, this, [this, run](const QString &text) {
            if (!isCurrentRun(run))
                return;
            m_runStatusShown = true;
            emit signalStatus(text);
        });
    }
    connect(w, &SearcherKwic::signalWarning, this, [this, run](const QString &text) {
        if (isCurrentRun(run))
            showRunWarning(text);
    });
    connect(w, &SearcherKwic::signalResult, this,
            [this, run, kind](const KwicSearchResult &result) {
                if (!isCurrentRun(run))
                    return;
                m_runDelivered = true;
                // A page is shown only from the result of the search shown:
                // the stored one may be another search's (its own store
                // failed, or a search elsewhere replaced it), whatever its
                // total.
                if (kind == RunKind::Page && (!m_pagingRecord || result.run_id == 0 ||
                                              result.run_id != m_pagingRecord->run_id)) {
                    m_pagingRecord.reset();
                    m_viewer->restoreShownPage();
                    showWarning(shownHitsGoneText());
                    return;
                }
                showResults(result);
            });
    connect(w, &SearcherKwic::signalStored, this, [this, run](qint64 runId) {
        if (isCurrentRun(run) && m_shownRunId == int64_t(runId))
            m_shownStored = true;
    });
    // The total is known before the page: it goes where the total stands.
    connect(w, &SearcherKwic::signalHitCount, this, [this, run](qint64 count) {
        if (isCurrentRun(run))
            m_viewer->labelTotalHits->setText(QString::number(count));
    });
    // The corpus manager's delete check reads the run's corpus here.
    w->setProperty("corpus_path", corpus_path);
    if (QPushButton *start = startButton())
        start->setEnabled(false);
    m_runKind = kind;
    m_runDelivered = false;
    m_runStatusShown = false;
    emit signalProgress(-1);
    m_runner->start(std::move(worker), entry);
    objThread = m_runner->thread();
    obj = m_runner->worker();
}

void Kwic::findHits()
{
    kwic::KwicRecords records = kwic::buildKwicRecords(
        corpus_path, m_viewer->paginationController->getPageSizeAsInteger(), explainQueryPlans());
    QString refusal = startRefusal(records.params.search_query);
    if (refusal.isEmpty() && !records.params.search_with_full_regex) {
        const QVector<int> lengths =
            QueryProcessor(QueryRecord(static_cast<const Params &>(records.params)))
                .get_query_lengths();
        const int window =
            lengths.isEmpty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
        if (window > records.params.span_size)
            refusal = QStringLiteral("The number of search terms exceeds the span size setting.");
    }
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    // The start is taken once the search is accepted: a refused start must
    // not change the time of a run that is still going.
    markRunStart();
    m_viewer->clear_view();
    // The run id names the result this search stores; its pages are read
    // from that result only.
    records.params.run_id = kwic::newKwicRunId();
    auto worker = std::make_unique<SearcherKwic>();
    worker->configure_start(records.params, records.context, records.sql);
    m_pagingRecord = records.params;
    m_shownRunId = records.params.run_id;
    m_shownStored = false;
    startWorker(std::move(worker), &SearcherKwic::run_start, RunKind::Search);
}

void Kwic::fetchPage(int pageStart, int pageSize)
{
    // A run that has shown its result may still be storing the rest of it:
    // the page waits for it. Before that, the page belongs to a result that
    // is being replaced.
    if (m_pagingRecord && isSearchRunning() && m_runDelivered) {
        m_pendingPage = std::make_pair(pageStart, pageSize);
        return;
    }
    if (!m_pagingRecord || isSearchRunning()) {
        m_viewer->restoreShownPage();
        return;
    }
    markRunStart();
    auto worker = std::make_unique<SearcherKwic>();
    KwicParams record = *m_pagingRecord;
    record.page_start = pageStart;
    record.page_size = pageSize;
    worker->configure_fetch_page(record, pageStart, pageSize);
    startWorker(std::move(worker), &SearcherKwic::run_fetch_page, RunKind::Page);
}

void Kwic::findHitsForCollocateTool(const QString &collocate, const QString &ids)
{
    if (isSearchRunning()) {
        showWarning(QStringLiteral("Wait for the previous action to finish."));
        return;
    }
    markRunStart();
    const KwicParams record = kwic::buildCollocateRecord(corpus_path);
    m_viewer->clear_view();
    // The view replaces the stored result: the last search has no pages left.
    m_pagingRecord.reset();
    m_shownRunId = 0;
    m_shownStored = false;
    auto worker = std::make_unique<SearcherKwic>();
    worker->configure_collocate_view(collocate, ids, record);
    startWorker(std::move(worker), &SearcherKwic::run_collocate_view, RunKind::CollocateView);
}

void Kwic::threadFinished()
{
    // The status bar no longer shows a step of a run that has ended (the
    // list tabs leave it as empty at theirs).
    if (m_runStatusShown) {
        m_runStatusShown = false;
        emit signalStatus(QString());
    }
    // An export that waited for this run goes first: a page asked for
    // meanwhile only reads.
    startWaitingExport();
    const bool pageNotRead = m_runKind == RunKind::Page && !m_runDelivered;
    // The count of a search comes before its first page: a search that
    // ended without a page (it failed, a damaged corpus among the causes, or
    // was stopped) leaves no count of hits that the viewer does not show.
    if (m_runKind != RunKind::Page && !m_runDelivered)
        m_viewer->labelTotalHits->setText(QStringLiteral("0"));
    if (m_dropFinishedRun) {
        // A stopped run reports nothing, its time included.
        m_dropFinishedRun = false;
        m_pendingPage.reset();
        if (!isAiRunning()) {
            if (QPushButton *start = startButton())
                start->setEnabled(true);
        }
        emit signalProgress(100);
        return;
    }
    KwicTableWidget *table = m_viewer->tableWidget;
    if (QPushButton *start = startButton(); start && !isAiRunning())
        start->setEnabled(true);
    table->selectRow(0);
    table->clearSelection();
    finishRun(kTimeLabel);
    QScrollBar *bar = table->horizontalScrollBar();
    bar->setValue((bar->maximum() - bar->minimum()) / 2);
    // A page that could not be read leaves the bar on the page shown.
    if (pageNotRead)
        m_viewer->restoreShownPage();
    if (m_pendingPage) {
        const auto [pageStart, pageSize] = *m_pendingPage;
        m_pendingPage.reset();
        fetchPage(pageStart, pageSize);
    }
}

QString Kwic::shownHitsGoneText() const
{
    // A result that was stored and is gone was replaced by another search;
    // one that never was could not be stored, whatever the corpus holds now.
    return QString::fromLatin1(m_shownStored ? kKwicHitsReplaced : kKwicHitsNotStored);
}

void Kwic::showResults(const KwicSearchResult &result)
{
    QElapsedTimer timer;
    timer.start();
    results = result;
    kwic::RenderOptions options;
    options.sortColors = kwic::sortColumnColors();
    options.mainColor = kwic::mainHitColor();
    options.hideHit = kwic_settings::Preferences().toBool(QStringLiteral("checkBoxHideHit"));
    const QVector<kwic::DisplayRow> rows = kwic::renderDisplayRows(result.rows, options);
    const bool hasKpf = result.rows.columnIndex(QStringLiteral("KPF")) >= 0;

    // A random set over several alternatives can hold more hits than the
    // one page its size sets: the page bar then stays, so all stay reachable.
    const int pageSize = m_viewer->paginationController->getPageSizeAsInteger();
    if (result.server_paged && pageSize > 0 && result.hit_count > pageSize)
        m_viewer->paginationController->show();

    m_viewer->show_results(rows, hasKpf, media_enabled, result.hit_count, result.server_paged,
                           result.has_page_fields ? result.page_start : 1);
    m_viewer->labelTotalHits->setText(QString::number(result.hit_count));
    emit signalTime(QStringLiteral("Time taken (Step 4b: render viewer):"),
                    timer.nsecsElapsed() / 1e9);
}

void Kwic::refresh_results()
{
    if (results)
        showResults(*results);
}

void Kwic::get_jump_values(qint64 docId, const QVector<qint64> &positions)
{
    FileKwicHitsRecord record;
    record.corpus_path = corpus_path;
    record.doc_id = docId;
    for (qint64 p : positions)
        record.hit_id_range << int64_t(p);
    GetFileKWICHits reader(record);
    connect(&reader, &GetFileKWICHits::signalWarning, this, &Kwic::showWarning);
    const FileKwicHits hits = reader.get_hits();
    reader.close();
    JumpValues values;
    values.docId = docId;
    for (const auto &hit : hits.hits) {
        QVector<qint64> one;
        for (int64_t id : hit)
            one << qint64(id);
        values.hits << one;
    }
    values.position = hits.clicked_index;
    emit doubleClickAction(values);
}

void Kwic::handleControllerValueChanged(QWidget *control)
{
    updateInterface();
    if (!control)
        return;
    const QString name = control->objectName();
    if (name == QLatin1String("checkboxGroupKPFSingletons") ||
        name == QLatin1String("checkboxCollapseKPFGroups")) {
        if (results)
            refresh_results();
        return;
    }
    if ((name == QLatin1String("comboBoxSortOption") ||
         name == QLatin1String("comboBoxSortStyle")) &&
        !corpus_path.isEmpty() &&
        !m_controller->comboBoxSearchTerm->currentText().trimmed().isEmpty())
        findAIHits();
}

void Kwic::updateInterface()
{
    PaginationController *bar = m_viewer->paginationController;
    const int setSize =
        kwic::swap_label(
            kwic_settings::Controllers().toString(QStringLiteral("comboBoxRandomSetSize")), false)
            .toInt();
    if (setSize > 0) {
        const QString text = QStringLiteral("%1 hits").arg(setSize);
        if (bar->comboBoxPageSize->findText(text) < 0)
            bar->comboBoxPageSize->addItem(text);
        bar->comboBoxPageSize->setCurrentText(text);
        bar->hide();
    } else {
        bar->show();
    }
}

} // namespace lexmera
