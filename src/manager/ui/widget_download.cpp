// Download control of a library row; see widget_download.h.
#include "manager/ui/widget_download.h"

#include "base/server_addresses.h"
#include "manager/library_preferences.h"
#include "manager/url_downloader.h"

namespace lexmera {

WidgetDownload::WidgetDownload(QWidget *parent)
    : RowJobControl(QStringLiteral("cloud-arrow-down-solid.svg"),
                    QStringLiteral("Download this item from the cloud."),
                    QStringLiteral("Stop the current download."), parent)
{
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
    emit signalStatus(QStringLiteral("Starting file download..."));
    // The resource server as it stands now (the settings file may have been
    // read after this control got its address); its root certificates serve
    // only addresses on it.
    const QString url = currentResourceUrl(m_url);
    const ServerAddress server = resourceServerAddress();
    auto *worker = new URLDownloader(url, m_localPath);
    worker->setServer(server);
    if (!m_caFile.isEmpty())
        worker->setCaFile(m_caFile);
    else if (isOnServer(url, server))
        worker->setCaFile(server.caFile);
    connect(worker, &URLDownloader::progress_signal, this, &WidgetDownload::update_progress);
    connect(worker, &URLDownloader::status_signal, this, &WidgetDownload::signalStatus);
    connect(worker, &URLDownloader::warning_signal, this, &WidgetDownload::signalWarning);
    connect(worker, &URLDownloader::finished_signal, this, &WidgetDownload::workerFinished);
    runInThread(worker, &URLDownloader::download_file, &URLDownloader::finished_signal,
                [worker] { worker->stop_download(); });
}

void WidgetDownload::stop_download(bool wait_for_thread)
{
    stopWorker(wait_for_thread);
}

void WidgetDownload::workerFinished()
{
    auto *worker = qobject_cast<URLDownloader *>(sender());
    if (!worker || worker != currentWorker())
        return; // a run this control has already let go of
    if (worker->was_cancelled || !worker->was_successful)
        clean_up(false);
    else
        download_finished();
}

void WidgetDownload::download_finished()
{
    finishWithFullRing();
}

} // namespace lexmera
