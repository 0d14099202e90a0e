// The shared result view of the list tabs.
#include "widgets/result_list_viewer.h"

#include "base/settings_class.h"
#include "widgets/pagination_controller.h"
#include "widgets/result_table_frame.h"
#include "widgets/table_widget_copy_contents.h"
#include "widgets/warning_queue.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace lexmera {

// Provides the shared base of the list tabs' result views. The constructor takes the widgets that
// buildResultTableFrame lays out and wires them to virtuals that only derived views implement:
// page changes go to add_rows, page-size edits to updateResultsWindow and double-clicks to
// getRowData. A derived view filters its record and hands the result to showPassing. showPassing
// stores the passing indexes in m_shown, sets both counts, puts the page bar on row 1 and calls
// add_rows. add_rows then gets its clamped bounds from startPage.
ValueColumns valueColumnsOf(const SettingsClass &prefs)
{
    return {prefs.toBool(QStringLiteral("checkBoxShowRawValues")),
            prefs.toBool(QStringLiteral("checkBoxShowNormValues"))};
}

QTableWidgetItem *numberItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

ResultListViewer::ResultListViewer(const QString &firstTitle, const QString &secondTitle,
                                   SettingsClass *prefs, const QStringList &headers,
                                   QWidget *parent)
    : QWidget(parent)
{
    // The frame's widgets are children of this view, which owns them; the struct only carries the
    // pointers.
    const ResultTableFrame frame =
        buildResultTableFrame(this, firstTitle, secondTitle, prefs, headers);
    m_firstCount = frame.firstCount;
    m_secondCount = frame.secondCount;
    paginationController = frame.pages;
    tableWidget = frame.table;

    // The overrides are reached only once the derived view is built: the
    // signals come from the user or from the view's own calls.
    connect(paginationController, &PaginationController::signalPageChanged, this,
            [this] { add_rows(); });
    // Every page-size change refilters the whole record and returns to the first page, instead of
    // moving within the current one.
    connect(paginationController->comboBoxPageSize, &QComboBox::currentTextChanged, this,
            [this] { updateResultsWindow(); });
    connect(tableWidget, &TableWidgetCopyContents::doubleClickAction, this,
            [this](int row, int column, const QString &text) { getRowData(row, column, text); });
}

void ResultListViewer::clear_view()
{
    tableWidget->setRowCount(0);
    m_firstCount->setText(QStringLiteral("0"));
    m_secondCount->setText(QStringLiteral("0"));
    // Reloads the page-size text from the settings and sets the position to 0 of 0; m_shown is
    // kept.
    paginationController->setupInterface();
}

void ResultListViewer::showWarning(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), message,
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown rather than exec'd, so this returns at once; WA_DeleteOnClose frees the box.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void ResultListViewer::showColumns(std::initializer_list<bool> shown)
{
    // Column indexes start at 0; {true, false} shows column 0, hides column 1 and leaves the rest
    // as they are.
    int c = 0;
    for (const bool show : shown)
        tableWidget->setColumnHidden(c++, !show);
}

void ResultListViewer::showPassing(PassingRows passing, int64_t allTypes, int64_t allTokens)
{
    m_shown = std::move(passing.rows);
    // For example, 3 passing rows out of 10 types with frequency 42 out of 100 tokens gives "3/10"
    // and "42/100".
    m_firstCount->setText(QStringLiteral("%1/%2").arg(m_shown.size()).arg(allTypes));
    m_secondCount->setText(QStringLiteral("%1/%2").arg(passing.freq).arg(allTokens));
    paginationController->set_pagination(1, int(m_shown.size()));
    add_rows();
}

void ResultListViewer::showKeptRecord(bool empty)
{
    if (!empty) {
        updateResultsWindow();
        return;
    }
    m_shown.clear();
    // The no-hits box is skipped when searchRunHasWarned reports true for this view.
    if (!searchRunHasWarned(this))
        showWarning(QString::fromLatin1(kNoHitsFound));
}

QPair<int, int> ResultListViewer::startPage()
{
    tableWidget->setRowCount(0);
    const QPair<int, int> range = paginationController->get_pagination_range();
    // With page size 100, current row 101 and 150 shown rows, the range {100, 200} is clamped to
    // {100, 150}.
    return {std::max(0, range.first), std::min(int(m_shown.size()), range.second)};
}

} // namespace lexmera
