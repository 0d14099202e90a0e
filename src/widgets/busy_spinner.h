// Busy indicator: a ring of short lines, one bright and the rest fading,
// turning while a job runs. The main window shows one over itself while it is
// being built; the widget has no other behaviour.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace lexmera {

class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    // centreOnParent: keeps the spinner centred over its parent while it
    // turns. disableParent: the parent is disabled (no input reaches it)
    // from start() until stop().
    explicit BusySpinner(QWidget *parent, bool centreOnParent = true, bool disableParent = true);

    void start();
    void stop();
    bool isSpinning() const { return m_timer.isActive(); }

    void setLineLength(int length);
    void setInnerRadius(int radius);
    void setLineWidth(int width);
    void setNumberOfLines(int lines);
    void setColor(const QColor &color);
    void setRevolutionsPerSecond(double revolutions);

    int lineLength() const { return m_lineLength; }
    int innerRadius() const { return m_innerRadius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rotate();
    void updateSize();
    void updatePosition();
    void updateTimer();

    QTimer m_timer;
    bool m_centreOnParent;
    bool m_disableParent;
    int m_currentLine = 0;
    int m_lines = 20;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_innerRadius = 10;
    double m_revolutionsPerSecond = 1.57;
    double m_minimumTrailOpacity = 3.14;
    double m_trailFadePercentage = 80.0;
    QColor m_color = Qt::black;
};

} // namespace lexmera
