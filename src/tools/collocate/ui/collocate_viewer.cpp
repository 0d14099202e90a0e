// The Collocate tab's result view.
#include "tools/collocate/ui/collocate_viewer.h"

#include "base/global.h"
#include "search/display_filters.h"
#include "tools/collocate/engine/collocate_settings.h"
#include "widgets/table_widget_copy_contents.h"

#include <algorithm>

namespace lexmera {
namespace collocate {

namespace {

// Column 2 holds "Freq(Scaled)", which is hidden whenever the view is set up or a page is filled.
constexpr int kScaledColumn = 2;

// The direction is read from the Global settings on each call, not cached.
bool rightToLeft()
{
    return Global::Direction().toBool(QStringLiteral("radioButtonRTL"));
}

} // namespace

// Index 4 is "FreqL" and 5 is "FreqR"; only the labels move, so in right-to-left mode the value
// under the label "FreqR" is the row's freq_l.
QStringList collocateHeaders(bool rightToLeft)
{
    QStringList headers = {
        QStringLiteral("Collocate"), QStringLiteral("Rank"),       QStringLiteral("Freq(Scaled)"),
        QStringLiteral("FreqLR"),    QStringLiteral("FreqL"),      QStringLiteral("FreqR"),
        QStringLiteral("Range"),     QStringLiteral("Likelihood"), QStringLiteral("Effect")};
    if (rightToLeft)
        headers.swapItemsAt(4, 5);
    return headers;
}

// It starts with the left-to-right headers; show_results relabels them for the direction in force
// at each result.
Viewer::Viewer(QWidget *parent)
    : ResultListViewer(QStringLiteral("Collocate Types"), QStringLiteral("Collocate Tokens"),
                       &collocate_settings::Preferences(), collocateHeaders(false), parent)
{
    labelTypes = firstCount();
    labelTokens = secondCount();
    setupInterface();
}

void Viewer::setupInterface()
{
    tableWidget->setColumnHidden(kScaledColumn, true);
    clear_view();
}

// The result is copied into m_result, which updateResultsWindow and add_rows read later; a result
// with no tokens empties the view before showKeptRecord is told it is empty.
void Viewer::show_results(const CollocateResult &result)
{
    tableWidget->setHorizontalHeaderLabels(collocateHeaders(rightToLeft()));
    m_result = result;
    if (result.token_count == 0)
        clear_view();
    showKeptRecord(result.token_count == 0);
}

void Viewer::updateResultsWindow()
{
    if (!m_result)
        return;
    // Filters are read fresh from settings each time, so a changed filter applies to the kept
    // result without a new search.
    const DisplayFilters filters = DisplayFilters::fromSettings();
    // Rows pass on their collocate text alone; freq_lr is the field summed into the shown token
    // count.
    showPassing(passingRows(
                    m_result->rows,
                    [&](const CollocateRow &row) { return filters.passes(row.type); },
                    &CollocateRow::freq_lr),
                m_result->type_count, m_result->token_count);
}

void Viewer::add_rows()
{
    tableWidget->setColumnHidden(kScaledColumn, true);
    // startPage gives a half-open range of positions into shownRows; an empty or reversed range
    // leaves the table untouched.
    const QPair<int, int> page = startPage();
    if (!m_result || page.second <= page.first)
        return;
    const int from = page.first;
    const int to = page.second;
    // The precision defaults to 3, and a negative setting is clamped to 0.
    const int precision =
        std::max(0, Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3));
    tableWidget->setUpdatesEnabled(false);
    tableWidget->setRowCount(to - from);
    for (int t = 0; t < to - from; ++t) {
        // shownRows maps a page position to an index into m_result->rows; for a page from 100 to
        // 150, table row 0 shows the row at shownRows()[100].
        const CollocateRow &row = m_result->rows.at(shownRows().at(from + t));
        auto *collocate = new QTableWidgetItem(row.type);
        // The tokens' ids ride along in UserRole so a double-click can pass them on.
        collocate->setData(Qt::UserRole, row.ids);
        tableWidget->setItem(t, 0, collocate);
        // The order matches columns 1 to 6: Rank, Freq(Scaled), FreqLR, FreqL, FreqR, Range.
        const int64_t counts[] = {row.rank,   row.freq_s, row.freq_lr,
                                  row.freq_l, row.freq_r, row.range};
        for (int c = 0; c < 6; ++c)
            tableWidget->setItem(t, c + 1, numberItem(QString::number(counts[c])));
        tableWidget->setItem(t, 7, numberItem(QString::number(row.likelihood, 'f', precision)));
        tableWidget->setItem(t, 8, numberItem(QString::number(row.effect, 'f', precision)));
    }
    tableWidget->setUpdatesEnabled(true);
}

// Only a collocate cell with an item emits; the text and stored ids are what KWIC receives.
void Viewer::getRowData(int row, int column, const QString &)
{
    if (column != 0)
        return;
    if (QTableWidgetItem *item = tableWidget->item(row, 0))
        emit doubleClickAction(item->text(), item->data(Qt::UserRole).toString());
}

} // namespace collocate
} // namespace lexmera
