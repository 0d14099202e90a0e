// ListToolWidget: a search tab whose result is one table of entries (Word,
// Cluster, N-Gram and the like). It places the result view above the search
// bar and answers the commands on the table once for all of them: copy,
// select all, the results as text, the table's headers, the search box's
// focus, and the data tables (corpus_info and the tab's own result tables)
// written in the background. Interface thread only.
#pragma once

#include "tools/common/search_tool_widget.h"

namespace lexmera {

struct Params;
class SearchWorkerRunner;
class TableWidgetCopyContents;

class ListToolWidget : public SearchToolWidget
{
    Q_OBJECT
public:
    // TIMELABEL: the text before a run's seconds in the status line.
    ListToolWidget(const QString &label, QWidget *parent, const QString &timeLabel,
                   const QString &corpusPath = QString());

    // The end of a run of m_runner: the table back at its first row, then
    // finishRun with the tab's time label.
    void threadFinished();
    // A run of m_runner whose end has not been handled yet.
    bool runEndPending() const override;

    // The list types of the target's indexer type ("type" when the corpus
    // names none) into Preferences, with the first chosen when none is; a
    // corpus that cannot be read keeps the list types it had (its search
    // reports the failure). Without a target: no list types.
    void set_format_and_list_types() override;
    void copy_contents() override;
    void select_all_contents() override;
    std::optional<SavedContents> save_contents() override;
    QStringList get_headers() const override;
    Status save_datatables(const QString &zipPath) override;
    using ToolWidget::setFocus;
    void setFocus() override;

protected:
    // Places VIEW (whose result table is TABLE) above BAR and makes them the
    // tab's viewer and controller. RESULTTABLES: what save_datatables writes
    // after corpus_info.
    void placeParts(QWidget *bar, QWidget *view, TableWidgetCopyContents *table,
                    const QStringList &resultTables);

    // The guard of the tabs whose entries have a size: MESSAGE when an
    // alternative of PARAMS's query has more positions than SIZE, else empty.
    static QString lengthRefusal(const Params &params, int size, const QString &message);

    // Stops the tab's run and waits for it, then the frame's close.
    void closeEvent(QCloseEvent *event) override;

    // Runs the tab's searches, one at a time, each in a thread of its own.
    SearchWorkerRunner *const m_runner;

private:
    TableWidgetCopyContents *m_table = nullptr;
    QStringList m_resultTables;
    QString m_timeLabel;
};

} // namespace lexmera
