// The application-wide filter that hands the keyboard focus back when a
// window of the program closes.
#include "widgets/focus_return.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace lexmera {

namespace {

// The windows a user closes; menus, popups, tooltips and the like come and go
// while their window keeps the focus.
bool isClosableWindow(const QWidget *widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
        return true;
    default:
        return false;
    }
}

QWidget *parentWindow(const QWidget *window)
{
    return window->parentWidget() ? window->parentWidget()->window() : nullptr;
}

void activate(QWidget *window)
{
    window->activateWindow();
    if (QWidget *focus = window->focusWidget())
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

class FocusReturn : public QObject
{
public:
    explicit FocusReturn(QObject *parent) : QObject(parent) {}

    QPointer<QWidget> mainWindow;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A spontaneous hide is the system's (a window minimised), not a close.
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched->isWidgetType())
            windowHidden(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void windowHidden(QWidget *closed)
    {
        if (!isClosableWindow(closed))
            return;
        // The window system's focus window is still where it was before the
        // hide: the closing window or another window of the program, or none
        // while the user works in another program, which keeps the focus.
        if (!QGuiApplication::focusWindow())
            return;
        // Qt forgets the active window as it hides it, so a window that had
        // the focus leaves none active here; where the X server put the focus
        // is told later, if at all. A shown active window is the user's.
        const QWidget *active = QApplication::activeWindow();
        if (active && active->isVisible())
            return;
        QWidget *owner = parentWindow(closed);
        while (owner && !owner->isVisible())
            owner = parentWindow(owner);
        if (!owner && mainWindow && mainWindow != closed && mainWindow->isVisible())
            owner = mainWindow;
        if (owner)
            activate(owner);
    }
};

} // namespace

void returnKeyboardFocusOnClose(QWidget *mainWindow)
{
    static QPointer<FocusReturn> filter;
    if (!filter) {
        filter = new FocusReturn(qApp);
        qApp->installEventFilter(filter);
    }
    filter->mainWindow = mainWindow;
}

void takeKeyboardFocusAtStart(QWidget *mainWindow)
{
    if (!QApplication::activeWindow())
        activate(mainWindow);
}

} // namespace lexmera
