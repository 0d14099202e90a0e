// One modal warning box at a time, in arrival order.
#include "widgets/warning_queue.h"

#include "widgets/message_box_parent.h"

#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace lexmera {

const char *const kNoHitsFound = "No hits found!";

bool searchRunHasWarned(const QWidget *view)
{
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        if (const auto *queue = w->findChild<WarningQueue *>(QString(), Qt::FindDirectChildrenOnly))
            return queue->runHasWarned();
    }
    return false;
}

WarningQueue::WarningQueue(QWidget *boxParent) : QObject(boxParent), m_boxParent(boxParent) {}

void WarningQueue::showWarning(const QString &message)
{
    const QString text = message.trimmed();
    if (text.isEmpty())
        return;
    // One failure reported twice (say by the two corpora of a keyword run)
    // is one box.
    if (m_queue.contains(text) || (m_box && m_box->text() == text))
        return;
    m_queue << text;
    if (!m_scheduled && !m_box)
        scheduleDisplay();
}

void WarningQueue::showRunWarning(const QString &message)
{
    if (!message.trimmed().isEmpty())
        m_runWarned = true;
    showWarning(message);
}

void WarningQueue::scheduleDisplay()
{
    m_scheduled = true;
    QTimer::singleShot(0, this, &WarningQueue::displayNext);
}

void WarningQueue::displayNext()
{
    m_scheduled = false;
    if (m_queue.isEmpty() || m_box)
        return;
    const QString text = m_queue.takeFirst();
    // Shown without a nested event loop: the box reports its end, and the
    // next message waits for it. It opens over the window the user is in
    // by now, which need not be the tab's.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), text,
                                QMessageBox::Ok, messageBoxParent(m_boxParent));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    m_box = box;
    connect(box, &QMessageBox::finished, this, [this] {
        m_box = nullptr;
        if (!m_queue.isEmpty())
            scheduleDisplay();
    });
    // A box gone with the window it opened over never reports its end.
    connect(box, &QObject::destroyed, this, [this] {
        if (!m_box && !m_scheduled && !m_queue.isEmpty())
            scheduleDisplay();
    });
    box->show();
    emit warningShown(text);
}

} // namespace lexmera
