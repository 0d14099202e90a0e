// Download control of a library row; see widget_download.h.
#include "manager/ui/widget_download.h"

#include "manager/library_preferences.h"
#include "manager/ui/cell_button_group.h"
#include "manager/ui/circle_progress_widget.h"
#include "manager/ui/thread_keeper.h"
#include "manager/url_downloader.h"
#include "widgets/svg_icon.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QThread>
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

WidgetDownload::WidgetDownload(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->setAlignment(Qt::AlignCenter);

    m_startButton = iconButton(this, QStringLiteral("cloud-arrow-down-solid.svg"),
                               QStringLiteral("Download this item from the cloud."));
    m_ring = new CircleProgressWidget(this);
    m_stopButton = iconButton(this, QStringLiteral("circle-xmark-solid.svg"),
                              QStringLiteral("Stop the current download."));
    layout->addWidget(m_startButton);
    layout->addWidget(m_ring);
    layout->addWidget(m_stopButton);
    layout->addStretch();
    m_ring->hide();
    m_stopButton->hide();

    connect(m_startButton, &QPushButton::clicked, this, [this] {
        emit clicked();
        start_download();
    });
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stop_download(false); });
}

WidgetDownload::~WidgetDownload()
{
    if (isRunning())
        stop_download(true);
    releaseThread();
}

bool WidgetDownload::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void WidgetDownload::add_url_downloader(const QString &url, const QString &local_path)
{
    if (isRunning())
        stop_download(true);
    m_url = url;
    m_localPath = local_path;
}

void WidgetDownload::start_download()
{
    if (m_url.isEmpty() || m_localPath.isEmpty() || isRunning())
        return;
    releaseThread(); // a finished run whose thread has not been released yet
    m_ring->update_progress(0);
    emit signalStatus(QStringLiteral("Starting file download..."));

    auto *worker = new URLDownloader(m_url, m_localPath);
    worker->setCaFile(m_caFile.isEmpty() ? resourceServerCaFile() : m_caFile);
    auto *thread = new QThread(this);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &URLDownloader::download_file);
    connect(worker, &URLDownloader::progress_signal, this, &WidgetDownload::update_progress);
    connect(worker, &URLDownloader::status_signal, this, &WidgetDownload::signalStatus);
    connect(worker, &URLDownloader::warning_signal, this, &WidgetDownload::signalWarning);
    connect(worker, &URLDownloader::finished_signal, this, &WidgetDownload::workerFinished);
    // Direct: the thread must be able to end while the interface thread
    // waits for it (a stop with waiting).
    connect(worker, &URLDownloader::finished_signal, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        if (m_thread == thread)
            releaseThread();
    });
    m_thread = thread;
    m_worker = worker;
    thread->start();
    m_ring->show();
    m_stopButton->show();
    adjustSize();
}

void WidgetDownload::stop_download(bool wait_for_thread)
{
    if (m_worker)
        m_worker->stop_download();
    if (wait_for_thread && m_thread)
        m_thread->wait(kWaitMs);
    m_ring->hide();
    m_stopButton->hide();
    adjustSize();
}

void WidgetDownload::update_progress(int value)
{
    m_ring->update_progress(value);
}

void WidgetDownload::workerFinished()
{
    auto *worker = qobject_cast<URLDownloader *>(sender());
    if (!worker || worker != m_worker)
        return; // a run this control has already let go of
    if (worker->was_cancelled || !worker->was_successful) {
        m_ring->hide();
        m_stopButton->hide();
        adjustSize();
        return;
    }
    download_finished();
}

void WidgetDownload::download_finished()
{
    m_ring->update_progress(100);
    QTimer::singleShot(1000, this, [this] { clean_up(true); });
}

void WidgetDownload::clean_up(bool emit_signal)
{
    m_ring->hide();
    m_stopButton->hide();
    adjustSize();
    if (emit_signal)
        emit signalFinished();
}

void WidgetDownload::closeEvent(QCloseEvent *event)
{
    stop_download(true);
    QWidget::closeEvent(event);
}

void WidgetDownload::releaseThread()
{
    if (!m_thread && !m_worker)
        return;
    QThread *thread = m_thread;
    URLDownloader *worker = m_worker;
    m_thread = nullptr;
    m_worker = nullptr;
    if (thread) {
        disconnect(thread, nullptr, this, nullptr);
        disconnect(worker, nullptr, this, nullptr);
        ThreadKeeper::instance().adopt(thread, worker);
    } else {
        delete worker;
    }
}

} // namespace lexmera
