// The KWIC result viewer: "Total Hits:", the page bar and the concordance
// table. It holds the lines of a result (every hit in memory, or only the
// shown page under database paging), pages and fills the table, computes
// and folds the frequency-score groups of the page, sizes the columns, and
// turns a double-click into a jump or media request and Delete/Shift+Delete
// into removing or keeping lines. Under database paging it asks the tab for
// each page (signalPageRequested); it knows nothing of SQL or threads.
//
// Delete and Shift+Delete act on lines held in memory only. Under database
// paging the stored result keeps every hit, so removing lines from the shown
// page would come back with the next page and put the page bar, the stored
// result and the File View jump out of step: the keys then change nothing
// and a box says how to edit the lines.
// Interface thread only.
#pragma once

#include "tools/kwic/ui/kwic_display_row.h"

#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;

namespace lexmera {

class KwicTableWidget;
class PaginationController;

namespace kwic {

class Viewer : public QWidget
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    KwicTableWidget *tableWidget;
    PaginationController *paginationController;
    QLabel *labelTotalHits;

    QVector<DisplayRow> rows;
    bool server_paged = false;
    qint64 total_hits = 0;
    bool kpf_enabled = false;
    bool media_enabled = false;
    bool kpf_groups_collapsed_default = false;
    QSet<QString> kpf_collapsed_groups;

    // Rereads the fold default, empties the total and the page window, gives
    // the table and its painters the interface font and sizes the columns.
    void setupInterface();
    // A result or a fetched page. TOTAL_HITS: the result's total, or the
    // number of ROWS when absent. An empty result warns "No hits found!" and
    // changes nothing else.
    void show_results(const QVector<DisplayRow> &rows, bool has_kpf = false, bool has_media = false,
                      std::optional<qint64> total_hits = std::nullopt, bool server_paged = false,
                      int page_start = 1);
    void updateResultsWindow();
    void handlePageChange();
    void add_rows();
    // Empties the table, the total and the page window; the held lines stay.
    void clear_view();
    // Forgets the held lines too (a target change).
    void clearResult();
    void set_kpf_enabled(bool on);
    void set_media_enabled(bool on);
    void set_column_view();
    void set_fixed_column_widths();
    void set_free_column_widths(const QVector<int> &widths);
    void updateSizing(const QString &family, int pointSize);
    void remove_rows_from_results(const QList<int> &tableRows);
    void leave_rows_from_results(const QList<int> &tableRows);
    void getRowData(int row, int column);
    void handleCellClick(int row, int column);
    void showWarning(const QString &message);

    // Puts the page bar back on the page the table shows (after the tab
    // ignored a page request).
    void restoreShownPage();
    // Whether a result has been shown since construction.
    bool hasResult() const { return m_hasResult; }
    // First row (from 1) of the lines the table shows under database paging.
    int shownPageStart() const { return m_shownPageStart; }

signals:
    void doubleClickAction(qint64 docId, const QVector<qint64> &positions);
    void mediaAction(qint64 docId, qint64 docTokenId);
    void signalPageRequested(int pageStart, int pageSize);
    void signalDisplayedRowsChanged(const QVector<lexmera::kwic::DisplayRow> &shown);

private:
    int column(const QString &name) const;
    void fillRow(int tableRow, const DisplayRow &line, const KpfLineGroup *group);
    void setGroupFolded(int startRow, bool folded);
    bool refuseEditUnderPaging();

    bool m_hasResult = false;
    int m_shownPageStart = 1;
    QVector<DisplayRow> m_shown;
    QVector<KpfLineGroup> m_groups;
};

} // namespace kwic
} // namespace lexmera
