// The Plot table view; see plot_viewer.h.
#include "tools/plot/ui/plot_viewer.h"

#include "app/global.h"
#include "tools/plot/engine/plot_settings.h"
#include "widgets/table_widget_copy_contents.h"

#include <QAbstractItemView>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QTableWidgetItem>

namespace lexmera {
namespace plot_viewer {

namespace {

const int kPlotColumn = 7;

QTableWidgetItem *cell(const QString &text, bool right)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(right ? int(Qt::AlignRight | Qt::AlignVCenter)
                                 : int(Qt::AlignLeft | Qt::AlignVCenter));
    return item;
}

} // namespace

Viewer::Viewer(QWidget *parent) : PlotView(parent)
{
    tableWidget = new TableWidgetCopyContents(this);
    tableWidget->setColumnCount(8);
    tableWidget->setHorizontalHeaderLabels(
        {"Row", "FileID", "FilePath", "FileTokens", "Freq", "NormFreq", "Dispersion", "Plot"});
    tableWidget->setSortingEnabled(false);
    tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout()->addWidget(tableWidget);
    setupInterface();
}

void Viewer::setupInterface()
{
    setColumnViews();
    clear_view();
}

void Viewer::setColumnViews()
{
    tableWidget->setColumnHidden(kPlotColumn, !plot_settings::Preferences().toBool(
                                                  QStringLiteral("checkBoxShowPlots"), true));
}

void Viewer::clear_view()
{
    tableWidget->setRowCount(0);
    m_views.clear();
    labelTotalHits->setText(QStringLiteral("0"));
    labelTotalDocHits->setText(QStringLiteral("0"));
}

QGraphicsView *Viewer::plotView(int row) const
{
    return row >= 0 && row < m_views.size() ? m_views.at(row) : nullptr;
}

void Viewer::add_plot(int rowId, const PlotRow &row)
{
    const int precision = Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3);
    tableWidget->insertRow(rowId);
    tableWidget->setVerticalHeaderItem(rowId, new QTableWidgetItem(QString()));
    tableWidget->setItem(rowId, 0, cell(QString::number(rowId + 1), false));
    tableWidget->setItem(rowId, 1, cell(QString::number(row.doc_id), false));
    tableWidget->setItem(rowId, 2, cell(row.path, true));
    tableWidget->setItem(rowId, 3, cell(QString::number(row.token_count), true));
    tableWidget->setItem(rowId, 4, cell(QString::number(row.freq), true));
    tableWidget->setItem(rowId, 5, cell(QString::number(row.norm_freq, 'f', precision), true));
    tableWidget->setItem(rowId, 6, cell(QString::number(row.dispersion, 'f', precision), true));
    m_views.insert(rowId, nullptr);

    const SettingsClass &prefs = plot_settings::Preferences();
    if (!prefs.toBool(QStringLiteral("checkBoxShowPlots"), true) || row.freq <= 0)
        return;
    const int height = prefs.toInt(QStringLiteral("spinBoxPlotHeight"), 40);
    const int lineWidth = prefs.toInt(QStringLiteral("spinBoxLineWidth"), 1);
    const bool normalized = prefs.toBool(QStringLiteral("checkBoxNormLength"), true);

    auto *scene = new plot::GraphicsSceneClickable(this);
    auto *view = new QGraphicsView(scene);
    view->setStyleSheet(QStringLiteral("border: 0px"));
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setContentsMargins(0, 0, 0, 0);
    view->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(scene, &plot::GraphicsSceneClickable::clickAction, this, &Viewer::clickAction);

    const double width =
        normalized
            ? prefs.toInt(QStringLiteral("spinBoxPlotNormWidth"), 300)
            : double(row.token_count) * prefs.toDouble(QStringLiteral("doubleSpinBoxRelScalar"), 1);
    auto *rect = scene->addRect(0, 0, width, height - 2,
                                QPen(normalized ? QColor(Qt::white) : QColor(Qt::darkGray), 1),
                                QBrush(Qt::white));
    Q_UNUSED(rect)
    plot::HitLineLayout layout;
    layout.width = width;
    layout.scale = plot::plotScale(row.token_count);
    const bool showIds = prefs.toBool(QStringLiteral("checkBoxShowHitIDs"));
    layout.lineTop = (showIds ? height / 2.0 : 0.0) + lineWidth / 2.0;
    layout.lineBottom = height - lineWidth / 2.0;
    layout.labelTop = 0;
    layout.rightToLeft = Global::Direction().toBool(QStringLiteral("radioButtonRTL"));
    layout.showHitIds = showIds;
    layout.pointSize = prefs.toInt(QStringLiteral("linePointSize"), 6);
    layout.fontFamily = Global::Fonts().toString(QStringLiteral("comboBoxFontType"));
    drawHitLines(scene, row.doc_id, row.plot_values, layout);

    tableWidget->setCellWidget(rowId, kPlotColumn, view);
    tableWidget->setRowHeight(rowId, height);
    m_views[rowId] = view;
}

void Viewer::zoomPlots(double zoom)
{
    for (QGraphicsView *view : qAsConst(m_views)) {
        if (!view)
            continue;
        view->resetTransform();
        view->scale(zoom, 1);
        view->updateGeometry();
    }
    tableWidget->resizeColumnsToContents();
}

} // namespace plot_viewer
} // namespace lexmera
