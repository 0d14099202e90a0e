// The Word tab's result view.
#include "tools/word/ui/wordlist_viewer.h"

#include "base/settings_ranges.h"
#include "search/display_filters.h"
#include "tools/word/engine/wordlist_settings.h"
#include "widgets/table_widget_copy_contents.h"

#include <algorithm>

namespace lexmera {
namespace wordlist {

namespace {

// The column indices 0 to 7 used by showColumns in set_column_view and by setItem in add_rows
// follow this order.
const QStringList kHeaders = {QStringLiteral("Type"),     QStringLiteral("POS"),
                              QStringLiteral("Headword"), QStringLiteral("Rank"),
                              QStringLiteral("Freq"),     QStringLiteral("Range"),
                              QStringLiteral("NormFreq"), QStringLiteral("NormRange")};

} // namespace

QString normalisedText(double numerator, double base, int precision)
{
    // The text has one character per decimal: never more decimals than the
    // Statistics page allows, however the number got here.
    const int decimals = keptInRange(QStringLiteral("Global"),
                                     QStringLiteral("Statistics.spinBoxFloatPrecision"), precision);
    // A zero or negative base gives 0 rather than a division. Example: numerator 3000, base 2000,
    // precision 2 gives "1.50"; base 0 gives "0.00".
    const double value = base > 0 ? numerator / base : 0.0;
    return QString::number(value, 'f', decimals);
}

Viewer::Viewer(QWidget *parent)
    : ResultListViewer(QStringLiteral("Entries"), QStringLiteral("Total Freq"),
                       &wordlist_settings::Preferences(), kHeaders, parent)
{
    // The two count labels are the base class's own labels, kept here under Word names.
    labelEntries = firstCount();
    labelTotalFreq = secondCount();
    setupInterface();
}

void Viewer::setupInterface()
{
    // Before any result only the Type text column is shown, then the table is emptied.
    set_column_view(QStringLiteral("type"));
    clear_view();
}

void Viewer::set_column_view(const QString &listType)
{
    const ValueColumns values = valueColumnsOf(wordlist_settings::Preferences());
    // Flags follow kHeaders. Type, POS and Headword show when the list type contains their
    // lower-case word, Rank always shows, Freq and Range follow the raw option, and NormFreq and
    // NormRange follow the norm option. Example: "type+pos" shows Type, POS and Rank plus the
    // chosen value columns.
    showColumns({listType.contains(QLatin1String("type")), listType.contains(QLatin1String("pos")),
                 listType.contains(QLatin1String("headword")), true, values.raw, values.raw,
                 values.norm, values.norm});
}

void Viewer::show_results(const WordListResult &result, const QString &listType)
{
    // Columns are set before the record is stored and shown, so the first page already has the
    // right columns.
    set_column_view(listType);
    m_result = result;
    showKeptRecord(result.rows.isEmpty());
}

void Viewer::updateResultsWindow()
{
    // Nothing is shown until show_results has stored a record.
    if (!m_result)
        return;
    const DisplayFilters filters = DisplayFilters::fromSettings();
    // The display filters test the Type text only; a record without a type column lets every row
    // pass.
    const bool hasType = m_result->hasColumn(QStringLiteral("type"));
    showPassing(passingRows(
                    m_result->rows,
                    [&](const WordListRow &row) { return !hasType || filters.passes(row.type); },
                    &WordListRow::freq),
                m_result->corpus_type_count, m_result->corpus_token_count);
}

void Viewer::add_rows()
{
    const QPair<int, int> page = startPage();
    // startPage gives a half-open range [first, second) of shown rows; an empty range leaves the
    // table as it is.
    if (!m_result || page.second <= page.first)
        return;
    const int from = page.first;
    const int to = page.second;
    const WordListResult &r = *m_result;
    const double files = r.file_count;
    tableWidget->setUpdatesEnabled(false);
    // The table holds only the page, so table row t is shown row i minus the page start, and
    // shownRows maps that shown index to the row of the record.
    tableWidget->setRowCount(to - from);
    for (int i = from; i < to; ++i) {
        const WordListRow &row = r.rows.at(shownRows().at(i));
        const int t = i - from;
        // Text cells are made only for columns the record has; the other text cells stay empty.
        if (r.hasColumn(QStringLiteral("type")))
            tableWidget->setItem(t, 0, new QTableWidgetItem(row.type));
        if (r.hasColumn(QStringLiteral("pos")))
            tableWidget->setItem(t, 1, new QTableWidgetItem(row.pos));
        if (r.hasColumn(QStringLiteral("headword")))
            tableWidget->setItem(t, 2, new QTableWidgetItem(row.headword));
        tableWidget->setItem(t, 3, numberItem(QString::number(row.rank)));
        tableWidget->setItem(t, 4, numberItem(QString::number(row.freq)));
        tableWidget->setItem(t, 5, numberItem(QString::number(row.range)));
        // NormFreq is freq times the record's scaler over its token count. Example: freq 5, scaler
        // 10000, tokens 50000, precision 2 gives "1.00".
        tableWidget->setItem(
            t, 6,
            numberItem(normalisedText(double(row.freq) * double(r.norm_freq_scaler),
                                      double(r.corpus_token_count), r.float_precision)));
        // NormRange is range over file count. Example: range 3 in 4 files gives "0.75" at
        // precision 2.
        tableWidget->setItem(
            t, 7, numberItem(normalisedText(double(row.range), files, r.float_precision)));
    }
    tableWidget->setUpdatesEnabled(true);
}

// Only column 0 (Type) reacts; the row is not used.
void Viewer::getRowData(int, int column, const QString &text)
{
    if (column == 0)
        emit doubleClickAction(text);
}

} // namespace wordlist
} // namespace lexmera
