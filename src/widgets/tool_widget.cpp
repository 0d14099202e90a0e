// Defaults of the tool widget contract.
#include "widgets/tool_widget.h"

#include "base/http_client.h"
#include "corpus/tables/data_table_export_job.h"

#include <QVBoxLayout>

namespace lexmera {

ToolWidget::ToolWidget(const QString &label, QWidget *parent, const QString &corpusPath)
    : QWidget(parent), corpus_path(corpusPath), m_mainWindow(parent)
{
    setObjectName(label);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QStringList ToolWidget::corpusPaths() const
{
    return corpus_path.isEmpty() ? QStringList() : QStringList{corpus_path};
}

void ToolWidget::setCorpusPath(const QString &path)
{
    corpus_path = path;
}

void ToolWidget::set_format_and_list_types()
{
    if (!hasListType() || !corpus_path.isEmpty())
        return;
    SettingsModule &settings = getSettings();
    settings.set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListTypes"), QStringList());
    settings.set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListType"), QString());
}

void ToolWidget::set_list_type(const QString &listType)
{
    if (hasListType())
        getSettings().set(QStringLiteral("Preferences"), QStringLiteral("comboBoxListType"),
                          listType);
}

std::optional<SavedContents> ToolWidget::save_contents()
{
    // Nothing is shown until the tab has a result view: the results text of
    // an empty table is empty, without a header line.
    return SavedContents{QStringLiteral(".txt"), QString(), QImage()};
}

Status ToolWidget::save_datatables(const QString &)
{
    return Status::success();
}

bool ToolWidget::isSavingDataTables() const
{
    return m_tableExport && m_tableExport->isRunning();
}

Status ToolWidget::startDataTableExport(const DataTableExportRequest &request)
{
    if (isSearchRunning() || isSavingDataTables())
        return makeError(QStringLiteral("Wait for the previous action to finish."));
    if (request.databasePath.isEmpty())
        return makeError(QStringLiteral("No corpus has been loaded."));
    if (!m_tableExport) {
        m_tableExport = new DataTableExportJob(this);
        connect(m_tableExport, &DataTableExportJob::progress, this, &ToolWidget::signalProgress);
        connect(m_tableExport, &DataTableExportJob::finished, this,
                [this](const DataTableExportOutcome &outcome) {
                    emit signalProgress(100);
                    emit dataTablesSaved(outcome.ok ? QString() : outcome.error, outcome.warning);
                });
    }
    emit signalProgress(0);
    return m_tableExport->start(request);
}

Status ToolWidget::startDataTableExport(const QStringList &tables, const QString &zipPath)
{
    DataTableExportRequest request;
    request.databasePath = corpus_path;
    request.tables = tables;
    request.zipPath = zipPath;
    return startDataTableExport(request);
}

void ToolWidget::endAiRequest()
{
    if (!isAiRunning())
        return;
    // The request blocks in its transfer: ending the transfer lets the worker
    // finish at once. The thread has no parent and deletes itself when it
    // ends, so one that is still running is never destroyed.
    abortAllTransfers();
    aiThread->quit();
    aiThread->wait(5000);
}

} // namespace lexmera
