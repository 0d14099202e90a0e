// The N-Gram tab's result view.
#include "tools/ngram/ui/ngram_viewer.h"

#include "search/display_filters.h"
#include "tools/cluster/ui/cluster_viewer.h"
#include "tools/ngram/engine/ngram_settings.h"
#include "tools/ngram/ui/open_slot_viewer_dialog.h"
#include "widgets/pagination_controller.h"
#include "widgets/result_table_frame.h"
#include "widgets/table_widget_copy_contents.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>

#include <algorithm>

namespace lexmera {
namespace ngram {

namespace {

constexpr int kFixedColumns = 6;

// VALUE / BASE with PRECISION decimals; 0 when the base is 0.
QString normalised(double value, double base, int precision)
{
    return QString::number(base > 0 ? value / base : 0.0, 'f', std::max(0, precision));
}

QTableWidgetItem *numberItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Whether a row with slot VALUES stays shown: the non-null values pass the
// display filters.
bool rowPasses(const DisplayFilters &filters, const QStringList &values)
{
    QStringList closed;
    for (const QString &v : values) {
        if (!v.isNull())
            closed << v;
    }
    return cluster::clusterPasses(filters, closed);
}

} // namespace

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

QString measureText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return QString();
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QLatin1String(".0");
    return text;
}

QStringList slotValues(const NgramResult &result, int row)
{
    QStringList values;
    for (int x = 0; x < result.ngram_size; ++x) {
        const QVariant value = result.value(row, QStringLiteral("S%1_type").arg(x));
        values << (value.isNull() ? QString() : value.toString());
    }
    return values;
}

QString ngramText(const QStringList &values)
{
    QStringList shown;
    for (const QString &v : values)
        shown << (v.isNull() ? QStringLiteral("+") : v);
    return shown.join(QLatin1Char(' '));
}

Viewer::Viewer(QWidget *parent) : QWidget(parent)
{
    // The columns follow the bar's size and open slots (setupTable).
    const ResultTableFrame frame =
        buildResultTableFrame(this, QStringLiteral("N-Gram Types"), QStringLiteral("N-Gram Tokens"),
                              &ngram_settings::Preferences(), {});
    labelTypes = frame.firstCount;
    labelTokens = frame.secondCount;
    paginationController = frame.pages;
    tableWidget = frame.table;

    connect(paginationController, &PaginationController::signalPageChanged, this,
            &Viewer::add_rows);
    connect(paginationController->comboBoxPageSize, &QComboBox::currentTextChanged, this,
            &Viewer::updateResultsWindow);
    connect(tableWidget, &TableWidgetCopyContents::doubleClickAction, this, &Viewer::onDoubleClick);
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
    for (int c = 0; c < headers.size(); ++c)
        header->setSectionResizeMode(c, c < kFixedColumns ? QHeaderView::ResizeToContents
                                                          : QHeaderView::Interactive);
    set_column_view();
}

void Viewer::clear_view()
{
    m_result.reset();
    m_shown.clear();
    m_shownFreq = 0;
    setupTable();
    labelTypes->setText(QStringLiteral("0"));
    labelTokens->setText(QStringLiteral("0"));
    paginationController->setupInterface();
}

void Viewer::set_column_view()
{
    const SettingsClass &prefs = ngram_settings::Preferences();
    const bool raw = prefs.toBool(QStringLiteral("checkBoxShowRawValues"));
    const bool norm = prefs.toBool(QStringLiteral("checkBoxShowNormValues"));
    tableWidget->setColumnHidden(2, !raw);
    tableWidget->setColumnHidden(3, !raw);
    tableWidget->setColumnHidden(4, !norm);
    tableWidget->setColumnHidden(5, !norm);
}

void Viewer::show_results(const NgramResult &result, int precision, int scaler)
{
    if (result.rows.isEmpty()) {
        // No page of an earlier result may come back after this.
        clear_view();
        showWarning(QStringLiteral("No hits found!"));
        return;
    }
    m_result = result;
    m_precision = precision;
    m_scaler = scaler;
    updateResultsWindow();
}

void Viewer::updateResultsWindow()
{
    if (!m_result)
        return;
    const DisplayFilters filters = DisplayFilters::fromSettings();
    const int freqColumn = m_result->columns.indexOf(QStringLiteral("freq"));
    m_shown.clear();
    m_shownFreq = 0;
    for (int i = 0; i < m_result->rows.size(); ++i) {
        if (!rowPasses(filters, slotValues(*m_result, i)))
            continue;
        m_shown << i;
        m_shownFreq += m_result->rows.at(i).value(freqColumn).toLongLong();
    }
    labelTypes->setText(
        QStringLiteral("%1/%2").arg(m_shown.size()).arg(m_result->corpus_type_count));
    labelTokens->setText(
        QStringLiteral("%1/%2").arg(m_shownFreq).arg(m_result->corpus_token_count));
    paginationController->set_pagination(1, m_shown.size());
    add_rows();
}

void Viewer::add_rows()
{
    set_column_view();
    tableWidget->setRowCount(0);
    if (!m_result)
        return;
    const QPair<int, int> page = paginationController->get_pagination_range();
    const int from = std::max(0, page.first);
    const int to = std::min(m_shown.size(), page.second);
    if (to <= from)
        return;
    const NgramResult &r = *m_result;
    const int columns = tableWidget->columnCount();
    tableWidget->setUpdatesEnabled(false);
    for (int i = from; i < to; ++i) {
        const int source = m_shown.at(i);
        const int t = tableWidget->rowCount();
        tableWidget->insertRow(t);
        tableWidget->setItem(t, 0, new QTableWidgetItem(ngramText(slotValues(r, source))));
        const qlonglong freq = r.value(source, QStringLiteral("freq")).toLongLong();
        const qlonglong range = r.value(source, QStringLiteral("range")).toLongLong();
        tableWidget->setItem(
            t, 1,
            numberItem(QString::number(r.value(source, QStringLiteral("rank")).toLongLong())));
        tableWidget->setItem(t, 2, numberItem(QString::number(freq)));
        tableWidget->setItem(t, 3, numberItem(QString::number(range)));
        tableWidget->setItem(t, 4,
                             numberItem(normalised(double(freq) * m_scaler,
                                                   double(r.corpus_token_count), m_precision)));
        tableWidget->setItem(
            t, 5, numberItem(normalised(double(range), double(r.corpus_file_count), m_precision)));
        // Measure columns of the current layout; a row of a smaller search
        // leaves the cells it lacks empty.
        for (int c = kFixedColumns; c + 1 < columns; c += 2) {
            const int x = (c - kFixedColumns) / 2 + 1;
            tableWidget->setItem(t, c,
                                 new QTableWidgetItem(measureText(
                                     r.value(source, QStringLiteral("S%1_ttratio").arg(x)))));
            tableWidget->setItem(t, c + 1,
                                 new QTableWidgetItem(measureText(
                                     r.value(source, QStringLiteral("S%1_entropy").arg(x)))));
        }
    }
    tableWidget->setUpdatesEnabled(true);
}

void Viewer::showWarning(const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Warning"), message,
                                QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void Viewer::onDoubleClick(int row, int column, const QString &)
{
    QTableWidgetItem *item = column == 0 ? tableWidget->item(row, 0) : nullptr;
    if (!item)
        return;
    // Shift alone opens the open-slot view instead of a KWIC search.
    if (QApplication::keyboardModifiers() == Qt::ShiftModifier) {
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
    if (!m_result || !item || !m_result->columns.contains(QStringLiteral("S1_types")))
        return nullptr;
    const int kept = paginationController->get_pagination_range().first + row;
    if (kept < 0 || kept >= m_shown.size())
        return nullptr;
    QMap<int, QVariant> slotTypes;
    for (int x = 1; x <= m_result->ngram_size - 2; ++x)
        slotTypes.insert(x, m_result->value(m_shown.at(kept), QStringLiteral("S%1_types").arg(x)));
    auto *dialog = new OpenSlotViewerDialog(nullptr, item->text(), slotTypes);
    dialog->resize(600, 500);
    return dialog;
}

} // namespace ngram
} // namespace lexmera
