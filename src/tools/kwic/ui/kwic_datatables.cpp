// The KWIC tab's data-table export: the tables of its last search written in
// a thread of their own, with the progress on the tab's progress signal.
#include "corpus/data_table_export_job.h"
#include "tools/kwic/engine/kwic_table_export.h"
#include "tools/kwic/ui/kwic.h"

namespace lexmera {

bool Kwic::hasResultTables() const
{
    return results.has_value() || pagingRecord().has_value();
}

bool Kwic::isSavingDataTables() const
{
    return m_tableExport && m_tableExport->isRunning();
}

Status Kwic::save_datatables(const QString &zipPath)
{
    // The search rewrites the tables the export would read.
    if (isSearchRunning() || isSavingDataTables())
        return makeError(QStringLiteral("Wait for the previous action to finish."));
    if (corpus_path.isEmpty())
        return makeError(QStringLiteral("No corpus has been loaded."));
    if (!m_tableExport) {
        m_tableExport = new DataTableExportJob(this);
        connect(m_tableExport, &DataTableExportJob::progress, this, &Kwic::signalProgress);
        connect(m_tableExport, &DataTableExportJob::finished, this,
                [this](const DataTableExportOutcome &outcome) {
                    emit signalProgress(100);
                    emit dataTablesSaved(outcome.ok ? QString() : outcome.error, outcome.warning);
                });
    }
    emit signalProgress(0);
    return m_tableExport->start(kwic::kwicDataTableRequest(corpus_path, zipPath));
}

} // namespace lexmera
