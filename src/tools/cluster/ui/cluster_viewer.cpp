// The Cluster tab's result view.
#include "tools/cluster/ui/cluster_viewer.h"

#include "search/display_filters.h"
#include "tools/cluster/engine/cluster_settings.h"
#include "widgets/table_widget_copy_contents.h"

#include <algorithm>

namespace lexmera {
namespace cluster {

namespace {

// Column order here is the order of the six flags that set_column_view passes to showColumns, so a
// new column needs both lists changed together.
const QStringList kHeaders = {QStringLiteral("Cluster"),  QStringLiteral("Rank"),
                              QStringLiteral("Freq"),     QStringLiteral("Range"),
                              QStringLiteral("NormFreq"), QStringLiteral("NormRange")};

// VALUE / BASE with PRECISION decimals; 0 when the base is 0.
QString normalised(int64_t value, int64_t base, int precision)
{
    // A base of 0 or less gives 0 rather than a division; a negative precision is clamped to 0
    // decimals. Example: value 30, base 1200, precision 3 gives 0.025, shown as "0.025".
    return QString::number(base > 0 ? double(value) / double(base) : 0.0, 'f',
                           std::max(0, precision));
}

} // namespace

bool clusterPasses(const DisplayFilters &filters, const QStringList &words)
{
    if (std::any_of(words.begin(), words.end(), [](const QString &w) { return w.isNull(); }))
        return true;
    // The checks run in this order (punctuation, allow list, stop list), and the first one that
    // fails hides the row.
    if (filters.hidePunctuation &&
        std::any_of(words.begin(), words.end(), isPunctuationOrSymbolOnly))
        return false;
    // With the allow list applied but empty, no word can be on it, so every row that reaches this
    // test is hidden.
    if (filters.applyAllowList && std::none_of(words.begin(), words.end(), [&](const QString &w) {
            return filters.allowList.contains(w);
        }))
        return false;
    // One listed word is enough to hide the whole cluster.
    if (filters.applyStopList && std::any_of(words.begin(), words.end(), [&](const QString &w) {
            return filters.stopList.contains(w);
        }))
        return false;
    return true;
}

QString clusterText(const QStringList &words)
{
    // Only null entries are dropped; an empty but non-null value is kept, so {"a", "", "b"}
    // becomes "a  b" with two spaces.
    QStringList present;
    for (const QString &w : words) {
        if (!w.isNull())
            present << w;
    }
    return present.join(QLatin1Char(' '));
}

Viewer::Viewer(QWidget *parent)
    : ResultListViewer(QStringLiteral("Cluster Types"), QStringLiteral("Cluster Tokens"),
                       &cluster_settings::Preferences(), kHeaders, parent)
{
    // These pointers only alias the base class's two count labels; the base owns them.
    labelTypes = firstCount();
    labelTokens = secondCount();
    setupInterface();
}

void Viewer::setupInterface()
{
    // The column flags are read from the Preferences on each call, which is why add_rows calls
    // set_column_view again before filling a page.
    set_column_view();
    clear_view();
}

void Viewer::set_column_view()
{
    const ValueColumns values = valueColumnsOf(cluster_settings::Preferences());
    // Cluster and Rank are always shown; Freq and Range follow the raw flag, NormFreq and
    // NormRange the normalised flag.
    showColumns({true, true, values.raw, values.raw, values.norm, values.norm});
}

void Viewer::show_results(const ClusterResult &result)
{
    // The record is stored by value, so later paging and refiltering do not depend on the caller's
    // copy.
    m_result = result;
    showKeptRecord(result.token_count == 0);
}

void Viewer::updateResultsWindow()
{
    // Before any result has arrived there is nothing to filter or show.
    if (!m_result)
        return;
    const DisplayFilters filters = DisplayFilters::fromSettings();
    // passingRows takes the rows, the keep test and freq as the member summed for the token label;
    // the counts are then shown against the record's full type and token totals.
    showPassing(passingRows(
                    m_result->rows,
                    [&](const ClusterRow &row) { return clusterPasses(filters, row.words); },
                    &ClusterRow::freq),
                m_result->type_count, m_result->token_count);
}

void Viewer::add_rows()
{
    set_column_view();
    // The page is a half-open range of positions into shownRows(); an empty or reversed range adds
    // no rows.
    const QPair<int, int> page = startPage();
    if (!m_result || page.second <= page.first)
        return;
    const ClusterResult &r = *m_result;
    // Filter settings changed since the counts were made leave a page short.
    const DisplayFilters filters = DisplayFilters::fromSettings();
    // Redrawing is paused so the table repaints once after the page, not after each inserted cell.
    tableWidget->setUpdatesEnabled(false);
    for (int i = page.first; i < page.second; ++i) {
        // shownRows() maps a page position to an index into the record's rows.
        const ClusterRow &row = r.rows.at(shownRows().at(i));
        if (!clusterPasses(filters, row.words))
            continue;
        const int t = tableWidget->rowCount();
        tableWidget->insertRow(t);
        auto *cluster = new QTableWidgetItem(clusterText(row.words));
        // The raw slot list is stored with the item so a double-click rebuilds the text from the
        // words, not from the cell's display text.
        cluster->setData(Qt::UserRole, row.words);
        tableWidget->setItem(t, 0, cluster);
        tableWidget->setItem(t, 1, numberItem(QString::number(row.rank)));
        tableWidget->setItem(t, 2, numberItem(QString::number(row.freq)));
        tableWidget->setItem(t, 3, numberItem(QString::number(row.range)));
        // NormFreq divides by the record's token count, NormRange by its file count, both at the
        // record's precision.
        tableWidget->setItem(t, 4,
                             numberItem(normalised(row.freq, r.token_count, r.float_precision)));
        tableWidget->setItem(t, 5,
                             numberItem(normalised(row.range, r.file_count, r.float_precision)));
    }
    tableWidget->setUpdatesEnabled(true);
}

void Viewer::getRowData(int row, int column, const QString &)
{
    // Only the Cluster column acts on a double-click; the other columns are ignored.
    if (column != 0)
        return;
    // A cell with no item emits nothing.
    if (QTableWidgetItem *item = tableWidget->item(row, 0))
        emit doubleClickAction(clusterText(item->data(Qt::UserRole).toStringList()));
}

} // namespace cluster
} // namespace lexmera
