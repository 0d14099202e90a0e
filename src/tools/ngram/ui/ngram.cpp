// The "N-Gram" tab widget.
#include "tools/ngram/ui/ngram.h"

#include "base/global.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/list_types.h"
#include "search/query_processor.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/engine/searcher_ngram.h"
#include "tools/ngram/ui/ngram_controller.h"
#include "tools/ngram/ui/ngram_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <QCloseEvent>
#include <QPushButton>

#include <algorithm>

namespace lexmera {

namespace {

// Implements the N-Gram tab on ListToolWidget by combining a Controller (the search bar) with a
// Viewer (the result table). The bar's signalStart is routed to findHitsAI. findHits builds the
// two records from the N-Gram Controllers and Preferences plus the advanced-search settings, and
// checks them for a refusal. Only then does it note the size and start of the run, reset the table
// columns and hand a SearcherNgram to m_runner. The worker's signalResult returns to showResults,
// which passes the rows on with the current precision and normalisation base. current_ngram_size
// ties the last run to the tables that save_datatables names.
const QString kTimeLabel = QStringLiteral("Time taken (creating ngram results): ");

} // namespace

Ngram::Ngram(QWidget *mainWindow, const QString &corpusPath)
    : ListToolWidget(QStringLiteral("N-Gram"), mainWindow, kTimeLabel, corpusPath),
      m_controller(new ngram::Controller(this)), m_viewer(new ngram::Viewer(this))
{
    // Registers NgramResult as a Qt meta-type so signalResult can carry it from the worker thread
    // over a queued connection.
    qRegisterMetaType<NgramResult>();
    placeParts(m_controller, m_viewer, m_viewer->tableWidget, {});
    // Every start request from the bar goes through findHitsAI, not straight to findHits.
    connect(m_controller, &SearchBarFrame::signalStart, this, &Ngram::findHitsAI);
    // The viewer's text is wrapped in a QVariant and re-emitted as the tab's own
    // doubleClickAction.
    connect(m_viewer, &ngram::Viewer::doubleClickAction, this,
            [this](const QString &text) { emit doubleClickAction(QVariant(text)); });
}

Ngram::~Ngram()
{
    // Stopping and waiting here means no worker or AI thread is still running while the tab's
    // members are destroyed.
    endRuns();
}

SettingsModule &Ngram::getSettings()
{
    return ngram_settings::module();
}

void Ngram::clear_tool()
{
    m_viewer->clear_view();
    m_controller->clear_search();
}

Status Ngram::save_datatables(const QString &zipPath)
{
    // Before any search has started, the size-2 table names are used; after a size-3 run the
    // export writes ngram_3_stats_info and ngram_3_stats.
    const int size = current_ngram_size.value_or(2);
    return startDataTableExport({QStringLiteral("corpus_info"),
                                 QStringLiteral("ngram_%1_stats_info").arg(size),
                                 QStringLiteral("ngram_%1_stats").arg(size)},
                                zipPath);
}

void Ngram::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    setFocus();
}

Ngram::Records Ngram::buildRecords() const
{
    Records r;
    const SettingsClass &controllers = ngram_settings::Controllers();
    const SettingsClass &prefs = ngram_settings::Preferences();
    // The n-gram search takes the term list of the advanced search and the
    // target's document filter; context and SQL terms do not apply.
    ContextParams context;
    SQLParams sql;
    fillSearchRecords(SearchRecordSources{controllers, dialog_adv_search_settings::Controllers(),
                                          corpus_path, true},
                      r.search, context, sql);
    r.ngram.corpus_path = corpus_path;
    r.ngram.only_true_ngrams = prefs.toBool(QStringLiteral("checkBoxOnlyTrueNgrams"));
    r.ngram.ngram_size = controllers.toInt(QStringLiteral("spinBoxNgramSize"));
    // The combo text is lower-cased before it reaches the worker.
    r.ngram.list_type = prefs.toString(QStringLiteral("comboBoxListType")).toLower();
    r.ngram.doc_filter_role = QStringLiteral("target");
    r.search.use_case = controllers.toBool(QStringLiteral("checkBoxCase"));
    r.search.open_slots = controllers.toInt(QStringLiteral("spinBoxOpenSlotSize"));
    // 3 decimals is the fallback passed to toInt when the global statistics setting has no value.
    r.search.float_precision =
        Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    r.search.min_freq = controllers.toInt(QStringLiteral("spinBoxNgramMinFreq"));
    r.search.min_range = controllers.toInt(QStringLiteral("spinBoxNgramMinRange"));
    r.search.invert_order = controllers.toBool(QStringLiteral("checkBoxNgramInvert"));
    // The combo shows display labels, while the worker needs keys; for example "Frequency" becomes
    // "freq".
    r.search.sort_by =
        ngram::sortKeyOfItem(controllers.toString(QStringLiteral("comboBoxNgramSortBy")));
    takeNgramRunCopies(r.ngram, r.search);
    return r;
}

QString Ngram::refusalOf(const Records &records) const
{
    // The generic start checks come first, so a busy tab or a missing corpus is reported before
    // the length check.
    const QString refusal = startRefusal(records.search.search_query, false);
    if (!refusal.isEmpty())
        return refusal;
    // A query alternative with more terms than the n-gram size is refused; for example, three
    // terms with size 2.
    return lengthRefusal(records.search, records.ngram.ngram_size,
                         QStringLiteral("The number of search terms exceeds the ngram size "
                                        "setting."));
}

void Ngram::findHits()
{
    // The records are rebuilt on every start, so the settings at click time define the run.
    Records records = buildRecords();
    const QString refusal = refusalOf(records);
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }
    markRunStart();
    // Set here and not in buildRecords, because save_datatables reads it and must see only a run
    // that actually started.
    current_ngram_size = records.ngram.ngram_size;
    // The columns are rebuilt from the bar's stored size and open slots before any row arrives.
    m_viewer->setupTable();

    auto worker = std::make_unique<SearcherNgram>(records.ngram, records.search);
    // The tab reports the time of the whole search at the thread's end; the
    // worker's own time is not passed on.
    connect(worker.get(), &SearcherNgram::signalResult, this, &Ngram::showResults);
    startWorker(m_runner, std::move(worker));
}

void Ngram::showResults(const NgramResult &result)
{
    // Precision and normalisation base are read when the result is shown, with 3 and 1000000 as
    // fallbacks.
    m_viewer->show_results(result,
                           Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3),
                           Global::Statistics().toInt(QStringLiteral("spinBoxNormFreq"), 1000000));
}

void Ngram::endRuns()
{
    // The search worker is stopped and waited for before the AI request is ended.
    m_runner->stopAndWait(-1);
    endAiRequest();
}

} // namespace lexmera
