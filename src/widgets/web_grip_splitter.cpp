// Grip painting of the splitter handles.
#include "widgets/web_grip_splitter.h"

#include <QPainter>

namespace lexmera {

namespace {
constexpr qreal kGripHalfLength = 6.0; // grip length 12
constexpr qreal kGripHalfGap = 2.0;    // gap 4 between the two lines
} // namespace

WebGripSplitterHandle::WebGripSplitterHandle(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
    setMouseTracking(true);
}

// Draws the base handle, then two parallel 2-pixel lines with round caps, centred on the handle,
// in the palette's text colour with gripAlpha as alpha. For an 8×100 handle of a horizontal
// splitter the centre is (4, 50), and the lines run at x = 2 and x = 6 from y = 44 to y = 56.
void WebGripSplitterHandle::paintEvent(QPaintEvent *event)
{
    QSplitterHandle::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor color = palette().color(QPalette::WindowText);
    color.setAlpha(gripAlpha());
    painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    const QPointF c = QRectF(rect()).center();
    if (orientation() == Qt::Horizontal) {
        // Widgets side by side: the handle is a vertical bar.
        for (qreal dx : {-kGripHalfGap, kGripHalfGap})
            painter.drawLine(QPointF(c.x() + dx, c.y() - kGripHalfLength),
                             QPointF(c.x() + dx, c.y() + kGripHalfLength));
    } else {
        // Widgets stacked: the handle is a horizontal bar, so the lines run across it, 2 above and
        // 2 below the centre.
        for (qreal dy : {-kGripHalfGap, kGripHalfGap})
            painter.drawLine(QPointF(c.x() - kGripHalfLength, c.y() + dy),
                             QPointF(c.x() + kGripHalfLength, c.y() + dy));
    }
}

// update() schedules a repaint, so the grip is drawn again after the hover state changes.
void WebGripSplitterHandle::enterEvent(QEvent *event)
{
    m_hovered = true;
    update();
    QSplitterHandle::enterEvent(event);
}

void WebGripSplitterHandle::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QSplitterHandle::leaveEvent(event);
}

WebGripSplitter::WebGripSplitter(QWidget *parent) : QSplitter(parent) {}

WebGripSplitter::WebGripSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
}

// Every handle this splitter makes is a grip handle with the splitter's current orientation.
QSplitterHandle *WebGripSplitter::createHandle()
{
    return new WebGripSplitterHandle(orientation(), this);
}

} // namespace lexmera
