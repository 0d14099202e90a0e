// The Collocate tab's result view (Viewer): the collocates of a result record
// as a paged table of nine columns ("Freq(Scaled)" always hidden), a row
// hidden when its collocate text fails the display filters, only the current
// page turned into table rows, and a double-click on a collocate sent on
// with the corpus ids of its tokens. In right-to-left mode the "FreqL" and
// "FreqR" headers change places over unchanged values, matching the mirrored
// spans. Interface thread only.
#pragma once

#include "tools/collocate/engine/collocate_params.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;

namespace lexmera {

class PaginationController;
class TableWidgetCopyContents;

namespace collocate {

// The nine headers for the text direction (RIGHTTOLEFT exchanges columns 4
// and 5).
QStringList collocateHeaders(bool rightToLeft);

class Viewer : public QWidget
{
    Q_OBJECT
public:
    explicit Viewer(QWidget *parent = nullptr);

    QLabel *labelTypes = nullptr;  // shown / all collocate types
    QLabel *labelTokens = nullptr; // shown freq_lr sum / all tokens
    PaginationController *paginationController = nullptr;
    TableWidgetCopyContents *tableWidget = nullptr;

    // Labels "0", page bar at no rows, column 2 hidden, empty view.
    void setupInterface();
    // Empty table, labels "0", page bar at no rows; the record stays, so a
    // page-size change brings it back.
    void clear_view();
    // Headers for the current direction; keeps RESULT; "No hits found!" when
    // it holds no tokens, else the filtered first page.
    void show_results(const CollocateResult &result);
    // Filters every row anew, sets the counts and shows the first page.
    void updateResultsWindow();
    // The current page of the filtered rows.
    void add_rows();
    void showWarning(const QString &message);
    // A double-click on a cell: only column 0 emits doubleClickAction.
    void getRowData(int row, int column, const QString &text);

    // The rows that passed the filters (indexes into the kept record).
    const QVector<int> &shownRows() const { return m_shown; }

signals:
    void doubleClickAction(const QString &collocate, const QString &ids);

private:
    std::optional<CollocateResult> m_result;
    QVector<int> m_shown;
};

} // namespace collocate
} // namespace lexmera
