// Busy spinner painting and timing.
#include "widgets/busy_spinner.h"

#include <QPainter>

#include <cmath>

namespace lexmera {

// The spinner starts hidden, sized and timed from the member defaults; start() shows it.
BusySpinner::BusySpinner(QWidget *parent, bool centreOnParent, bool disableParent)
    : QWidget(parent), m_centreOnParent(centreOnParent), m_disableParent(disableParent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&m_timer, &QTimer::timeout, this, &BusySpinner::rotate);
    updateSize();
    updateTimer();
    hide();
}

void BusySpinner::start()
{
    updatePosition();
    show();
    raise();
    if (m_disableParent && parentWidget())
        parentWidget()->setEnabled(false);
    if (!m_timer.isActive()) {
        m_currentLine = 0;
        m_timer.start();
    }
}

void BusySpinner::stop()
{
    hide();
    if (m_disableParent && parentWidget())
        parentWidget()->setEnabled(true);
    m_timer.stop();
    m_currentLine = 0;
}

void BusySpinner::setLineLength(int length)
{
    m_lineLength = std::max(length, 1);
    updateSize();
}

void BusySpinner::setInnerRadius(int radius)
{
    m_innerRadius = std::max(radius, 0);
    updateSize();
}

void BusySpinner::setLineWidth(int width)
{
    m_lineWidth = std::max(width, 1);
    updateSize();
}

void BusySpinner::setNumberOfLines(int lines)
{
    m_lines = std::max(lines, 1);
    m_currentLine = 0;
    updateTimer();
}

void BusySpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BusySpinner::setRevolutionsPerSecond(double revolutions)
{
    // A zero or negative speed becomes one revolution per second, which keeps the interval's
    // divisor above zero.
    m_revolutionsPerSecond = revolutions > 0 ? revolutions : 1.0;
    updateTimer();
}

void BusySpinner::rotate()
{
    m_currentLine = (m_currentLine + 1) % m_lines;
    update();
}

void BusySpinner::updateSize()
{
    // With the defaults, (10 + 10) * 2 + 2 * 2 = 44, so the widget is a 44 px square.
    const int side = (m_innerRadius + m_lineLength) * 2 + m_lineWidth * 2;
    setFixedSize(side, side);
    updatePosition();
}

void BusySpinner::updatePosition()
{
    if (m_centreOnParent && parentWidget()) {
        const QSize area = parentWidget()->size();
        move((area.width() - width()) / 2, (area.height() - height()) / 2);
    }
}

void BusySpinner::updateTimer()
{
    // The time for one step: with 20 lines at 1.57 revolutions a second, 1000 / 31.4 gives 31 ms.
    // The floor of 1 ms holds for very fast settings.
    m_timer.setInterval(std::max(1, int(1000 / (m_lines * m_revolutionsPerSecond))));
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    // The timer repaints on every step, so while turning the spinner follows a resized parent.
    updatePosition();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.translate(width() / 2.0, height() / 2.0);

    // Each line's distance behind the bright one sets its fading alpha.
    const double trailLines = std::max(1.0, std::ceil(m_lines * m_trailFadePercentage / 100.0));
    const double minAlpha = m_minimumTrailOpacity / 100.0;
    for (int i = 0; i < m_lines; ++i) {
        // The number of steps line i lags behind the bright line; adding m_lines keeps the modulo
        // from going negative. For example, current 2 and i 5 give 17, beyond the 16 trail lines
        // of the defaults, so that line gets the minimum alpha of 0.0314.
        const int distance = (m_currentLine - i + m_lines) % m_lines;
        QColor color = m_color;
        if (distance > 0) {
            // The alpha falls linearly along the trail: distance 8 of 16 gives share 0.5 and alpha
            // 0.0314 + 0.9686 * 0.5, about 0.52.
            const double share = distance <= trailLines ? 1.0 - distance / trailLines : 0.0;
            color.setAlphaF(minAlpha + (1.0 - minAlpha) * share);
        }
        painter.save();
        // Each line is turned about the centre by its share of the circle and drawn from
        // innerRadius outward along the x axis.
        painter.rotate(360.0 * i / m_lines);
        painter.setBrush(color);
        painter.drawRoundedRect(
            QRectF(m_innerRadius, -m_lineWidth / 2.0, m_lineLength, m_lineWidth), m_lineWidth / 2.0,
            m_lineWidth / 2.0);
        painter.restore();
    }
}

} // namespace lexmera
