// The "File View" tab widget.
#include "tools/file/ui/file.h"

#include "base/global.h"
#include "corpus/tables/corpus_info.h"
#include "corpus/tables/list_types.h"
#include "search/ui/advanced_search_settings.h"
#include "search/ui/search_records.h"
#include "search/worker_kit.h"
#include "tools/file/engine/file_rendering.h"
#include "tools/file/engine/file_settings.h"
#include "tools/file/engine/jump_to_hit.h"
#include "tools/file/engine/searcher_file.h"
#include "tools/file/ui/file_controller.h"
#include "tools/file/ui/file_viewer.h"

#include <QComboBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Hosts the File View tab: a viewer above a search bar, with a hit spin box that Ctrl+F and
// Ctrl+Shift+F step through. findHits builds FileParams for the active document and runs a
// SearcherFile on a worker runner. The worker's signals reach the tab only while its run number
// still equals m_generation, which dropRunningSearch raises. showResults stores the result and
// sets up the spin box. Each spin box change goes to changeHightlight, which renders again through
// JumpToHit from the cached rows with the chosen hit current. showFile runs the same worker
// synchronously for a given document and puts the given hits in place of its own.
const QString kTimeLabel = QStringLiteral("Time taken (creating file results): ");
const QString kWordListRefusal =
    QStringLiteral("Word list corpora do not contain source files to show in File View.");
// Holds the document id in the general settings; a null value means no file is selected.
const QString kActiveDoc = QStringLiteral("activeCorpusFileID");

SettingsClass &preferences()
{
    return *file_settings::module().find(QStringLiteral("Preferences"));
}

SettingsClass &controllers()
{
    return *file_settings::module().find(QStringLiteral("Controllers"));
}

} // namespace

File::File(QWidget *mainWindow, const QString &corpusPath)
    : SearchToolWidget(QStringLiteral("File View"), mainWindow, corpusPath),
      m_controller(new file_view::Controller(this)), m_viewer(new file_view::Viewer(this)),
      m_runner(new SearchWorkerRunner(this)),
      m_next(new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this)),
      m_previous(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")), this))
{
    qRegisterMetaType<FileSearchResult>();
    controller = m_controller;
    viewer = m_viewer;
    setAutoFillBackground(true);
    m_viewer->textEdit->setReadOnly(true);
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(m_viewer, 1);
    box->addWidget(m_controller, 0);

    connect(m_controller, &SearchBarFrame::signalStart, this, &SearchToolWidget::findHitsAI);
    // Every value change renders again, including the ones the code makes itself; setupSpinBox
    // blocks signals only while it resets the range.
    connect(m_controller->spinBoxFileHitLocation, qOverload<int>(&QSpinBox::valueChanged), this,
            &File::changeHightlight);
    connect(m_viewer, &file_view::Viewer::doubleClickAction, this, &File::get_jump_text);
    connect(m_runner, &SearchWorkerRunner::runFinished, this, &File::threadFinished);
    // Window shortcuts of a hidden tab do not fire: the keys act while the
    // tab is shown.
    connect(m_next, &QShortcut::activated, this, &File::search_forward);
    connect(m_previous, &QShortcut::activated, this, &File::search_backward);
    setupInterface();
}

File::~File() = default;

SettingsModule &File::getSettings()
{
    return file_settings::module();
}

QString File::listType() const
{
    // Lower-cased because the rendering functions compare list types in lower case.
    return preferences().toString(QStringLiteral("comboBoxListType")).toLower();
}

void File::dropRunningSearch()
{
    // Raising the number first makes every later signal of the old worker fail the run check. The
    // stop request is only sent when a worker is running.
    ++m_generation;
    if (m_runner->isRunning() && m_runner->worker())
        m_runner->worker()->requestStop();
}

void File::setCorpusPath(const QString &path)
{
    // Setting the same path again leaves a running search alone.
    if (path != corpus_path)
        dropRunningSearch();
    corpus_path = path;
    // The cached format is dropped, so isWordListCorpus reads the corpus info again.
    corpus_format.reset();
    update_full_regex_capability();
}

void File::set_format_and_list_types()
{
    if (corpus_path.isEmpty()) {
        ToolWidget::set_format_and_list_types();
        return;
    }
    // Stays "type" when the info cannot be read or has no indexer_type.
    QString indexerType = QStringLiteral("type");
    if (auto info = readCorpusInfo(corpus_path)) {
        corpus_format = info->text(QStringLiteral("format"));
        if (info->contains(QStringLiteral("indexer_type")))
            indexerType = info->text(QStringLiteral("indexer_type"));
    }
    const QStringList types = listTypesForIndexerType(indexerType);
    SettingsClass &prefs = preferences();
    prefs.set(QStringLiteral("comboBoxListTypes"), types);
    // An existing choice is kept; only an empty one takes the first list type.
    if (prefs.toString(QStringLiteral("comboBoxListType")).isEmpty())
        prefs.set(QStringLiteral("comboBoxListType"), types.value(0));
    update_full_regex_capability();
}

void File::update_full_regex_capability()
{
    m_controller->update_full_regex_capability(corpus_path);
}

bool File::isWordListCorpus()
{
    if (corpus_path.isEmpty())
        return false;
    // Once set_format_and_list_types has cached the format, no file is read; otherwise the info is
    // read on every call.
    if (corpus_format)
        return *corpus_format == QLatin1String(kFormatWordList);
    const auto info = readCorpusInfo(corpus_path);
    return info && info->text(QStringLiteral("format")) == QLatin1String(kFormatWordList);
}

void File::clear_tool()
{
    dropRunningSearch();
    m_viewer->clear_view();
    m_controller->clear_search();
    results.reset();
    // results is reset before this setValue, so the changeHightlight it may trigger returns at
    // once.
    m_controller->spinBoxFileHitLocation->setValue(0);
    m_controller->spinBoxFileHitLocation->setEnabled(false);
}

void File::copy_contents()
{
    m_viewer->textEdit->copy();
}

void File::select_all_contents()
{
    m_viewer->textEdit->selectAll();
}

std::optional<SavedContents> File::save_contents()
{
    // The saved text is the viewer's plain text, with the hit marks left out.
    return SavedContents{QStringLiteral(".txt"), m_viewer->textEdit->toPlainText(), QImage()};
}

void File::setupInterface()
{
    m_viewer->setupInterface();
    m_controller->setupInterface();
    results.reset();
    m_controller->spinBoxFileHitLocation->setValue(0);
    m_controller->spinBoxFileHitLocation->setEnabled(false);
    setFocus();
}

void File::setFocus()
{
    m_controller->comboBoxSearchTerm->setFocus();
}

FileParams File::baseParams(qint64 docId) const
{
    FileParams p;
    p.corpus_path = corpus_path;
    p.doc_id = docId;
    p.color = Global::Colors().toString(QStringLiteral("labelMainColor"));
    p.list_type = listType();
    p.list_types = preferences().toStringList(QStringLiteral("comboBoxListTypes"));
    // Defaults to true when the setting is absent.
    p.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    return p;
}

void File::findHits()
{
    const QVariant active = Global::General().get(kActiveDoc);
    FileParams params = baseParams(active.toLongLong());
    ContextParams context;
    SQLParams sql;
    // File View keeps the context spans as typed in right-to-left mode too.
    fillSearchRecords(
        {controllers(), dialog_adv_search_settings::Controllers(), corpus_path, false}, params,
        context, sql);

    // The first refusal found wins: the query check, then a word-list corpus, then no selected
    // file.
    QString refusal = startRefusal(params.search_query, false);
    if (refusal.isEmpty() && isWordListCorpus())
        refusal = kWordListRefusal;
    if (refusal.isEmpty() && Global::General().isNull(kActiveDoc))
        refusal = QStringLiteral("No file has been selected.");
    if (!refusal.isEmpty()) {
        showWarning(refusal);
        return;
    }

    markRunStart();
    m_viewer->clear_view();
    if (QPushButton *start = startButton())
        start->setEnabled(false);

    // Kept in m_runGeneration so that threadFinished can tell whether this run was dropped.
    const quint64 run = ++m_generation;
    m_runGeneration = run;
    auto worker = std::make_unique<SearcherFile>(params, context, sql);
    SearcherFile *w = worker.get();
    // Compares the captured run number with the current one; once dropRunningSearch raises
    // m_generation, the worker's signals are ignored.
    const auto current = [this, run] { return run == m_generation; };
    connect(w, &SearchWorker::signalProgress, this, [this, current](int v) {
        if (current())
            emit signalProgress(v);
    });
    connect(w, &SearchWorker::signalTime, this, [this, current](const QString &label, double s) {
        if (current())
            emit signalTime(label, s);
    });
    connect(w, &SearchWorker::signalStatus, this, [this, current](const QString &text) {
        if (current())
            emit signalStatus(text);
    });
    connect(w, &SearchWorker::signalWarning, this, [this, current](const QString &text) {
        if (current())
            showRunWarning(text);
    });
    connect(w, &SearcherFile::signalResult, this, [this, current](const FileSearchResult &result) {
        if (current())
            showResults(result);
    });
    // The corpus manager's delete check reads the run's corpus here.
    w->setProperty("corpus_path", corpus_path);
    m_runner->start(std::move(worker));
    objThread = m_runner->thread();
    obj = m_runner->worker();
}

bool File::runEndPending() const
{
    return m_runner->endPending();
}

void File::threadFinished()
{
    // A dropped run skips finishRun. Start is enabled again unless the AI run holds it, and
    // progress is set to 100.
    if (m_runGeneration != m_generation) {
        // A dropped run reports nothing, its time included.
        if (!isAiRunning()) {
            if (QPushButton *start = startButton())
                start->setEnabled(true);
        }
        emit signalProgress(100);
        return;
    }
    finishRun(kTimeLabel);
}

void File::showFile(qint64 docId, const QVector<QVector<qint64>> &hits, int position)
{
    if (isWordListCorpus()) {
        showWarning(kWordListRefusal);
        return;
    }
    FileParams params = baseParams(docId);
    // The worker runs synchronously on this thread, with no context or SQL record. The lambda's
    // reference to shown stays valid because the worker lives only within this call.
    SearcherFile worker(params);
    std::optional<FileSearchResult> shown;
    connect(&worker, &SearcherFile::signalResult,
            [&shown](const FileSearchResult &result) { shown = result; });
    // A document that cannot be read is reported instead of leaving the view
    // as it was without a word.
    connect(&worker, &SearchWorker::signalWarning, this, &SearchToolWidget::showWarning);
    worker.start();
    if (!shown)
        return;
    // The worker's own hits are replaced. When there are any, showResults sets the box to 1, which
    // renders again through changeHightlight with these hits.
    shown->hit_count = hits.size();
    shown->hit_ids = hits;
    showResults(*shown);
    if (position >= 0)
        m_controller->spinBoxFileHitLocation->setValue(position + 1);
}

void File::setupSpinBox(int hitCount)
{
    QSpinBox *box = m_controller->spinBoxFileHitLocation;
    if (hitCount == 0) {
        box->setValue(0);
        box->setEnabled(false);
        return;
    }
    box->setEnabled(true);
    // Blocked so that setRange and setValue(0) emit nothing. The later setValue(1) in showResults
    // is not blocked and renders hit 1.
    const QSignalBlocker blocker(box);
    box->setRange(0, hitCount);
    box->setValue(0);
}

void File::showResults(const FileSearchResult &result)
{
    results = result;
    m_viewer->show_results(result);
    setupSpinBox(result.hit_count);
    // The box was just set to 0 under the blocker, so 1 is a change: hit 0 becomes current and is
    // scrolled to.
    if (result.hit_count > 0) {
        m_controller->spinBoxFileHitLocation->setValue(1);
        m_controller->spinBoxFileHitLocation->setFocus();
    }
}

void File::changeHightlight(int value)
{
    if (!results)
        return;
    // The box counts from 1. A value of 3 selects hit_ids[2]; a value of 0 gives -1, so no hit is
    // current, every hit gets the plain style and nothing scrolls.
    const int k = value - 1;
    JumpParams p;
    p.corpus_path = corpus_path;
    p.doc_id = Global::General().get(kActiveDoc).toLongLong();
    p.hits = results->hit_ids;
    if (k >= 0 && k < results->hit_ids.size())
        p.hit = results->hit_ids[k];
    p.color = Global::Colors().toString(QStringLiteral("labelMainColor"));
    p.list_type = listType();
    p.list_types = preferences().toStringList(QStringLiteral("comboBoxListTypes"));
    // With cached rows present, JumpToHit opens no corpus connection.
    p.cached_file_rows = results->cached_file_rows;
    const bool scroll = p.hit.has_value();

    JumpToHit jump(std::move(p));
    connect(&jump, &JumpToHit::signalWarning, this, &SearchToolWidget::showWarning);
    results->file_contents = jump.get_output_text_tokens();
    jump.close();
    m_viewer->show_results(*results);
    if (scroll)
        m_viewer->scrollToHit(k);
}

void File::search_forward()
{
    QSpinBox *box = m_controller->spinBoxFileHitLocation;
    // QSpinBox clamps to its range, so at the last hit this changes nothing.
    box->setValue(box->value() + 1);
}

void File::search_backward()
{
    QSpinBox *box = m_controller->spinBoxFileHitLocation;
    // Stops at 0, the value for no current hit.
    if (box->value() > 0)
        box->setValue(box->value() - 1);
}

void File::get_jump_text(const QString &hitNumber)
{
    if (!results || results->hit_ids.isEmpty())
        return;
    bool ok = false;
    // The anchor text is the hit number, counted from 0.
    const int n = hitNumber.toInt(&ok);
    if (!ok || n < 0 || n >= results->hit_ids.size())
        return;
    const QVector<FileRow> &rows = results->cached_file_rows;
    const QString type = listType();
    QStringList parts;
    // For example, position 5 is used only when rows[5].doc_token_id is 5; other positions are
    // skipped.
    for (qint64 position : results->hit_ids[n]) {
        // Rows are kept in doc_token_id order from 0, so a position is its
        // row's index.
        if (position >= 0 && position < rows.size() && rows[int(position)].doc_token_id == position)
            parts << shownText(rows[int(position)], type);
    }
    // The parts are joined with a space, and each part already ends with its following text.
    emit doubleClickAction(QVariant(parts.join(QLatin1Char(' '))));
}

void File::showEvent(QShowEvent *event)
{
    SearchToolWidget::showEvent(event);
    // The layout is computed again once the tab is on screen.
    QTimer::singleShot(1, this, [this] {
        // Growing and then shrinking by one pixel forces a new layout and leaves the size as it
        // was.
        resize(width() + 1, height());
        resize(width() - 1, height());
    });
}

} // namespace lexmera
