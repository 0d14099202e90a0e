// SearchToolWidget: what every search tab shares beyond the tool contract:
// the warning queue, the "AI Search" entry (one request at a time in a thread
// of its own, its answer folded into the search term, its warnings merged
// into one box), the timing of a run and the end of a run. The tabs derive
// from it and add their records, worker and viewer; the search bar is found
// by the object names of its controls (pushButtonStart, comboBoxSearchTerm,
// checkBoxAISearch). Interface thread only.
#pragma once

#include "ai/ai_params.h"
#include "widgets/tool_widget.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

class QCloseEvent;
class QComboBox;
class QPushButton;

namespace lexmera {

class SearchWorker;
class SearchWorkerRunner;
class WarningQueue;

class SearchToolWidget : public ToolWidget
{
    Q_OBJECT
public:
    SearchToolWidget(const QString &label, QWidget *parent, const QString &corpusPath = QString());
    ~SearchToolWidget() override;

    // The tab's warning queue: one modal "Warning" box at a time.
    void showWarning(const QString &message);
    // A warning of the current run's worker (its result then needs no "No
    // hits found!"); shown the same way.
    void showRunWarning(const QString &message);
    WarningQueue *warningQueue() const { return m_warnings; }

    // Makes the worker of one "AI Search" request for PARAMS and attaches it
    // to TAB and THREAD with attachAiWorker. The default makes the AI
    // service's AISearchWorker; tests give a fake. Null restores the default.
    using AiWorkerFactory =
        std::function<QObject *(const AIParams &params, SearchToolWidget *tab, QThread *thread)>;
    static void setAiWorkerFactory(AiWorkerFactory factory);

    // Moves WORKER (a type with run(), signalResponse, signalWarning and
    // signalFinished) into THREAD and connects it to TAB.
    template <class Worker>
    static void attachAiWorker(Worker *worker, SearchToolWidget *tab, QThread *thread);

    // The "AI Search" entry, the slot of the bar's signalStart: with "AI
    // Search" off it runs findHits; otherwise one request with the tab's
    // system prompt and the trimmed search term.
    void findHitsAI();

    // The request's reports, delivered on the interface thread.
    void handleAiResponse(const QString &answer);
    void collectAiWarning(const QString &message);
    void handleAiFinished();

    // The request's warnings without repeats, in first-seen order, the
    // generic failure text GENERIC dropped when another text came too,
    // joined with a blank line and trimmed.
    static QString combineAiWarnings(const QStringList &warnings,
                                     const QString &generic = aiPromptFailure());
    // "The prompt could not be processed": the generic failure text that the
    // merged AI warning of every tab but KWIC drops.
    static QString aiPromptFailure();
    // The generic failure text this tab's merged AI warning drops; KWIC's is
    // the AI service's "The request could not be completed. Please try
    // again.".
    virtual QString aiGenericFailure() const;

    // The first refusal of a search start, in the shared order, or empty
    // text: a run in progress (also one whose end is not handled yet), no
    // corpus, an empty term (when the tab needs one).
    QString startRefusal(const QString &searchQuery, bool needsTerm = true) const;
    // Whether a run's thread has ended but the tab has not handled its end
    // yet; such a run still counts as in progress. False unless the tab's
    // runner tells.
    virtual bool runEndPending() const { return false; }

    // A run starts: its clock starts (its end reports the seconds since) and
    // the warning queue takes the warnings that follow as the run's own.
    void markRunStart();
    double secondsSinceRunStart() const;

    // The search bar's Start button and search box (nullptr before the tab
    // has a bar).
    QPushButton *startButton() const;
    QComboBox *searchBox() const;

protected:
    // Starts WORKER (its result already connected) on RUNNER: its progress,
    // status and warnings reach the tab, the corpus manager's delete check
    // finds the run's corpus in its "corpus_path" property, objThread and
    // obj name the run, and Start stays disabled until finishRun.
    void startWorker(SearchWorkerRunner *runner, std::unique_ptr<SearchWorker> worker);
    // End of a run: Start enabled again (unless an AI request still runs),
    // then signalTime with LABEL and the run's seconds.
    void finishRun(const QString &label);
    // Before the AI request goes out (KWIC adds the text to its history).
    virtual void beforeAiRequest() {}
    // endAiRequest, then the tool's own close.
    void closeEvent(QCloseEvent *event) override;

private:
    WarningQueue *m_warnings;
    QStringList m_aiWarnings;
    QElapsedTimer m_runTimer;
};

template <class Worker>
void SearchToolWidget::attachAiWorker(Worker *worker, SearchToolWidget *tab, QThread *thread)
{
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &Worker::run);
    QObject::connect(worker, &Worker::signalResponse, tab, &SearchToolWidget::handleAiResponse);
    QObject::connect(worker, &Worker::signalWarning, tab, &SearchToolWidget::collectAiWarning);
    QObject::connect(worker, &Worker::signalFinished, thread, &QThread::quit);
    QObject::connect(worker, &Worker::signalFinished, tab, &SearchToolWidget::handleAiFinished);
}

} // namespace lexmera
