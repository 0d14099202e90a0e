// The export's thread; see data_table_export_job.h.
#include "corpus/tables/data_table_export_job.h"

namespace lexmera {

DataTableExportJob::DataTableExportJob(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<DataTableExportOutcome>();
}

DataTableExportJob::~DataTableExportJob()
{
    stopAndWait();
}

bool DataTableExportJob::isRunning() const
{
    return m_busy;
}

// m_busy is cleared only after the finished signal, so any previous thread has already ended and
// can be deleted here. Each run gets a new stop flag, shared with the worker, so the flag stays
// valid even after m_stop is replaced.
Status DataTableExportJob::start(DataTableExportRequest request)
{
    if (isRunning())
        return makeError(QStringLiteral("Wait for the previous action to finish."));
    m_thread.reset();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_stop = stop;
    auto outcome = std::make_shared<DataTableExportOutcome>();
    // The worker reaches the job only through queued calls; the job outlives
    // the thread (its destructor waits), and Qt drops calls queued for it
    // once it is gone.
    std::unique_ptr<QThread> thread(
        QThread::create([request = std::move(request), stop, outcome, this] {
            DataTableExportControl control;
            control.stop = stop.get();
            // Progress is queued onto the job's thread, so the signal is emitted there and not on
            // the worker.
            control.progress = [this](int percent) {
                QMetaObject::invokeMethod(
                    this, [this, percent] { emit progress(percent); }, Qt::QueuedConnection);
            };
            Result<DataTableExportReport> report = exportDataTables(request, control);
            if (report) {
                outcome->ok = true;
                outcome->warning = leftOutTablesWarning(*report);
                outcome->report = std::move(*report);
            } else {
                outcome->error = report.error().text();
            }
        }));
    // The worker fills `outcome`, and this handler reads it after the thread has ended; the
    // shared_ptr keeps it alive. m_busy is cleared before the emit, so a slot connected to
    // finished can start the next export.
    connect(thread.get(), &QThread::finished, this, [this, outcome] {
        m_busy = false;
        emit finished(*outcome);
    });
    m_busy = true;
    m_thread = std::move(thread);
    m_thread->start();
    return Status::success();
}

void DataTableExportJob::stop()
{
    if (m_stop)
        m_stop->store(true);
}

// Without a thread this returns true at once; a wait that times out returns false.
bool DataTableExportJob::stopAndWait(int ms)
{
    if (!m_thread)
        return true;
    stop();
    return ms < 0 ? m_thread->wait() : m_thread->wait(ulong(ms));
}

} // namespace lexmera
