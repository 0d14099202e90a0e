// The Keyword tab's result view.
#include "tools/keyword/ui/keyword_viewer.h"

#include "search/display_filters.h"
#include "tools/keyword/engine/keyword_settings.h"
#include "tools/word/ui/wordlist_viewer.h"
#include "widgets/table_widget_copy_contents.h"

#include <algorithm>

namespace lexmera {
namespace keyword {

namespace {

// Fourteen columns. Their order fixes the column indexes written in add_rows and the order of the
// visibility flags in set_column_view.
const QStringList kHeaders = {QStringLiteral("Type"),
                              QStringLiteral("POS"),
                              QStringLiteral("Headword"),
                              QStringLiteral("Rank"),
                              QStringLiteral("Freq_Tar"),
                              QStringLiteral("Freq_Ref"),
                              QStringLiteral("Range_Tar"),
                              QStringLiteral("Range_Ref"),
                              QStringLiteral("NormFreq_Tar"),
                              QStringLiteral("NormFreq_Ref"),
                              QStringLiteral("NormRange_Tar"),
                              QStringLiteral("NormRange_Ref"),
                              QStringLiteral("Keyness (Likelihood)"),
                              QStringLiteral("Keyness (Effect)")};

} // namespace

Viewer::Viewer(QWidget *parent)
    : ResultListViewer(QStringLiteral("Keyword Types"), QStringLiteral("Keyword Tokens"),
                       &keyword_settings::Preferences(), kHeaders, parent)
{
    labelKeywordTypes = firstCount();
    labelKeywordTokens = secondCount();
    setupInterface();
}

void Viewer::setupInterface()
{
    // The view starts with the plain "type" column layout and no rows.
    set_column_view(QStringLiteral("type"));
    clear_view();
}

void Viewer::set_column_view(const QString &listType)
{
    // The raw and normalized flags are read from the Preferences on each call, so a changed
    // setting shows the next time the view is set.
    const ValueColumns values = valueColumnsOf(keyword_settings::Preferences());
    const bool raw = values.raw;
    const bool norm = values.norm;
    // The first three flags test for parts of the list type, so "pos" alone shows only POS. Rank
    // is always shown. The raw flag also governs both keyness columns, and the norm flag governs
    // the four normalized columns.
    showColumns({listType.contains(QLatin1String("type")), listType.contains(QLatin1String("pos")),
                 listType.contains(QLatin1String("headword")), true, raw, raw, raw, raw, norm, norm,
                 norm, norm, raw, raw});
}

void Viewer::show_results(const ShownKeywords &shown, const QString &listType)
{
    set_column_view(listType);
    // The record is kept so that filter and page changes can redraw it without a new search.
    m_shownRecord = shown;
    showKeptRecord(shown.result.rows.isEmpty());
}

void Viewer::updateResultsWindow()
{
    if (!m_shownRecord)
        return;
    // The display filters are read fresh from the settings each time the window is redrawn.
    const DisplayFilters filters = DisplayFilters::fromSettings();
    const KeywordSearchResult &r = m_shownRecord->result;
    // A row without a type (list types without a type part) is always
    // shown; the filters judge the type of the others.
    showPassing(
        passingRows(
            r.rows,
            [&](const KeywordRow &row) { return row.type.isEmpty() || filters.passes(row.type); },
            &KeywordRow::freq_tar),
        r.tar_type_count, r.tar_token_count);
}

void Viewer::add_rows()
{
    // The page is the half-open range [first, second) of shown-row positions; with no record or an
    // empty range there is nothing to draw.
    const QPair<int, int> page = startPage();
    if (!m_shownRecord || page.second <= page.first)
        return;
    const int from = page.first;
    const int to = page.second;
    const KeywordSearchResult &r = m_shownRecord->result;
    // A negative precision is treated as 0 decimals.
    const int precision = std::max(0, m_shownRecord->float_precision);
    const double scaler = m_shownRecord->norm_freq_scaler;
    auto fixed = [precision](double value) { return QString::number(value, 'f', precision); };
    auto norm = [precision](double numerator, double base) {
        return wordlist::normalisedText(numerator, base, precision);
    };
    // Repaints stay off while the page's cells are filled and are turned back on after the loop.
    tableWidget->setUpdatesEnabled(false);
    tableWidget->setRowCount(to - from);
    for (int i = from; i < to; ++i) {
        // i walks the filtered order in shownRows, which maps to an index in the record's rows; t
        // is the row in the table, counted from the top of the page.
        const KeywordRow &row = r.rows.at(shownRows().at(i));
        const int t = i - from;
        auto *typeItem = new QTableWidgetItem(row.type);
        // The payload is stored only when the row has one, so getRowData falls back to the cell
        // text for the other rows.
        if (!row.jump_payload.isEmpty())
            typeItem->setData(kJumpRole, row.jump_payload);
        tableWidget->setItem(t, 0, typeItem);
        tableWidget->setItem(t, 1, new QTableWidgetItem(row.pos));
        tableWidget->setItem(t, 2, new QTableWidgetItem(row.headword));
        tableWidget->setItem(t, 3, numberItem(QString::number(row.rank)));
        tableWidget->setItem(t, 4, numberItem(QString::number(row.freq_tar)));
        tableWidget->setItem(t, 5, numberItem(QString::number(row.freq_ref)));
        tableWidget->setItem(t, 6, numberItem(QString::number(row.range_tar)));
        tableWidget->setItem(t, 7, numberItem(QString::number(row.range_ref)));
        // Normalized frequencies multiply the count by the record's scaler and use the corpus
        // token total as the base; normalized ranges further down use the file counts and no
        // scaler.
        tableWidget->setItem(
            t, 8, numberItem(norm(double(row.freq_tar) * scaler, double(r.tar_token_count))));
        tableWidget->setItem(
            t, 9, numberItem(norm(double(row.freq_ref) * scaler, double(r.ref_token_count))));
        tableWidget->setItem(t, 10,
                             numberItem(norm(double(row.range_tar), double(r.tar_file_count))));
        tableWidget->setItem(t, 11,
                             numberItem(norm(double(row.range_ref), double(r.ref_file_count))));
        // With precision 2, a likelihood of 3.14159 is shown as "3.14".
        tableWidget->setItem(t, 12, numberItem(fixed(row.likelihood)));
        tableWidget->setItem(t, 13, numberItem(fixed(row.effect)));
        tableWidget->setRowHeight(t, 25);
    }
    tableWidget->setUpdatesEnabled(true);
}

void Viewer::getRowData(int row, int column, const QString &text)
{
    // Only the Type column reacts to a double-click.
    if (column != 0)
        return;
    const QTableWidgetItem *item = tableWidget->item(row, column);
    const QVariant jump = item ? item->data(kJumpRole) : QVariant();
    // Sends the stored jump payload when there is one; a cell with no item or no payload sends its
    // text instead.
    emit doubleClickAction(jump.isValid() ? jump : QVariant(text));
}

} // namespace keyword
} // namespace lexmera
