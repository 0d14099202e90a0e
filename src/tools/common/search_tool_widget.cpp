// The shared frame of the search tabs: warning queue, "AI Search" entry and
// the end of a run.
#include "tools/common/search_tool_widget.h"

#include "ai/ai_search_worker.h"
#include "search/worker_kit.h"
#include "widgets/warning_queue.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QPushButton>
#include <QSet>

namespace lexmera {

namespace {

const QString kAiSearchField = QStringLiteral("checkBoxAISearch");
const QString kSearchTermField = QStringLiteral("comboBoxSearchTerm");

QObject *makeServiceWorker(const AIParams &params, SearchToolWidget *tab, QThread *thread)
{
    auto *worker = new AISearchWorker(params);
    SearchToolWidget::attachAiWorker(worker, tab, thread);
    return worker;
}

// One factory, held in a function-local static, serves every tab; replacing it affects all later
// requests.
SearchToolWidget::AiWorkerFactory &aiWorkerFactory()
{
    static SearchToolWidget::AiWorkerFactory factory = makeServiceWorker;
    return factory;
}

} // namespace

SearchToolWidget::SearchToolWidget(const QString &label, QWidget *parent, const QString &corpusPath)
    : ToolWidget(label, parent, corpusPath), m_warnings(new WarningQueue(this))
{
}

SearchToolWidget::~SearchToolWidget() = default;

void SearchToolWidget::showWarning(const QString &message)
{
    m_warnings->showWarning(message);
}

void SearchToolWidget::showRunWarning(const QString &message)
{
    m_warnings->showRunWarning(message);
}

// An empty function counts as null and brings back makeServiceWorker.
void SearchToolWidget::setAiWorkerFactory(AiWorkerFactory factory)
{
    aiWorkerFactory() = factory ? std::move(factory) : AiWorkerFactory(makeServiceWorker);
}

// Found by object name among the bar's children, so a bar must name its Start button
// "pushButtonStart".
QPushButton *SearchToolWidget::startButton() const
{
    return controller ? controller->findChild<QPushButton *>(QStringLiteral("pushButtonStart"))
                      : nullptr;
}

QComboBox *SearchToolWidget::searchBox() const
{
    return controller ? controller->findChild<QComboBox *>(kSearchTermField) : nullptr;
}

void SearchToolWidget::markRunStart()
{
    m_runTimer.start();
    m_warnings->beginRun();
}

// Before the first markRunStart the timer is invalid, and the reported time is 0.
double SearchToolWidget::secondsSinceRunStart() const
{
    return m_runTimer.isValid() ? m_runTimer.nsecsElapsed() / 1e9 : 0.0;
}

// The checks run in a fixed order, so a busy tab reports waiting even when no corpus is loaded
// either.
QString SearchToolWidget::startRefusal(const QString &searchQuery, bool needsTerm) const
{
    // A search would replace the tables an export is reading.
    if (isSearchRunning() || runEndPending() || isSavingDataTables())
        return QStringLiteral("Wait for the previous action to finish.");
    if (corpus_path.isEmpty())
        return QStringLiteral("No corpus has been loaded.");
    if (needsTerm && searchQuery.trimmed().isEmpty())
        return QStringLiteral("No search term has been entered.");
    return QString();
}

void SearchToolWidget::findHitsAI()
{
    SettingsModule &settings = getSettings();
    SettingsClass *controllers = settings.find(QStringLiteral("Controllers"));
    // Without a Controllers record, or with "AI Search" off, this is a plain search.
    if (!controllers || !controllers->toBool(kAiSearchField)) {
        findHits();
        return;
    }
    if (isAiRunning()) {
        showWarning(QStringLiteral("Wait for the previous AI action to finish."));
        return;
    }
    // The hook runs before Start is disabled and the request is built.
    beforeAiRequest();

    AIParams params;
    // The request is the tab's system prompt from Preferences plus the trimmed search term.
    params.messages = {
        {QStringLiteral("system"),
         settings.get(QStringLiteral("Preferences"), QStringLiteral("plainTextEditSystemPrompt"))
             .toString()},
        {QStringLiteral("user"), controllers->toString(kSearchTermField).trimmed()}};
    params.streamResponse = false;

    if (QPushButton *start = startButton())
        start->setEnabled(false);
    // Warnings left from an earlier request are dropped so the merged box covers this one only.
    m_aiWarnings.clear();
    // No parent: a request that outlives the tab ends and deletes itself.
    auto *thread = new QThread;
    // The factory moves the worker into the thread and connects its signals, all before the thread
    // starts.
    QObject *worker = aiWorkerFactory()(params, this, thread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Only a thread that is still the tab's current one clears aiThread and aiWorker, so an older
    // thread ending late cannot clear a newer request.
    connect(thread, &QThread::finished, this, [this, thread] {
        if (aiThread == thread) {
            aiThread = nullptr;
            aiWorker = nullptr;
        }
    });
    aiThread = thread;
    aiWorker = worker;
    thread->start();
}

// The answer becomes the search term and "AI Search" is turned off in the settings and on the bar,
// so the findHits that follows, and the next Start, run a plain search.
void SearchToolWidget::handleAiResponse(const QString &answer)
{
    const QString term = normalize_ai_search_response(answer);
    SettingsClass *controllers = getSettings().find(QStringLiteral("Controllers"));
    if (controllers) {
        controllers->set(kSearchTermField, term);
        controllers->set(kAiSearchField, false);
    }
    if (controller) {
        if (auto *box = controller->findChild<QCheckBox *>(kAiSearchField))
            box->setChecked(false);
    }
    if (QComboBox *box = searchBox())
        box->setCurrentText(term);
    findHits();
}

// Blank messages are ignored; repeats are removed later by combineAiWarnings.
void SearchToolWidget::collectAiWarning(const QString &message)
{
    if (!message.trimmed().isEmpty())
        m_aiWarnings << message;
}

// Start comes back only when no search is running, mirroring finishRun's check for an AI request.
void SearchToolWidget::handleAiFinished()
{
    if (!isSearchRunning()) {
        if (QPushButton *start = startButton())
            start->setEnabled(true);
    }
    const QString combined = combineAiWarnings(m_aiWarnings, aiGenericFailure());
    m_aiWarnings.clear();
    if (!combined.isEmpty())
        showWarning(combined);
}

QString SearchToolWidget::aiPromptFailure()
{
    return QStringLiteral("The prompt could not be processed");
}

QString SearchToolWidget::aiGenericFailure() const
{
    return aiPromptFailure();
}

// Example: ["A ", "A", generic] trims to the unique texts "A" and generic; with more than one, the
// generic is dropped, giving "A". The generic alone is kept.
QString SearchToolWidget::combineAiWarnings(const QStringList &warnings, const QString &generic)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &raw : warnings) {
        // "X " and "X" are one warning.
        const QString w = raw.trimmed();
        if (!w.isEmpty() && !seen.contains(w)) {
            seen.insert(w);
            unique << w;
        }
    }
    // GENERIC is removed only beside a more specific text, so a request that failed with nothing
    // else still reports it.
    if (unique.size() > 1)
        unique.removeAll(generic);
    return unique.join(QStringLiteral("\n\n")).trimmed();
}

// The seconds are measured from the last markRunStart.
void SearchToolWidget::finishRun(const QString &label)
{
    if (!isAiRunning()) {
        if (QPushButton *start = startButton())
            start->setEnabled(true);
    }
    emit signalTime(label, secondsSinceRunStart());
}

// A pending AI request is ended before the tool's own close.
void SearchToolWidget::closeEvent(QCloseEvent *event)
{
    endAiRequest();
    ToolWidget::closeEvent(event);
}

void SearchToolWidget::startWorker(SearchWorkerRunner *runner, std::unique_ptr<SearchWorker> worker)
{
    // The worker's signals are connected before runner->start, so no early progress, status or
    // warning is lost.
    connect(worker.get(), &SearchWorker::signalProgress, this, &SearchToolWidget::signalProgress);
    connect(worker.get(), &SearchWorker::signalStatus, this, &SearchToolWidget::signalStatus);
    connect(worker.get(), &SearchWorker::signalWarning, this, &SearchToolWidget::showRunWarning);
    worker->setProperty("corpus_path", corpus_path);
    if (QPushButton *start = startButton())
        start->setEnabled(false); // until finishRun
    runner->start(std::move(worker));
    // objThread and obj are read from the runner after start, once it holds the worker.
    objThread = runner->thread();
    obj = runner->worker();
}

} // namespace lexmera
