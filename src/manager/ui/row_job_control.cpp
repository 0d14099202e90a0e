// Shared part of the library rows' job controls; see row_job_control.h.
#include "manager/ui/row_job_control.h"

#include "manager/ui/cell_button_group.h"
#include "manager/ui/circle_progress_widget.h"
#include "manager/ui/thread_keeper.h"
#include "widgets/svg_icon.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

namespace lexmera {

namespace {

constexpr unsigned long kWaitMs = 3000;

QPushButton *iconButton(QWidget *parent, const QString &icon, const QString &tooltip)
{
    auto *button = new QPushButton(parent);
    button->setIcon(get_icon_from_svg_with_color(interfaceIconPath(icon)));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setFixedWidth(40);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

RowJobControl::RowJobControl(const QString &startIcon, const QString &startTooltip,
                             const QString &stopTooltip, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->setAlignment(Qt::AlignCenter);
    m_startButton = iconButton(this, startIcon, startTooltip);
    m_ring = new CircleProgressWidget(this);
    m_stopButton = iconButton(this, QStringLiteral("circle-xmark-solid.svg"), stopTooltip);
    layout->addWidget(m_startButton);
    layout->addWidget(m_ring);
    layout->addWidget(m_stopButton);
    layout->addStretch();
    // The ring and stop button stay hidden until runInThread calls showRunning(true).
    m_ring->hide();
    m_stopButton->hide();

    // clicked is emitted before startJob, so its receivers run before the job starts.
    connect(m_startButton, &QPushButton::clicked, this, [this] {
        emit clicked();
        startJob();
    });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stopJob(); });
}

// A running worker is stopped with the bounded wait. releaseThread then hands any thread, whether
// finished or not, to ThreadKeeper::adopt.
RowJobControl::~RowJobControl()
{
    if (isRunning())
        stopWorker(true);
    releaseThread();
}

bool RowJobControl::isRunning() const
{
    // m_thread is a QPointer, so it reads null once the QThread has been deleted.
    return m_thread && m_thread->isRunning();
}

void RowJobControl::update_progress(int value)
{
    m_ring->update_progress(value);
}

void RowJobControl::clean_up(bool emit_signal)
{
    showRunning(false);
    if (emit_signal)
        emit signalFinished();
}

// m_stop is called only while a worker is held. The wait ends after kWaitMs even if the thread is
// still running, and the ring is hidden either way.
void RowJobControl::stopWorker(bool wait_for_thread)
{
    if (m_worker && m_stop)
        m_stop();
    if (wait_for_thread && m_thread)
        m_thread->wait(kWaitMs);
    showRunning(false);
}

// Using this as the timer's context drops the delayed clean_up if the control is destroyed within
// the 1000 ms.
void RowJobControl::finishWithFullRing()
{
    m_ring->update_progress(100);
    QTimer::singleShot(1000, this, [this] { clean_up(true); });
}

void RowJobControl::closeEvent(QCloseEvent *event)
{
    stopWorker(true);
    QWidget::closeEvent(event);
}

void RowJobControl::showRunning(bool running)
{
    m_ring->setVisible(running);
    m_stopButton->setVisible(running);
    // Resizes the control to fit whichever buttons are now visible.
    adjustSize();
}

// The members are cleared before anything else, so the control holds no thread or worker
// afterwards. Disconnecting stops the handed-over thread and worker from reaching this control.
// Without a thread, the worker is deleted here.
void RowJobControl::releaseThread()
{
    QThread *thread = m_thread;
    QObject *worker = m_worker;
    m_thread = nullptr;
    m_worker = nullptr;
    m_stop = nullptr;
    if (thread) {
        disconnect(thread, nullptr, this, nullptr);
        if (worker)
            disconnect(worker, nullptr, this, nullptr);
        ThreadKeeper::instance().adopt(thread, worker);
    } else {
        delete worker;
    }
}

} // namespace lexmera
