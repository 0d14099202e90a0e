// The KWIC tab's data-table export: corpus_info, kwic_info and the
// concordance rebuilt from its positions, written in the background by the
// tab's export (ToolWidget::startDataTableExport), after the run that is
// storing the shown search's hits (or reading one of its pages) has ended.
// The export reads the tables of the result shown, checked by its run id in
// the same read transaction, or refuses in words.
#include "corpus/tables/data_table_export.h"
#include "tools/kwic/engine/kwic_runner.h"
#include "tools/kwic/engine/kwic_table_export.h"
#include "tools/kwic/ui/kwic.h"

#include <QProgressDialog>

namespace lexmera {

Status Kwic::save_datatables(const QString &zipPath)
{
    if (m_exportAfterRun)
        return makeError(QStringLiteral("Wait for the previous action to finish."));
    // A search that shows its first page may still be storing its hits: the
    // corpus then holds the tables of the search before it, which the export
    // would write. It waits for the run's end instead; so it does for a page
    // being read and for a run being stopped, which end soon.
    if (m_runner->isRunning() &&
        (m_runDelivered || m_runKind == RunKind::Page || m_dropFinishedRun)) {
        m_exportAfterRun = zipPath;
        m_exportCorpus = corpus_path;
        m_exportRunId = m_shownRunId;
        auto *box = new QProgressDialog(
            QStringLiteral("Waiting for the search to store its hits..."), QString(), 0, 0, this);
        box->setWindowTitle(QStringLiteral("Save"));
        box->setWindowModality(Qt::WindowModal);
        box->setCancelButton(nullptr);
        box->setMinimumDuration(500);
        m_exportWait = box;
        return Status::success();
    }
    return startExport(corpus_path, zipPath, m_shownRunId);
}

bool Kwic::isSavingDataTables() const
{
    return m_exportAfterRun.has_value() || SearchToolWidget::isSavingDataTables();
}

Status Kwic::startExport(const QString &corpus, const QString &zipPath,
                         std::optional<int64_t> shown)
{
    std::optional<kwic::KwicShownResult> check;
    if (shown) {
        check = kwic::KwicShownResult{*shown, false};
        // Whether the run said that it stored the result, if the tab still
        // shows it (a target change meanwhile shows none).
        check->stored = m_shownRunId == shown && m_shownStored;
    }
    return startDataTableExport(kwic::kwicDataTableRequest(corpus, zipPath, check));
}

void Kwic::startWaitingExport()
{
    if (!m_exportAfterRun)
        return;
    const QString zipPath = *m_exportAfterRun;
    m_exportAfterRun.reset();
    if (m_exportWait) {
        m_exportWait->reset();
        m_exportWait->deleteLater();
    }
    const Status started = startExport(m_exportCorpus, zipPath, m_exportRunId);
    if (!started) {
        emit signalProgress(100);
        emit dataTablesSaved(started.error().text(), QString());
    }
}

} // namespace lexmera
