// The Wordcloud's image view and its navigation.
#include "tools/wordcloud/ui/wordcloud_viewer.h"

#include <QAction>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace lexmera {
namespace wordcloud {

// Centre anchors keep the middle of the view fixed when the transform changes or the view resizes.
Canvas::Canvas(QGraphicsScene *scene, QWidget *parent) : QGraphicsView(scene, parent)
{
    setRenderHint(QPainter::SmoothPixmapTransform);
    setRenderHint(QPainter::Antialiasing);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::white);
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    // The rubber band ends with a null rectangle, so only the last non-null band is kept for the
    // release.
    connect(this, &QGraphicsView::rubberBandChanged, this, [this](QRect rect, QPointF, QPointF) {
        if (!rect.isNull())
            m_band = rect;
    });
}

void Canvas::setImage(const QImage &image)
{
    clearImage();
    // The scene rectangle is set to the pixmap's bounds, so fitting and panning stay within the
    // image.
    m_item = scene()->addPixmap(QPixmap::fromImage(image));
    m_item->setTransformationMode(Qt::SmoothTransformation);
    scene()->setSceneRect(m_item->boundingRect());
    home();
}

void Canvas::clearImage()
{
    scene()->clear();
    m_item = nullptr;
    // Clearing the zoomed flag lets the next resize refit.
    m_zoomed = false;
    resetTransform();
    viewport()->update();
}

void Canvas::home()
{
    m_zoomed = false;
    // Fits the whole image, keeping its aspect ratio. With no image, only the flag is reset.
    if (m_item)
        fitInView(m_item, Qt::KeepAspectRatio);
}

void Canvas::setPanMode(bool on)
{
    // Turning pan off only clears the drag mode. The Viewer's toggles keep zoom mode consistent.
    if (on)
        m_zoomMode = false;
    setDragMode(on ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
}

void Canvas::setZoomMode(bool on)
{
    m_zoomMode = on;
    setDragMode(on ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
}

void Canvas::zoomTo(const QRect &rect)
{
    // A band narrower or shorter than 3 pixels, such as a plain click, is ignored.
    if (!m_item || rect.width() < 3 || rect.height() < 3)
        return;
    // The band is mapped to scene coordinates and clipped to the image. A band entirely outside
    // the image does nothing.
    const QRectF area = mapToScene(rect).boundingRect().intersected(m_item->boundingRect());
    if (area.isEmpty())
        return;
    fitInView(area, Qt::KeepAspectRatio);
    m_zoomed = true;
}

void Canvas::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // Until the user zooms, resizing keeps the whole image fitted.
    if (!m_zoomed)
        home();
}

void Canvas::mouseReleaseEvent(QMouseEvent *event)
{
    // The band is taken and reset before the base handler runs, so each release uses its own drag
    // only.
    const QRect band = m_band;
    m_band = QRect();
    QGraphicsView::mouseReleaseEvent(event);
    if (m_zoomMode && event->button() == Qt::LeftButton)
        zoomTo(band);
}

Viewer::Viewer(QWidget *parent) : QWidget(parent)
{
    figure = new QGraphicsScene(this);
    figureCanvas = new Canvas(figure);
    toolbar = new QToolBar;
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actionHome = toolbar->addAction(QStringLiteral("Home"));
    actionPan = toolbar->addAction(QStringLiteral("Pan"));
    actionPan->setCheckable(true);
    actionZoom = toolbar->addAction(QStringLiteral("Zoom"));
    actionZoom->setCheckable(true);
    labelReadout = new QLabel;
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    toolbar->addWidget(labelReadout);

    scrollArea = new QScrollArea;
    scrollArea->setFrameShape(QFrame::NoFrame);
    // The scroll area resizes the canvas to fill it; the canvas hides its own scroll bars.
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(figureCanvas);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(scrollArea, 1);

    connect(actionHome, &QAction::triggered, figureCanvas, &Canvas::home);
    // Pan and Zoom exclude each other; both may be off.
    connect(actionPan, &QAction::toggled, this, [this](bool on) {
        if (on)
            actionZoom->setChecked(false);
        figureCanvas->setPanMode(on);
    });
    connect(actionZoom, &QAction::toggled, this, [this](bool on) {
        if (on)
            actionPan->setChecked(false);
        figureCanvas->setZoomMode(on);
    });
}

void Viewer::show_wordcloud(const QImage &image)
{
    figureCanvas->setImage(image);
    // The readout is cleared for each new cloud.
    labelReadout->clear();
}

void Viewer::clear()
{
    figureCanvas->clearImage();
    labelReadout->clear();
}

} // namespace wordcloud
} // namespace lexmera
