// WarningQueue: the warning boxes of a tab, one at a time. Messages that
// arrive together are queued and shown one after another, each in a modal
// box titled "Warning" that opens a turn of the event loop after the previous
// one closed; a message that is only white space is dropped, and so is one
// that is already waiting or on screen. The queue also knows whether the
// worker of the tab's current search run has warned: a run that reported an
// error shows that error alone, without "No hits found!" after it. Every search tab keeps
// one (SearchToolWidget). Interface thread only.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace lexmera {

class WarningQueue : public QObject
{
    Q_OBJECT
public:
    // BOX_PARENT parents this queue; each box opens over the window the user
    // is in when it is shown (messageBoxParent of BOX_PARENT).
    explicit WarningQueue(QWidget *boxParent);

    // Trims MESSAGE; a non-empty one that is neither waiting nor on screen
    // joins the queue, and a display is scheduled unless one is already
    // scheduled or showing.
    void showWarning(const QString &message);

    // A search run of the tab begins.
    void beginRun() { m_runWarned = false; }
    // A warning of the run's own worker: shown as showWarning shows it, and
    // the run counts as one that has warned.
    void showRunWarning(const QString &message);
    // Whether the run's worker has warned since beginRun (refusals of a
    // second start and other messages of the tab do not count).
    bool runHasWarned() const { return m_runWarned; }

    // Messages not yet shown, and the box on screen (nullptr when none).
    QStringList pending() const { return m_queue; }
    QMessageBox *currentBox() const { return m_box; }

signals:
    // A box has just been shown with MESSAGE.
    void warningShown(const QString &message);

private:
    void scheduleDisplay();
    void displayNext();

    QPointer<QWidget> m_boxParent;
    QStringList m_queue;
    bool m_scheduled = false;
    QPointer<QMessageBox> m_box;
    bool m_runWarned = false;
};

// The text a result view shows for an empty result.
extern const char *const kNoHitsFound; // "No hits found!"

// Whether the search run of the tab that holds VIEW (the nearest ancestor
// with a warning queue) has warned; a view outside such a tab: false. A view
// answers an empty result with kNoHitsFound only when this is false, so a
// failed search shows its error and nothing more.
bool searchRunHasWarned(const QWidget *view);

} // namespace lexmera
