// The Plot graphic view; see plot_viewer_classic.h.
#include "tools/plot/ui/plot_viewer_classic.h"

#include "base/global.h"
#include "tools/plot/engine/plot_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>

#include <cmath>
#include <limits>

namespace lexmera {
namespace plot_viewer_classic {

// Qt's view centres itself on its last centre point when it is shown and
// when it is scaled: a new view is shown after its result is drawn, before
// it has a size, so a result scrolled to its top left then would open in the
// middle of its blocks. This view puts the scene's top-left corner back at
// its own top left after each of these, until the user moves a scroll bar
// (by the bar, the wheel or a key). A resize keeps the scroll position.
class TopLeftView : public QGraphicsView
{
public:
    explicit TopLeftView(QWidget *parent) : QGraphicsView(parent)
    {
        for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
            connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_pinned = false; });
    }

    void pinTopLeft()
    {
        m_pinned = true;
        keepTopLeft();
    }
    void keepTopLeft()
    {
        if (!m_pinned)
            return;
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QGraphicsView::showEvent(event);
        keepTopLeft();
    }

private:
    bool m_pinned = false;
};

Viewer::Viewer(QWidget *parent) : PlotView(parent)
{
    graphicsScene = new plot::GraphicsSceneClickable(this);
    m_view = new TopLeftView(this);
    graphicsView = m_view;
    graphicsView->setStyleSheet(QStringLiteral("background: transparent"));
    layout()->addWidget(graphicsView);
    connect(graphicsScene, &plot::GraphicsSceneClickable::clickAction, this, &Viewer::clickAction);
    setupInterface();
}

void Viewer::setupInterface()
{
    labelTotalHits->setText(QStringLiteral("0"));
    labelTotalDocHits->setText(QStringLiteral("0"));
    clear_view();
}

void Viewer::clear_view()
{
    graphicsScene->clear();
    graphicsScene->setSceneRect(QRectF());
    graphicsView->setScene(nullptr);
    labelTotalHits->setText(QStringLiteral("0"));
    labelTotalDocHits->setText(QStringLiteral("0"));
}

QString Viewer::shortestDecimal(double value)
{
    // Plain decimals in the usual range (1e6 reads "1000000.0", not "1e+06");
    // an exponent only where a plain form would run to many zeros.
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 1e16);
    QString text = QString::number(value, plain ? 'f' : 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) &&
        !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

void Viewer::add_plots(const QVector<PlotRow> &rows)
{
    qint64 hits = 0;
    qint64 files = 0;
    for (int r = 0; r < rows.size(); ++r) {
        add_plot(r, rows.at(r));
        if (rows.at(r).freq > 0) {
            hits += rows.at(r).freq;
            ++files;
        }
    }
    graphicsScene->setSceneRect(graphicsScene->itemsBoundingRect());
    graphicsView->setScene(graphicsScene);
    graphicsView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelTotalHits->setText(QString::number(hits));
    labelTotalDocHits->setText(QString::number(files));
    m_view->pinTopLeft();
}

void Viewer::add_plot(int rowId, const PlotRow &row)
{
    const SettingsClass &prefs = plot_settings::Preferences();
    const int height = prefs.toInt(QStringLiteral("spinBoxPlotHeight"), 40);
    const int lineWidth = prefs.toInt(QStringLiteral("spinBoxLineWidth"), 1);
    const bool normalized = prefs.toBool(QStringLiteral("checkBoxNormLength"), true);
    const double blockHeight =
        height + 45 + (prefs.toBool(QStringLiteral("checkBoxShowStats"), true) ? 20 : 0);
    const double top = rowId * blockHeight;
    QFont font(Global::Fonts().toString(QStringLiteral("comboBoxFontType")));
    font.setPointSizeF(QApplication::font().pointSizeF());

    // Plain text items: a file name is shown as it is, never as markup.
    auto *first = graphicsScene->addSimpleText(QStringLiteral("Row: %1 File ID: %2 File name: %3")
                                                   .arg(rowId + 1)
                                                   .arg(row.doc_id + 1)
                                                   .arg(row.path),
                                               font);
    first->setPos(0, top);
    auto *second = graphicsScene->addSimpleText(
        QStringLiteral("Total tokens: %1 Freq: %2 Norm Freq: %3 Dispersion: %4")
            .arg(row.token_count)
            .arg(row.freq)
            .arg(shortestDecimal(row.norm_freq), shortestDecimal(row.dispersion)),
        font);
    second->setPos(0, top + 20);

    const double rectTop = top + 50;
    const double width =
        normalized
            ? prefs.toInt(QStringLiteral("spinBoxPlotNormWidth"), 300)
            : double(row.token_count) * prefs.toDouble(QStringLiteral("doubleSpinBoxRelScalar"), 1);
    graphicsScene->addRect(plotMarginLeft, rectTop, width, normalized ? height - 1 : height - 2,
                           QPen(QColor(QStringLiteral("#D8D8D8")), 1), QBrush(Qt::white));

    plot::HitLineLayout layout;
    layout.left = plotMarginLeft;
    layout.width = width;
    layout.scale = plot::plotScale(row.token_count);
    layout.lineTop = rectTop + lineWidth / 2.0;
    layout.lineBottom = rectTop + height - lineWidth / 2.0;
    layout.labelTop = rectTop - 15;
    layout.rightToLeft = Global::Direction().toBool(QStringLiteral("radioButtonRTL"));
    layout.showHitIds = prefs.toBool(QStringLiteral("checkBoxShowHitIDs"));
    layout.pointSize = prefs.toInt(QStringLiteral("linePointSize"), 6);
    layout.fontFamily = font.family();
    drawHitLines(graphicsScene, row.doc_id, row.plot_values, layout);
}

void Viewer::zoomPlots(double zoom)
{
    graphicsView->resetTransform();
    graphicsView->scale(zoom, zoom);
    m_view->keepTopLeft();
}

QImage Viewer::create_image_from_scene() const
{
    const QRectF area = graphicsScene->itemsBoundingRect();
    const double w = std::floor(area.width());
    const double h = std::floor(area.height());
    // QImage holds at most 2^31 - 1 bytes; beyond that there is no image.
    if (w < 1 || h < 1 || w * h * 4 > double(std::numeric_limits<int>::max()))
        return QImage();
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::white);
    QPainter painter(&image);
    graphicsScene->render(&painter, QRectF(0, 0, w, h), QRectF(area.topLeft(), QSizeF(w, h)));
    return image;
}

void Viewer::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QImage image = create_image_from_scene();
        if (!image.isNull())
            QApplication::clipboard()->setImage(image);
    }
    PlotView::keyPressEvent(event);
}

} // namespace plot_viewer_classic
} // namespace lexmera
