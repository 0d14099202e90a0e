// Progress ring; see circle_progress_widget.h.
#include "manager/ui/circle_progress_widget.h"

#include "base/global.h"

#include <QPainter>

#include <algorithm>

namespace lexmera {

CircleProgressWidget::CircleProgressWidget(QWidget *parent, int diameter, int thickness)
    : QWidget(parent), m_diameter(diameter), m_thickness(thickness)
{
    // The widget is a fixed square of DIAMETER pixels and does not resize with its layout.
    setFixedSize(diameter, diameter);
}

void CircleProgressWidget::update_progress(int value)
{
    // Values outside 0 to 100 are clamped, so 130 draws a full ring and -5 an empty one. update()
    // schedules a repaint.
    m_progress = std::clamp(value, 0, 100);
    update();
}

int CircleProgressWidget::spanAngle(int progress)
{
    // QPainter measures angles in sixteenths of a degree, so 100 gives a full turn of -5760 and 25
    // gives -1440. The minus sign draws clockwise, and integer division makes 33 give -1900.
    return -(5760 * progress / 100);
}

void CircleProgressWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The rectangle is inset by the pen width on each side so the stroke is not clipped at the
    // widget's edges.
    const QRect square = rect().adjusted(m_thickness, m_thickness, -m_thickness, -m_thickness);
    painter.setPen(QPen(QColor(QStringLiteral("#e0e0e0")), m_thickness));
    painter.drawEllipse(square);
    painter.setPen(QPen(QColor(Global::Colors().toString(QStringLiteral("labelActionWidgetColor"))),
                        m_thickness));
    // A start of 1440 sixteenths is 90 degrees, so the arc begins at the top and runs clockwise
    // over the grey ring.
    painter.drawArc(square, 1440, spanAngle(m_progress));
}

} // namespace lexmera
