// The result view of a list tab on the shared frame (result_table_frame.h):
// two counts, the page bar and the table, wired so that a page change fills
// the table with that page, a page-size change filters the kept record anew
// and a double-click on a cell reaches getRowData. A tab's view keeps its
// record and says how its rows are filtered, counted and turned into cells.
// Interface thread only.
#pragma once

#include <QPair>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <initializer_list>
#include <vector>

class QLabel;
class QTableWidgetItem;

namespace lexmera {

class PaginationController;
class SettingsClass;
class TableWidgetCopyContents;

// The display options of a tab's PREFS: whether its raw values ("Show raw
// values") and its normalised values ("Show normalized values") are shown.
struct ValueColumns
{
    bool raw = true;
    bool norm = true;
};
ValueColumns valueColumnsOf(const SettingsClass &prefs);

// A right-aligned table cell showing the number TEXT.
QTableWidgetItem *numberItem(const QString &text);

// The rows of a record that pass the display filters: their indexes in
// order, and the sum of their frequencies.
struct PassingRows
{
    std::vector<int> rows;
    int64_t freq = 0;
};

// The ROWS for which PASSES holds, with the sum of their FREQ.
template <class Row, class Passes>
PassingRows passingRows(const QVector<Row> &rows, Passes passes, int64_t Row::*freq)
{
    PassingRows passing;
    for (int i = 0; i < rows.size(); ++i) {
        if (!passes(rows.at(i)))
            continue;
        passing.rows.push_back(i);
        passing.freq += rows.at(i).*freq;
    }
    return passing;
}

class ResultListViewer : public QWidget
{
    Q_OBJECT
public:
    PaginationController *paginationController = nullptr;
    TableWidgetCopyContents *tableWidget = nullptr;

    // Empty table, both counts "0", page bar at no rows; the record stays,
    // so a page-size change brings it back.
    virtual void clear_view();
    // Filters every row of the kept record anew, sets the counts and shows
    // the first page; nothing without a record.
    virtual void updateResultsWindow() = 0;
    // Fills the table with the current page of the rows that passed.
    virtual void add_rows() = 0;
    // A double-click on the cell at ROW and COLUMN, which shows TEXT.
    virtual void getRowData(int row, int column, const QString &text) = 0;
    // MESSAGE as plain text in a warning box, modal without a nested event
    // loop (as the tabs' warning queue shows its boxes); it deletes itself
    // when closed.
    void showWarning(const QString &message);

    // The rows that passed the filters (indexes into the kept record).
    const std::vector<int> &shownRows() const { return m_shown; }

protected:
    // Lays out the frame with the counts titled FIRSTTITLE and SECONDTITLE,
    // the page size kept in PREFS and the column HEADERS.
    ResultListViewer(const QString &firstTitle, const QString &secondTitle, SettingsClass *prefs,
                     const QStringList &headers, QWidget *parent);

    QLabel *firstCount() const { return m_firstCount; }
    QLabel *secondCount() const { return m_secondCount; }

    // Shows table column c where SHOWN[c] holds and hides it otherwise;
    // columns past SHOWN keep their state.
    void showColumns(std::initializer_list<bool> shown);
    // Shows PASSING: the counts "passing rows/ALLTYPES" and "passing
    // frequency/ALLTOKENS", the page bar on the first of them, and that page.
    void showPassing(PassingRows passing, int64_t allTypes, int64_t allTokens);
    // For a record just kept: "No hits found!" and no row shown when it is
    // EMPTY (no row of an earlier record may be paged into it), else its
    // filtered first page.
    void showKeptRecord(bool empty);
    // No row shown, as when the record is dropped.
    void forgetShownRows() { m_shown.clear(); }
    // Empties the table and gives the zero-based start and exclusive end of
    // the current page within the shown rows; start >= end when the page
    // holds none.
    QPair<int, int> startPage();

private:
    QLabel *m_firstCount = nullptr;
    QLabel *m_secondCount = nullptr;
    std::vector<int> m_shown;
};

} // namespace lexmera
