// The shared commands of the list tabs.
#include "tools/common/list_tool_widget.h"

#include "corpus/tables/corpus_info.h"
#include "corpus/tables/list_types.h"
#include "search/query_processor.h"
#include "search/worker_kit.h"
#include "widgets/table_widget_copy_contents.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QVector>

#include <QVBoxLayout>
#include <algorithm>

namespace lexmera {

// The runner is a child of the tab, and each run's end is routed to threadFinished.
ListToolWidget::ListToolWidget(const QString &label, QWidget *parent, const QString &timeLabel,
                               const QString &corpusPath)
    : SearchToolWidget(label, parent, corpusPath), m_runner(new SearchWorkerRunner(this)),
      m_timeLabel(timeLabel)
{
    connect(m_runner, &SearchWorkerRunner::runFinished, this, &ListToolWidget::threadFinished);
}

// Selecting row 0 and then clearing the selection leaves the table at its first row with nothing
// highlighted; finishRun follows only after that.
void ListToolWidget::threadFinished()
{
    if (m_table) {
        m_table->selectRow(0);
        m_table->clearSelection();
    }
    finishRun(m_timeLabel);
}

bool ListToolWidget::runEndPending() const
{
    return m_runner->endPending();
}

// The run is stopped and waited for before the frame's close, so the worker thread does not
// outlive the tab.
void ListToolWidget::closeEvent(QCloseEvent *event)
{
    m_runner->stopAndWait(-1);
    SearchToolWidget::closeEvent(event);
}

// The tab's layout must be a QVBoxLayout, since the cast is unchecked; the view gets stretch 1 and
// the bar 0, so extra height goes to the results.
void ListToolWidget::placeParts(QWidget *bar, QWidget *view, TableWidgetCopyContents *table,
                                const QStringList &resultTables)
{
    controller = bar;
    viewer = view;
    m_table = table;
    m_resultTables = resultTables;
    setAutoFillBackground(true);
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->addWidget(view, 1);
    box->addWidget(bar, 0);
}

void ListToolWidget::set_format_and_list_types()
{
    if (corpus_path.isEmpty()) {
        ToolWidget::set_format_and_list_types();
        return;
    }
    // A corpus whose info cannot be read leaves Preferences untouched.
    const Result<CorpusInfoRecord> info = readCorpusInfo(corpus_path);
    if (!info)
        return;
    const QStringList types = listTypesForIndexerType(
        info->contains(QStringLiteral("indexer_type")) ? info->text(QStringLiteral("indexer_type"))
                                                       : QStringLiteral("type"));
    SettingsModule &settings = getSettings();
    const QString prefs = QStringLiteral("Preferences");
    settings.set(prefs, QStringLiteral("comboBoxListTypes"), types);
    // A list type already chosen is kept; only an empty choice takes the first type, or empty text
    // when there are no types.
    if (settings.get(prefs, QStringLiteral("comboBoxListType")).toString().isEmpty())
        settings.set(prefs, QStringLiteral("comboBoxListType"), types.value(0));
}

// Example: query lengths {2, 4} with SIZE 3 return MESSAGE; with no lengths the longest is 0, so
// nothing is refused.
QString ListToolWidget::lengthRefusal(const Params &params, int size, const QString &message)
{
    const QVector<int> lengths = QueryProcessor(QueryRecord(params)).get_query_lengths();
    const int longest = lengths.isEmpty() ? 0 : *std::max_element(lengths.begin(), lengths.end());
    return longest > size ? message : QString();
}

// These table commands rely on placeParts having set m_table.
void ListToolWidget::copy_contents()
{
    m_table->copyTableItems();
}

void ListToolWidget::select_all_contents()
{
    m_table->selectAll();
}

std::optional<SavedContents> ListToolWidget::save_contents()
{
    return SavedContents{QStringLiteral(".txt"), m_table->contentsText(), QImage()};
}

QStringList ListToolWidget::get_headers() const
{
    return m_table->getHeaders();
}

// corpus_info is always written first, then the tab's own tables in the order given.
Status ListToolWidget::save_datatables(const QString &zipPath)
{
    return startDataTableExport(QStringList{QStringLiteral("corpus_info")} + m_resultTables,
                                zipPath);
}

// Does nothing before the bar exists, since searchBox is then nullptr.
void ListToolWidget::setFocus()
{
    if (QComboBox *box = searchBox())
        box->setFocus();
}

} // namespace lexmera
