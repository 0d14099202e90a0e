// WidgetDownload: the download control of a catalogued library row and of the
// library page's "Update Library" group: a download button, a progress ring
// and a stop button. Each start runs a new URLDownloader for the stored
// address and path in a thread owned by the control; signalFinished follows
// only a successful download, 1000 ms after the ring has filled. A control
// that is closed or destroyed while its download runs stops it and waits up
// to 3000 ms; a thread still running then goes to the ThreadKeeper.
// Interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QPushButton;
class QThread;

namespace lexmera {

class CircleProgressWidget;
class URLDownloader;

class WidgetDownload : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetDownload(QWidget *parent = nullptr);
    ~WidgetDownload() override;

    // Stops a running download (waiting up to 3000 ms), then stores the
    // address and the target path for the next start.
    void add_url_downloader(const QString &url, const QString &local_path);
    QString url() const { return m_url; }
    QString localPath() const { return m_localPath; }

    // Root certificates (PEM) the downloads trust instead of the system's
    // store; the resource server setting's file unless set.
    void setCaFile(const QString &caFile) { m_caFile = caFile; }

    // True from a start until its thread has ended.
    bool isRunning() const;

    QPushButton *startButton() const { return m_startButton; }
    QPushButton *stopButton() const { return m_stopButton; }
    CircleProgressWidget *ring() const { return m_ring; }

public slots:
    // Nothing without an address or while the previous thread still runs.
    void start_download();
    // Tells the worker to stop; waits up to 3000 ms for its thread when
    // asked; hides the ring and the stop button. Emits nothing.
    void stop_download(bool wait_for_thread = false);
    void update_progress(int value);
    // Full ring, then clean_up 1000 ms later.
    void download_finished();
    void clean_up(bool emit_signal = true);

signals:
    void signalFinished();
    void signalStatus(const QString &text);
    void signalWarning(const QString &message);
    void clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void workerFinished();
    void releaseThread();

    QString m_url;
    QString m_localPath;
    QString m_caFile;
    QPushButton *m_startButton;
    CircleProgressWidget *m_ring;
    QPushButton *m_stopButton;
    QPointer<QThread> m_thread;
    URLDownloader *m_worker = nullptr;
};

} // namespace lexmera
