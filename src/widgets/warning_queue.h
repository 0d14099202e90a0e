// WarningQueue: the warning boxes of a tab, one at a time. Messages that
// arrive together are queued and shown one after another, each in a modal
// box titled "Warning" that opens a turn of the event loop after the previous
// one closed; a message that is only white space is dropped. Every search
// tab keeps one (SearchToolWidget). Interface thread only.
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
    // BOX_PARENT parents the boxes (and this queue).
    explicit WarningQueue(QWidget *boxParent);

    // Trims MESSAGE; a non-empty one joins the queue, and a display is
    // scheduled unless one is already scheduled or showing.
    void showWarning(const QString &message);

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
};

} // namespace lexmera
