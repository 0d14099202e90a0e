// WidgetDownload: the download control of a catalogued library row and of the
// library page's "Update Library" group: a download button, a progress ring
// and a stop button (RowJobControl). Each start runs a new URLDownloader for
// the stored address (moved onto the resource server in use at that moment,
// see currentResourceUrl) and path in a thread owned by the control;
// signalFinished follows only a successful download, 1000 ms after the ring
// has filled. Interface thread only.
#pragma once

#include "manager/ui/row_job_control.h"

#include <QString>

namespace lexmera {

class WidgetDownload : public RowJobControl
{
    Q_OBJECT
public:
    explicit WidgetDownload(QWidget *parent = nullptr);

    // Stops a running download (waiting up to 3000 ms), then stores the
    // address and the target path for the next start.
    void add_url_downloader(const QString &url, const QString &local_path);
    QString url() const { return m_url; }
    QString localPath() const { return m_localPath; }

    // Root certificates (PEM) the downloads trust instead of the system's
    // store; unless set, the resource server's file for addresses on it.
    void setCaFile(const QString &caFile) { m_caFile = caFile; }

public slots:
    // Nothing without an address or while the previous thread still runs.
    void start_download();
    // Tells the worker to stop; waits up to 3000 ms for its thread when
    // asked; hides the ring and the stop button. Emits nothing.
    void stop_download(bool wait_for_thread = false);
    // Full ring, then clean_up 1000 ms later.
    void download_finished();

protected:
    void startJob() override { start_download(); }
    void stopJob() override { stop_download(false); }

private:
    void workerFinished();

    QString m_url;
    QString m_localPath;
    QString m_caFile;
};

} // namespace lexmera
