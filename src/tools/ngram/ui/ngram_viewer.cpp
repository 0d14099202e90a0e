// The N-Gram tab's result view.
#include "tools/ngram/ui/ngram_viewer.h"

#include "search/display_filters.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/ui/open_slot_viewer_dialog.h"
#include "widgets/pagination_controller.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QApplication>
#include <QHeaderView>

#include <algorithm>

namespace lexmera {
namespace ngram {

namespace {

// Implements the N-Gram result table on ResultListViewer. show_results keeps a copy of the result
// along with its precision and scaler. updateResultsWindow filters every held row and passes the
// kept rows, their frequency sum and the corpus totals to the base. add_rows fills the current
// page from pageRows. The columns follow the bar's stored size and open slots through setupTable,
// while each row supplies its own measures. Double-clicks pass through getRowData, either to a
// KWIC request or, with Shift, to an open-slot dialog built by openSlotDialog and run modally.
constexpr int kFixedColumns = 6;

} // namespace

// For example, size 3 with open slots gives the six fixed headers, then S1_TT and S1_Ent: eight
// columns in all.
QStringList columnHeaders(int size, int openSlots)
{
    QStringList headers = {QStringLiteral("Type"),     QStringLiteral("Rank"),
                           QStringLiteral("Freq"),     QStringLiteral("Range"),
                           QStringLiteral("NormFreq"), QStringLiteral("NormRange")};
    if (openSlots > 0) {
        for (int x = 1; x <= size - 2; ++x)
            headers << QStringLiteral("S%1_TT").arg(x) << QStringLiteral("S%1_Ent").arg(x);
    }
    return headers;
}

// The columns follow the bar's size and open slots (setupTable).
Viewer::Viewer(QWidget *parent)
    : ResultListViewer(QStringLiteral("N-Gram Types"), QStringLiteral("N-Gram Tokens"),
                       &ngram_settings::Preferences(), {}, parent)
{
    labelTypes = firstCount();
    labelTokens = secondCount();
    setupInterface();
}

void Viewer::setupInterface()
{
    clear_view();
}

void Viewer::setupTable()
{
    const SettingsClass &controllers = ngram_settings::Controllers();
    const QStringList headers =
        columnHeaders(controllers.toInt(QStringLiteral("spinBoxNgramSize")),
                      controllers.toInt(QStringLiteral("spinBoxOpenSlotSize")));
    tableWidget->setRowCount(0);
    tableWidget->setColumnCount(headers.size());
    tableWidget->setHorizontalHeaderLabels(headers);
    QHeaderView *header = tableWidget->horizontalHeader();
    // The six fixed columns fit their contents; the measure columns stay resizable by the user.
    for (int c = 0; c < headers.size(); ++c)
        header->setSectionResizeMode(c, c < kFixedColumns ? QHeaderView::ResizeToContents
                                                          : QHeaderView::Interactive);
    set_column_view();
}

void Viewer::clear_view()
{
    // Once the result is dropped, a later add_rows returns before filling any row, so stale rows
    // cannot reappear.
    m_result.reset();
    forgetShownRows();
    setupTable();
    ResultListViewer::clear_view();
}

void Viewer::set_column_view()
{
    const ValueColumns values = valueColumnsOf(ngram_settings::Preferences());
    // The six flags follow the fixed columns in order: Type and Rank always shown, then the raw
    // pair and the normalised pair by preference.
    showColumns({true, true, values.raw, values.raw, values.norm, values.norm});
}

void Viewer::show_results(const NgramResult &result, int precision, int scaler)
{
    if (result.rows.isEmpty()) {
        // No page of an earlier result may come back after this.
        clear_view();
        // The warning is skipped when the run has already warned, so one search shows one message.
        if (!searchRunHasWarned(this))
            showWarning(QString::fromLatin1(kNoHitsFound));
        return;
    }
    // The result is held so that updateResultsWindow can filter it again when the display filters
    // change.
    m_result = result;
    m_precision = precision;
    m_scaler = scaler;
    updateResultsWindow();
}

void Viewer::updateResultsWindow()
{
    if (!m_result)
        return;
    // Filtering always starts from every held row, so loosening a filter brings rows back.
    KeptRows kept = filterRows(m_result->rows, DisplayFilters::fromSettings());
    showPassing({std::move(kept.rows), kept.freq}, m_result->corpus_type_count,
                m_result->corpus_token_count);
}

void Viewer::add_rows()
{
    set_column_view();
    const QPair<int, int> range = startPage();
    if (!m_result)
        return;
    // Measure columns of the current layout; a row of a smaller search
    // leaves the cells it lacks empty.
    const int pairs = std::max(0, (tableWidget->columnCount() - kFixedColumns) / 2);
    const std::vector<PageRow> page =
        pageRows(*m_result, shownRows(), range.first, range.second, pairs, m_precision, m_scaler);
    if (page.empty())
        return;
    tableWidget->setUpdatesEnabled(false);
    // The table holds only the current page, so table row t is kept row range.first + t.
    tableWidget->setRowCount(int(page.size()));
    for (int t = 0; t < int(page.size()); ++t) {
        const PageRow &row = page[size_t(t)];
        tableWidget->setItem(t, 0, new QTableWidgetItem(row.ngram));
        // The five cells fill Rank through NormRange in header order.
        for (int c = 0; c < 5; ++c)
            tableWidget->setItem(t, c + 1, numberItem(row.cells[c]));
        for (int m = 0; m < row.measures.size(); ++m)
            tableWidget->setItem(t, kFixedColumns + m, new QTableWidgetItem(row.measures.at(m)));
    }
    tableWidget->setUpdatesEnabled(true);
}

void Viewer::getRowData(int row, int column, const QString &)
{
    // Only the n-gram column reacts; other columns and empty cells do nothing.
    QTableWidgetItem *item = column == 0 ? tableWidget->item(row, 0) : nullptr;
    if (!item)
        return;
    // Shift alone opens the open-slot view instead of a KWIC search.
    if (QApplication::keyboardModifiers() == Qt::ShiftModifier) {
        // The dialog is run modally and deleted right after exec, since openSlotDialog leaves it
        // to the caller.
        if (OpenSlotViewerDialog *dialog = openSlotDialog(row)) {
            dialog->exec();
            delete dialog;
        }
        return;
    }
    emit doubleClickAction(item->text());
}

OpenSlotViewerDialog *Viewer::openSlotDialog(int row)
{
    QTableWidgetItem *item = tableWidget->item(row, 0);
    if (!m_result || !item || !m_result->rows.hasMeasures())
        return nullptr;
    // For example, table row 3 on a page that starts at 100 is kept row 103.
    const int kept = paginationController->get_pagination_range().first + row;
    if (kept < 0 || kept >= int(shownRows().size()))
        return nullptr;
    QMap<int, QVariant> slotTypes;
    // Slots run from 1 to size - 2 of the result's own size, not the bar's current one.
    for (int x = 1; x <= m_result->rows.ngramSize() - 2; ++x)
        slotTypes.insert(x, m_result->rows.slotTypes(shownRows()[size_t(kept)], x));
    // Created without a parent, so it is not freed with the view; the caller deletes it.
    auto *dialog = new OpenSlotViewerDialog(nullptr, item->text(), slotTypes);
    dialog->resize(600, 500);
    return dialog;
}

} // namespace ngram
} // namespace lexmera
