// The queue of a page's modal boxes.
#include "widgets/box_sequence.h"

#include "widgets/message_box_parent.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace lexmera {

namespace {

// A closed box leaves the focus on no window when no window manager hands it
// on: WINDOW (still shown) takes it back, unless the user is in another
// window by now.
void giveFocusBack(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    QWidget *active = QApplication::activeWindow();
    if (active && active->isVisible())
        return;
    giveKeyboardFocusBack(window);
}

} // namespace

void BoxSequence::show(std::function<void()> showBox)
{
    m_waiting.push_back(std::move(showBox));
    if (m_showing)
        return;
    m_showing = true;
    const QPointer<QWidget> userWindow = QApplication::activeWindow();
    while (!m_waiting.empty()) {
        const std::function<void()> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
        giveFocusBack(userWindow);
    }
    m_showing = false;
}

} // namespace lexmera
