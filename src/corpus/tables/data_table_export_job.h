// DataTableExportJob: runs one data-table export (exportDataTables) in a
// thread of its own for a tab, so the window stays responsive while a large
// result is written, and reports its progress and its end on the thread that
// owns the job. The destructor stops a running export and waits for it:
// closing the program never leaves a thread writing, and a stopped export
// leaves no archive. Interface thread (the job's own) only.
#pragma once

#include "corpus/tables/data_table_export.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

namespace lexmera {

// How an export ended: the report, or the failure's text.
struct DataTableExportOutcome
{
    bool ok = false;
    QString error;   // the failure (ok false)
    QString warning; // tables left out (ok true), empty when none
    DataTableExportReport report;
};

class DataTableExportJob : public QObject
{
    Q_OBJECT
public:
    explicit DataTableExportJob(QObject *parent = nullptr);
    ~DataTableExportJob() override;

    // From start until finished has been emitted.
    bool isRunning() const;

    // Starts the export of REQUEST; refused while one runs.
    Status start(DataTableExportRequest request);
    // Asks the running export to end; it finishes soon, with a failure.
    void stop();
    // stop, then waits for the thread (MS < 0: no limit). True when no
    // export runs afterwards.
    bool stopAndWait(int ms = -1);

signals:
    void progress(int percent);
    // Once per start, after the thread has ended.
    void finished(const lexmera::DataTableExportOutcome &outcome);

private:
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_busy = false;
};

} // namespace lexmera

Q_DECLARE_METATYPE(lexmera::DataTableExportOutcome)
