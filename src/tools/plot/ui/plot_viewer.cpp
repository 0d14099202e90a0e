// The Plot table view; see plot_viewer.h.
#include "tools/plot/ui/plot_viewer.h"

#include "base/global.h"
#include "base/settings_ranges.h"
#include "tools/plot/engine/plot_settings.h"
#include "widgets/table_widget_copy_contents.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QTableWidgetItem>

#include <algorithm>
#include <cmath>

namespace lexmera {
namespace plot_viewer {

namespace {

// The eighth header, "Plot", holds each row's cell widget.
const int kPlotColumn = 7;

// A plot's view asks for its whole scene at the view's zoom, rounded up.
// QGraphicsView's own hint rounds to the nearest pixel and stops at three
// quarters of the screen: a wide or zoomed bar then got a narrower cell, and
// the view scrolled it to its middle, out of sight of the hits at its ends.
class PlotBarView : public QGraphicsView
{
public:
    using QGraphicsView::QGraphicsView;

    // For example, a 300-wide scene at zoom 1.5 maps to 450, and 450.2 rounds up to 451, plus
    // twice the frame width (0 with NoFrame). The cap at QWIDGETSIZE_MAX keeps the int conversion
    // in range at large zooms.
    QSize sizeHint() const override
    {
        if (!scene())
            return QGraphicsView::sizeHint();
        const QSizeF size = transform().mapRect(sceneRect()).size();
        const auto whole = [this](double length) {
            return int(std::min(std::ceil(length) + 2 * frameWidth(), double(QWIDGETSIZE_MAX)));
        };
        return QSize(whole(size.width()), whole(size.height()));
    }
};

// Read-only. Right alignment is used for paths and numbers, left alignment for the row number and
// the id.
QTableWidgetItem *cell(const QString &text, bool right)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(right ? int(Qt::AlignRight | Qt::AlignVCenter)
                                 : int(Qt::AlignLeft | Qt::AlignVCenter));
    return item;
}

} // namespace

// m_views, m_scenes, m_rows and m_plotted are indexed by row number, and sorting would move rows
// away from their entries, so sorting stays off. layout() is PlotView's box, so the table goes
// under the totals row.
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
    // A plot's view is made when its row comes into sight: thousands of
    // views at once would hold up the window for seconds.
    tableWidget->viewport()->installEventFilter(this);
    // Scrolling brings rows into sight, and each such row gets its view then.
    connect(tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &Viewer::showVisiblePlots);
    setupInterface();
}

// With hit ids shown, the lines start halfway down and leave the top half to the numbers. Half the
// pen width keeps the stroke inside the cell: with height 40, width 1 and ids on, the lines run
// from 20.5 to 39.5. The final clear_view drops rows drawn with the old style.
void Viewer::setupInterface()
{
    const SettingsClass &prefs = plot_settings::Preferences();
    m_style.showPlots = prefs.toBool(QStringLiteral("checkBoxShowPlots"), true);
    m_style.height = prefs.toInt(QStringLiteral("spinBoxPlotHeight"), 40);
    m_style.normalized = prefs.toBool(QStringLiteral("checkBoxNormLength"), true);
    m_style.normWidth = prefs.toInt(QStringLiteral("spinBoxPlotNormWidth"), 300);
    m_style.relScalar = prefs.toDouble(QStringLiteral("doubleSpinBoxRelScalar"), 1);
    const int lineWidth = prefs.toInt(QStringLiteral("spinBoxLineWidth"), 1);
    const bool showIds = prefs.toBool(QStringLiteral("checkBoxShowHitIDs"));
    m_style.lines.lineTop = (showIds ? m_style.height / 2.0 : 0.0) + lineWidth / 2.0;
    m_style.lines.lineBottom = m_style.height - lineWidth / 2.0;
    m_style.lines.labelTop = 0;
    m_style.lines.rightToLeft = Global::Direction().toBool(QStringLiteral("radioButtonRTL"));
    m_style.lines.showHitIds = showIds;
    m_style.lines.pointSize = prefs.toInt(QStringLiteral("linePointSize"), 6);
    m_style.lines.fontFamily = Global::Fonts().toString(QStringLiteral("comboBoxFontType"));
    setColumnViews();
    clear_view();
}

void Viewer::setColumnViews()
{
    tableWidget->setColumnHidden(kPlotColumn, !m_style.showPlots);
}

// Removing the rows deletes their cell widgets, the views. The scenes are children of this viewer,
// not of the table, so they are deleted here, after the views that show them.
void Viewer::clear_view()
{
    tableWidget->setRowCount(0);
    m_views.clear();
    qDeleteAll(m_scenes);
    m_scenes.clear();
    m_rows.clear();
    m_plotted.clear();
    labelTotalHits->setText(QStringLiteral("0"));
    labelTotalDocHits->setText(QStringLiteral("0"));
}

// The four lists are inserted at rowId alongside the table row, so they stay parallel with it.
void Viewer::add_plot(int rowId, const PlotRow &row)
{
    // One character per decimal: kept to the Statistics page's range.
    const int precision =
        keptInRange(QStringLiteral("Global"), QStringLiteral("Statistics.spinBoxFloatPrecision"),
                    Global::Statistics().toInt(QStringLiteral("spinBoxFloatPrecision"), 3));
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
    m_scenes.insert(rowId, nullptr);
    // Rows without hits, or all rows while plots are hidden, keep an empty PlotRow and never get a
    // view or a plot height.
    const bool plotted = m_style.showPlots && row.freq > 0;
    m_rows.insert(rowId, plotted ? row : PlotRow());
    m_plotted.insert(rowId, plotted);
    if (!plotted)
        return;
    tableWidget->setRowHeight(rowId, m_style.height);
    // Only a row already inside the viewport is drawn now; the others wait for showVisiblePlots.
    const int top = tableWidget->rowViewportPosition(rowId);
    if (top >= 0 && top < tableWidget->viewport()->height())
        plotView(rowId);
}

// The bar is normWidth when normalized, or tokens times relScalar otherwise; for example, 1200
// tokens at 0.5 gives 600. The scale then maps tokens onto that width: 300 px over 600 tokens is
// 0.5. A file without tokens gets scale 0, so all its lines sit at the start edge, inside the
// clamp.
plot::GraphicsSceneClickable *Viewer::drawScene(const PlotRow &row)
{
    auto *scene = new plot::GraphicsSceneClickable(this);
    // A row holds few items: a plain list finds them as fast as a tree and
    // costs nothing to fill.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    connect(scene, &plot::GraphicsSceneClickable::clickAction, this, &Viewer::clickAction);
    const double width =
        m_style.normalized ? m_style.normWidth : double(row.token_count) * m_style.relScalar;
    QGraphicsRectItem *rect = scene->addRect(
        0, 0, width, m_style.height - 2,
        QPen(m_style.normalized ? QColor(Qt::white) : QColor(Qt::darkGray), 1), QBrush(Qt::white));
    // A fixed area: the scene need not measure every line to know its size.
    scene->setSceneRect(rect->sceneBoundingRect().united(QRectF(0, 0, width, m_style.height)));
    plot::HitLineLayout layout = m_style.lines;
    layout.width = width;
    layout.scale = m_style.normalized
                       ? (row.token_count > 0 ? m_style.normWidth / double(row.token_count) : 0.0)
                       : m_style.relScalar;
    drawHitLines(scene, row.doc_id, row.plot_values, layout);
    return scene;
}

// Returns null for an out-of-range or unplotted row, and the existing view if there is one.
// Otherwise it draws the scene, frees the row's data, and sets the view's horizontal scale to the
// current zoom only. The table takes ownership of the view.
QGraphicsView *Viewer::plotView(int row)
{
    if (row < 0 || row >= m_plotted.size() || !m_plotted.at(row))
        return nullptr;
    if (QGraphicsView *view = m_views.at(row))
        return view;
    m_scenes[row] = drawScene(m_rows.at(row));
    m_rows[row] = PlotRow(); // drawn: its values live on in the scene
    auto *view = new PlotBarView(m_scenes.at(row));
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setContentsMargins(0, 0, 0, 0);
    view->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->scale(m_zoom, 1);
    tableWidget->setCellWidget(row, kPlotColumn, view);
    m_views[row] = view;
    return view;
}

void Viewer::showVisiblePlots()
{
    if (m_plotted.isEmpty() || tableWidget->viewport()->height() <= 0)
        return;
    // rowAt gives -1 past the last row, so an empty area below the rows counts as reaching the
    // last row.
    const int first = std::max(0, tableWidget->rowAt(0));
    int last = tableWidget->rowAt(tableWidget->viewport()->height() - 1);
    if (last < 0)
        last = m_plotted.size() - 1;
    bool added = false;
    for (int row = first; row <= last && row < m_plotted.size(); ++row) {
        if (m_plotted.at(row) && !m_views.at(row)) {
            plotView(row);
            added = true;
        }
    }
    // The column is resized only when a new view arrived, not on every scroll step.
    if (added)
        tableWidget->resizeColumnToContents(kPlotColumn);
}

bool Viewer::eventFilter(QObject *watched, QEvent *event)
{
    // The call is queued, so it runs after the resize has been handled and rowAt sees the new
    // viewport height.
    if (watched == tableWidget->viewport() && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &Viewer::showVisiblePlots, Qt::QueuedConnection);
    return PlotView::eventFilter(watched, event);
}

// m_zoom is set first, so views made by showVisiblePlots already use the new zoom. resetTransform
// makes the zoom absolute, not compounded: 1.5 and then 2 gives 2, not 3. updateGeometry makes the
// table re-read each sizeHint before the columns are resized.
void Viewer::zoomPlots(double zoom)
{
    m_zoom = zoom;
    showVisiblePlots();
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
