// CircleProgressWidget: the small progress ring of the library's download and
// index controls: a grey circle with an arc from twelve o'clock, clockwise,
// in the action-widget colour. Interface thread only.
#pragma once

#include <QWidget>

namespace lexmera {

class CircleProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CircleProgressWidget(QWidget *parent = nullptr, int diameter = 24, int thickness = 3);

    int progress() const { return m_progress; }
    // Clamps to 0..100 and repaints.
    void update_progress(int value);

    // Qt's sixteenths of a degree for the arc of PROGRESS: start 1440 (twelve
    // o'clock), span -(5760 * progress / 100) rounded toward zero.
    static int spanAngle(int progress);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_progress = 0;
    int m_diameter;
    int m_thickness;
};

} // namespace lexmera
