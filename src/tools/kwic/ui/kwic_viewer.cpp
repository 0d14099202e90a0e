// The KWIC result viewer.
#include "tools/kwic/ui/kwic_viewer.h"

#include "base/global.h"
#include "tools/kwic/engine/kwic_settings.h"
#include "tools/kwic/ui/kwic_delegates.h"
#include "tools/kwic/ui/kwic_table_widget.h"
#include "widgets/pagination_controller.h"
#include "widgets/warning_queue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

namespace lexmera {
namespace kwic {

namespace {

// These names must match the headers KwicTableWidget sets, since columns are found by header text.
const QString kFile = QStringLiteral("File");
const QString kMedia = QStringLiteral("Media");
const QString kKpf = QStringLiteral("KPF");
const QString kLeft = QStringLiteral("Left Context");
const QString kHit = QStringLiteral("Hit");
const QString kRight = QStringLiteral("Right Context");
// Extra item roles: the hit positions on File cells and the media marker on Media cells.
const int kJumpRole = Qt::UserRole + 20;
const int kMediaRole = Qt::UserRole + 21;

bool collapsedDefault()
{
    return kwic_settings::Controllers().toBool(QStringLiteral("checkboxCollapseKPFGroups"));
}

// Wraps HTML in the exact size span that remove_tags strips; at 12 pt this gives <span
// style="font-size:12pt">…</span>.
QString sized(const QString &html)
{
    return QStringLiteral("<span style=\"font-size:%1pt\">").arg(Global::fontSize()) + html +
           QStringLiteral("</span>");
}

// Items are made non-editable; the table also has no edit triggers.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

Viewer::Viewer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(QStringLiteral("Total Hits:"), this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    labelTotalHits = new QLabel(QStringLiteral("0"), this);
    paginationController = new PaginationController(&kwic_settings::Preferences(), this);
    header->addWidget(label);
    header->addWidget(labelTotalHits);
    header->addWidget(paginationController);
    header->addStretch();
    layout->addLayout(header);
    tableWidget = new KwicTableWidget(this);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The free widths leave the contexts a little narrower than laid out; the
    // last column takes what is left of the view.
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(tableWidget);

    // A double click jumps or plays media, and a single click folds KPF groups.
    connect(tableWidget, &QTableWidget::cellDoubleClicked, this, &Viewer::getRowData);
    connect(tableWidget, &QTableWidget::cellClicked, this, &Viewer::handleCellClick);
    // Changing the page size redraws at once: the held rows are resliced, or, under server paging,
    // a new page is requested.
    connect(paginationController->comboBoxPageSize, &QComboBox::currentTextChanged, this,
            [this] { updateResultsWindow(); });
    connect(paginationController, &PaginationController::signalPageChanged, this,
            &Viewer::handlePageChange);
    connect(tableWidget, &KwicTableWidget::signalDelete, this, &Viewer::remove_rows_from_results);
    connect(tableWidget, &KwicTableWidget::signalLeave, this, &Viewer::leave_rows_from_results);
    // Setup runs after the connections, while the table is still empty.
    setupInterface();
}

int Viewer::column(const QString &name) const
{
    // Returns -1 when the current mode lacks that column, for example "KPF" outside KPF mode.
    return tableWidget->getHeaders().indexOf(name);
}

void Viewer::setupInterface()
{
    kpf_groups_collapsed_default = collapsedDefault();
    labelTotalHits->setText(QStringLiteral("0"));
    paginationController->setupInterface();
    updateSizing(Global::Fonts().toString(QStringLiteral("comboBoxFontType")), Global::fontSize());
    set_column_view();
    QVector<int> widths;
    for (int c = 0; c < tableWidget->columnCount(); ++c)
        widths << tableWidget->columnWidth(c);
    set_free_column_widths(widths);
    set_fixed_column_widths();
    set_column_view();
}

void Viewer::updateSizing(const QString &family, int pointSize)
{
    QFont font(family);
    font.setPointSize(pointSize);
    font.setBold(false);
    tableWidget->setFont(font);
    // The painters draw the cells, so they need the table's font too.
    tableWidget->delegateKPF->setFont(font);
    tableWidget->delgateAlignL->setFont(font);
    tableWidget->delgateAlignR->setFont(font);
    tableWidget->delgateAlignC->setFont(font);
}

void Viewer::set_kpf_enabled(bool on)
{
    // An unchanged mode returns early, so the columns are not rebuilt and their cells stay.
    if (on == kpf_enabled)
        return;
    kpf_enabled = on;
    tableWidget->set_modes(kpf_enabled, media_enabled);
}

void Viewer::set_media_enabled(bool on)
{
    if (on == media_enabled)
        return;
    media_enabled = on;
    tableWidget->set_modes(kpf_enabled, media_enabled);
}

void Viewer::set_column_view()
{
    // Column 0 is File in every mode.
    tableWidget->setColumnHidden(
        0, kwic_settings::Preferences().toBool(QStringLiteral("checkBoxHideFileName")));
}

void Viewer::set_fixed_column_widths()
{
    QHeaderView *header = tableWidget->horizontalHeader();
    for (int c = 0; c < tableWidget->columnCount(); ++c) {
        const QString name = tableWidget->getHeaders().value(c);
        // The two contexts share the free width; every other column fits its contents.
        header->setSectionResizeMode(c, name == kLeft || name == kRight
                                            ? QHeaderView::Stretch
                                            : QHeaderView::ResizeToContents);
    }
}

void Viewer::set_free_column_widths(const QVector<int> &widths)
{
    QHeaderView *header = tableWidget->horizontalHeader();
    // The File column is capped at the spinBoxFileColumnSize setting.
    const int fileMax =
        kwic_settings::Preferences().toInt(QStringLiteral("spinBoxFileColumnSize"), 100);
    for (int c = 0; c < tableWidget->columnCount(); ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        const QString name = tableWidget->getHeaders().value(c);
        const int laid = widths.value(c);
        int width = laid;
        // Clamps each measured width. A File width of 150 with a cap of 100 gives 100; Media gets
        // at least 55; KPF gets at least 70, or 90 when it measures 0; each context loses 35 but
        // keeps at least 60, so 200 gives 165 and 80 gives 60.
        if (name == kFile)
            width = std::min(laid, fileMax);
        else if (name == kMedia)
            width = std::max(laid, 55);
        else if (name == kKpf)
            width = laid > 0 ? std::max(laid, 70) : 90;
        else if (name == kLeft || name == kRight)
            width = std::max(laid - 35, 60);
        // Every column is left in Interactive mode, so this undoes the modes
        // set_fixed_column_widths set.
        tableWidget->setColumnWidth(c, width);
    }
}

void Viewer::show_results(const QVector<DisplayRow> &newRows, bool has_kpf, bool has_media,
                          std::optional<qint64> totalHits, bool serverPaged, int page_start)
{
    // The collapse default is read afresh for each result.
    kpf_groups_collapsed_default = collapsedDefault();
    set_kpf_enabled(has_kpf);
    set_media_enabled(has_media);
    rows = newRows;
    server_paged = serverPaged;
    // Without a reported total, the number of rows received counts as the total.
    total_hits = totalHits ? *totalHits : newRows.size();
    m_hasResult = true;
    // An empty result is kept as the result but warns only if this search run has not warned yet,
    // and it leaves the table as it is.
    if (rows.isEmpty()) {
        if (!searchRunHasWarned(this))
            showWarning(QString::fromLatin1(kNoHitsFound));
        return;
    }
    if (server_paged) {
        // Under server paging the rows are already the page, so they are drawn as they are from
        // page_start, which is at least 1.
        m_shownPageStart = std::max(page_start, 1);
        paginationController->set_pagination(m_shownPageStart, int(total_hits));
        add_rows();
    } else {
        // Without server paging all hits are held here and the window is resliced from the first
        // row.
        updateResultsWindow();
    }
}

void Viewer::updateResultsWindow()
{
    if (!m_hasResult)
        return;
    if (server_paged) {
        // Under server paging nothing is drawn here; the page is requested again from its start
        // row, where 0 or less counts as 1.
        int start = paginationController->getCurrentPageRow();
        if (start <= 0)
            start = 1;
        paginationController->set_pagination(start, int(total_hits));
        emit signalPageRequested(start, paginationController->getPageSizeAsInteger());
        return;
    }
    // Pagination restarts at row 1 of the held rows, or at 0 when none are left.
    paginationController->set_pagination(rows.isEmpty() ? 0 : 1, rows.size());
    add_rows();
}

void Viewer::handlePageChange()
{
    if (server_paged) {
        emit signalPageRequested(paginationController->getCurrentPageRow(),
                                 paginationController->getPageSizeAsInteger());
        return;
    }
    // Without server paging, a page change is only a new slice of the held rows.
    add_rows();
}

void Viewer::restoreShownPage()
{
    // Puts the controller back on the start of the page that is actually drawn.
    if (server_paged && m_hasResult)
        paginationController->set_pagination(m_shownPageStart, int(total_hits));
}

void Viewer::fillRow(int r, const DisplayRow &line, const KpfLineGroup *group)
{
    // Cells are filled in the column order set_modes uses.
    int c = 0;
    QTableWidgetItem *file = readOnlyItem(line.doc_file_name);
    file->setData(kJumpRole, QVariant::fromValue(line.hitPositions()));
    tableWidget->setItem(r, c++, file);
    if (media_enabled) {
        QTableWidgetItem *media = readOnlyItem(QStringLiteral("\u25B6"));
        media->setTextAlignment(Qt::AlignCenter);
        media->setData(kMediaRole, true);
        tableWidget->setItem(r, c++, media);
    }
    if (kpf_enabled) {
        QTableWidgetItem *kpf = readOnlyItem(line.kpf);
        // Without a group, the KPF cell gets the data of a default group.
        const KpfLineGroup g = group ? *group : KpfLineGroup();
        kpf->setData(ROLE_GROUP_SIZE, g.groupSize);
        kpf->setData(ROLE_DISPLAY_SIZE, g.displaySize);
        kpf->setData(ROLE_IS_GROUP_START, g.isStart);
        kpf->setData(ROLE_IS_GROUP_MEMBER, g.isMember);
        // Only a group's first line carries its end row.
        kpf->setData(ROLE_GROUP_END, g.isStart ? QVariant(g.groupEnd) : QVariant());
        const QString key = line.groupKey();
        // A group is drawn collapsed when collapsing is the default or its key was folded by a
        // click.
        kpf->setData(ROLE_COLLAPSED,
                     kpf_groups_collapsed_default || kpf_collapsed_groups.contains(key));
        kpf->setData(ROLE_GROUP_KEY, key);
        tableWidget->setItem(r, c++, kpf);
    }
    // In right-to-left mode the two contexts swap columns, so the Left Context column shows the
    // line's right context.
    const bool ltr = Global::Direction().toBool(QStringLiteral("radioButtonLTR"), true);
    tableWidget->setItem(r, c++, readOnlyItem(sized(ltr ? line.left : line.right)));
    tableWidget->setItem(r, c++, readOnlyItem(sized(line.hit)));
    tableWidget->setItem(r, c++, readOnlyItem(sized(ltr ? line.right : line.left)));
}

void Viewer::add_rows()
{
    // The resize modes and the File column's visibility are set before filling, with painting off
    // until the rows are in.
    set_fixed_column_widths();
    set_column_view();
    tableWidget->setUpdatesEnabled(false);
    tableWidget->clearContents();
    tableWidget->setRowCount(0);

    if (server_paged) {
        m_shown = rows;
    } else {
        // Slices the page from the held rows; a page size below zero means all hits. From 120
        // rows, a range starting at 50 with size 25 gives rows 50..74.
        const QPair<int, int> range = paginationController->get_pagination_range();
        const int from = std::clamp(range.first, 0, int(rows.size()));
        const int size = paginationController->getPageSizeAsInteger();
        const int to = size < 0 ? rows.size() : std::min(int(rows.size()), from + size);
        m_shown = rows.mid(from, to - from);
    }
    m_groups.clear();
    if (kpf_enabled) {
        // Groups are computed over the shown page only; m_groups runs parallel to m_shown.
        m_groups = computeKpfGroups(m_shown, kwic_settings::Controllers().toBool(
                                                 QStringLiteral("checkboxGroupKPFSingletons")));
    }
    tableWidget->setRowCount(m_shown.size());
    for (int i = 0; i < m_shown.size(); ++i)
        fillRow(i, m_shown[i], kpf_enabled ? &m_groups[i] : nullptr);
    if (kpf_enabled) {
        for (int i = 0; i < m_groups.size(); ++i) {
            // Folding needs every row in place, since it hides the rows after each start.
            if (m_groups[i].isStart && (kpf_groups_collapsed_default ||
                                        kpf_collapsed_groups.contains(m_shown[i].groupKey())))
                setGroupFolded(i, true);
        }
        // The KPF column is fitted after folding, since the collapsed state changes what its cells
        // show.
        tableWidget->resizeColumnToContents(column(kKpf));
    }
    tableWidget->setUpdatesEnabled(true);

    // Widths measured after filling are clamped and become the interactive widths.
    QVector<int> widths;
    for (int c = 0; c < tableWidget->columnCount(); ++c)
        widths << tableWidget->columnWidth(c);
    set_free_column_widths(widths);
    emit signalDisplayedRowsChanged(m_shown);
}

void Viewer::setGroupFolded(int startRow, bool folded)
{
    // Hides or shows the rows after the start up to groupEnd inclusive, then stores the state on
    // the start cell for its painter.
    const int end = m_groups.value(startRow).groupEnd;
    for (int r = startRow + 1; r <= end; ++r)
        tableWidget->setRowHidden(r, folded);
    if (QTableWidgetItem *kpf = tableWidget->item(startRow, column(kKpf)))
        kpf->setData(ROLE_COLLAPSED, folded);
}

void Viewer::handleCellClick(int row, int col)
{
    // Only a click on the KPF cell of a group's first line toggles the group.
    if (!kpf_enabled || col != column(kKpf) || row < 0 || row >= m_groups.size() ||
        !m_groups[row].isStart)
        return;
    QTableWidgetItem *kpf = tableWidget->item(row, col);
    // The new state is the opposite of the one the cell stores; a missing cell counts as expanded.
    const bool folded = !(kpf && kpf->data(ROLE_COLLAPSED).toBool());
    const QString key = m_shown[row].groupKey();
    // Folded groups are remembered by key, so add_rows folds them again whenever the page is
    // redrawn.
    if (folded)
        kpf_collapsed_groups.insert(key);
    else
        kpf_collapsed_groups.remove(key);
    setGroupFolded(row, folded);
    // The painter reads ROLE_COLLAPSED, so the viewport is repainted to show the change.
    tableWidget->viewport()->update();
}

// Only the display is cleared; clearResult also drops the held rows and the result state.
void Viewer::clear_view()
{
    tableWidget->clearContents();
    tableWidget->setRowCount(0);
    labelTotalHits->setText(QStringLiteral("0"));
    paginationController->setupInterface();
}

void Viewer::clearResult()
{
    clear_view();
    rows.clear();
    m_shown.clear();
    m_groups.clear();
    server_paged = false;
    total_hits = 0;
    m_hasResult = false;
}

bool Viewer::refuseEditUnderPaging()
{
    // Under server paging only one page is held here, so lines cannot be removed or kept.
    if (!server_paged)
        return false;
    showWarning(QStringLiteral("Lines can be removed or kept only while every hit is shown. "
                               "Set the page size to \"All hits\" first."));
    return true;
}

void Viewer::remove_rows_from_results(const QList<int> &tableRows)
{
    if (!m_hasResult || refuseEditUnderPaging())
        return;
    // The page's 1-based start row gives the offset into the held rows: a page starting at row 51
    // maps table row 3 to held row 53.
    const int offset = paginationController->getCurrentPageRow() - 1;
    // Rows are removed from the last one up, so each removal leaves the indexes still to come
    // unchanged; this relies on the rows arriving in ascending order.
    for (auto it = tableRows.crbegin(); it != tableRows.crend(); ++it) {
        const int held = offset + *it;
        if (held >= 0 && held < rows.size())
            rows.remove(held);
    }
    updateResultsWindow();
}

void Viewer::leave_rows_from_results(const QList<int> &tableRows)
{
    if (!m_hasResult || refuseEditUnderPaging())
        return;
    const int offset = paginationController->getCurrentPageRow() - 1;
    QVector<DisplayRow> kept;
    // Only the selected lines survive, in table order; every other held row, on every page, is
    // dropped.
    for (int r : tableRows) {
        const int held = offset + r;
        if (held >= 0 && held < rows.size())
            kept << rows[held];
    }
    rows = kept;
    updateResultsWindow();
}

void Viewer::getRowData(int row, int col)
{
    // A double click on a media cell plays that line's media instead of jumping to it.
    if (media_enabled && col == tableWidget->get_media_column()) {
        if (QTableWidgetItem *media = tableWidget->item(row, col)) {
            if (media->data(kMediaRole).toBool() && row < m_shown.size()) {
                emit mediaAction(m_shown[row].doc_id, m_shown[row].doc_token_id);
                return;
            }
        }
    }
    // Any other double click on a shown line opens its document at the hit positions.
    if (row < 0 || row >= m_shown.size())
        return;
    emit doubleClickAction(m_shown[row].doc_id, m_shown[row].hitPositions());
}

void Viewer::showWarning(const QString &message)
{
    // The box is shown without blocking and deletes itself when closed, while still blocking input
    // to every window.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

} // namespace kwic
} // namespace lexmera
