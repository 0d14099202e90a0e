// The Word tab's result view.
#include "tools/word/ui/wordlist_viewer.h"

#include "search/display_filters.h"
#include "tools/word/engine/wordlist_settings.h"
#include "widgets/pagination_controller.h"
#include "widgets/result_table_frame.h"
#include "widgets/table_widget_copy_contents.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace lexmera {
namespace wordlist {

namespace {

const QStringList kHeaders = {QStringLiteral("Type"),     QStringLiteral("POS"),
                              QStringLiteral("Headword"), QStringLiteral("Rank"),
                              QStringLiteral("Freq"),     QStringLiteral("Range"),
                              QStringLiteral("NormFreq"), QStringLiteral("NormRange")};

QTableWidgetItem *numberItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

QString normalisedText(double numerator, double base, int precision)
{
    const double value = base > 0 ? numerator / base : 0.0;
    return QString::number(value, 'f', std::max(0, precision));
}

Viewer::Viewer(QWidget *parent) : QWidget(parent)
{
    const ResultTableFrame frame =
        buildResultTableFrame(this, QStringLiteral("Entries"), QStringLiteral("Total Freq"),
                              &wordlist_settings::Preferences(), kHeaders);
    labelEntries = frame.firstCount;
    labelTotalFreq = frame.secondCount;
    paginationController = frame.pages;
    tableWidget = frame.table;

    connect(paginationController, &PaginationController::signalPageChanged, this,
            &Viewer::add_rows);
    connect(paginationController->comboBoxPageSize, &QComboBox::currentTextChanged, this, [this] {
        if (m_result)
            updateResultsWindow();
    });
    connect(tableWidget, &TableWidgetCopyContents::doubleClickAction, this, &Viewer::getRowData);
    setupInterface();
}

void Viewer::setupInterface()
{
    labelEntries->setText(QStringLiteral("0"));
    labelTotalFreq->setText(QStringLiteral("0"));
    paginationController->setupInterface();
    paginationController->set_pagination(0, 0);
    set_column_view(QStringLiteral("type"));
    clear_view();
}

void Viewer::clear_view()
{
    tableWidget->setRowCount(0);
    labelEntries->setText(QStringLiteral("0"));
    labelTotalFreq->setText(QStringLiteral("0"));
    paginationController->setupInterface();
}

void Viewer::set_column_view(const QString &listType)
{
    SettingsClass &prefs = wordlist_settings::Preferences();
    const bool raw = prefs.toBool(QStringLiteral("checkBoxShowRawValues"));
    const bool norm = prefs.toBool(QStringLiteral("checkBoxShowNormValues"));
    const bool shown[] = {listType.contains(QLatin1String("type")),
                          listType.contains(QLatin1String("pos")),
                          listType.contains(QLatin1String("headword")),
                          true,
                          raw,
                          raw,
                          norm,
                          norm};
    for (int c = 0; c < kHeaders.size(); ++c)
        tableWidget->setColumnHidden(c, !shown[c]);
}

void Viewer::show_results(const WordListResult &result, const QString &listType)
{
    set_column_view(listType);
    m_result = result;
    if (result.rows.isEmpty()) {
        showWarning(QStringLiteral("No hits found!"));
        return;
    }
    updateResultsWindow();
}

void Viewer::updateResultsWindow()
{
    if (!m_result)
        return;
    const DisplayFilters filters = DisplayFilters::fromSettings();
    const bool hasType = m_result->hasColumn(QStringLiteral("type"));
    m_shown.clear();
    m_shownFreq = 0;
    for (int i = 0; i < m_result->rows.size(); ++i) {
        const WordListRow &row = m_result->rows.at(i);
        if (hasType && !filters.passes(row.type))
            continue;
        m_shown << i;
        m_shownFreq += row.freq;
    }
    labelTotalFreq->setText(
        QStringLiteral("%1/%2").arg(m_shownFreq).arg(m_result->corpus_token_count));
    labelEntries->setText(
        QStringLiteral("%1/%2").arg(m_shown.size()).arg(m_result->corpus_type_count));
    paginationController->set_pagination(1, m_shown.size());
    add_rows();
}

void Viewer::add_rows()
{
    tableWidget->setRowCount(0);
    if (!m_result)
        return;
    const QPair<int, int> range = paginationController->get_pagination_range();
    const int from = std::max(0, range.first);
    const int to = std::min(m_shown.size(), range.second);
    if (to <= from)
        return;
    const WordListResult &r = *m_result;
    const double files = r.file_count;
    tableWidget->setUpdatesEnabled(false);
    tableWidget->setRowCount(to - from);
    for (int i = from; i < to; ++i) {
        const WordListRow &row = r.rows.at(m_shown.at(i));
        const int t = i - from;
        if (r.hasColumn(QStringLiteral("type")))
            tableWidget->setItem(t, 0, new QTableWidgetItem(row.type));
        if (r.hasColumn(QStringLiteral("pos")))
            tableWidget->setItem(t, 1, new QTableWidgetItem(row.pos));
        if (r.hasColumn(QStringLiteral("headword")))
            tableWidget->setItem(t, 2, new QTableWidgetItem(row.headword));
        tableWidget->setItem(t, 3, numberItem(QString::number(row.rank)));
        tableWidget->setItem(t, 4, numberItem(QString::number(row.freq)));
        tableWidget->setItem(t, 5, numberItem(QString::number(row.range)));
        tableWidget->setItem(
            t, 6,
            numberItem(normalisedText(double(row.freq) * double(r.norm_freq_scaler),
                                      double(r.corpus_token_count), r.float_precision)));
        tableWidget->setItem(
            t, 7, numberItem(normalisedText(double(row.range), files, r.float_precision)));
    }
    tableWidget->setUpdatesEnabled(true);
}

void Viewer::showWarning(const QString &message)
{
    // Modal without a nested event loop, as the tabs' warning queue shows
    // its boxes; the text is shown as plain text.
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), message,
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void Viewer::getRowData(int, int column, const QString &text)
{
    if (column == 0)
        emit doubleClickAction(text);
}

} // namespace wordlist
} // namespace lexmera
