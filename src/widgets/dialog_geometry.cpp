// Dialog geometry: share of the available screen area, clamped, centred; and
// the application-wide rule that keeps every dialog inside its screen.
#include "widgets/dialog_geometry.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lexmera {

namespace {

constexpr int kNoMaximum = 16777215; // QWIDGETSIZE_MAX: Qt's mark for no maximum

// The widget's own minimum wins over the share, but never over the screen: a
// dialog wider than the available area would put its buttons out of reach.
int clampedSide(int available, double share, int minimum, int maximum)
{
    const int requested = static_cast<int>(available * share);
    const int lower = minimum > 0 ? minimum : 100;
    const int upper = maximum < kNoMaximum ? maximum : available;
    return std::min(std::max(lower, std::min({requested, upper, available})), available);
}

// One side of fitRectInto: the length capped at the area's, the start moved
// just far enough that the end lies inside.
void fitSide(int &start, int &length, int areaStart, int areaLength)
{
    length = std::min(length, areaLength);
    start = std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

QScreen *screenFor(QWidget *parent)
{
    if (parent) {
        parent = parent->window();
        if (QWindow *window = parent->windowHandle()) {
            if (window->screen())
                return window->screen();
        }
        if (parent->screen())
            return parent->screen();
    }
    return QGuiApplication::primaryScreen();
}

// Resizes a window to SIZE even where that is below its minimum (the
// minimum is lowered to fit; its layout then squeezes or scrolls).
void resizeBelowMinimum(QWidget *widget, const QSize &size)
{
    const QSize minimum = widget->minimumSize();
    if (minimum.width() > size.width() || minimum.height() > size.height())
        widget->setMinimumSize(minimum.boundedTo(size));
    widget->resize(size);
}

// As the platform knows them now (the widget's own frame geometry may hold
// margins read before the window manager framed the window).
QMargins marginsOf(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The title bar and borders around WINDOW. A window manager frames a window
// only after it is mapped, so a window shown a moment ago has none yet; the
// largest frame among the windows already framed stands in meanwhile.
QMargins frameMargins(const QWidget *window)
{
    QMargins margins = marginsOf(window);
    if (!margins.isNull())
        return margins;
    for (const QWidget *top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible())
            continue;
        const QMargins other = marginsOf(top);
        margins = QMargins(
            std::max(margins.left(), other.left()), std::max(margins.top(), other.top()),
            std::max(margins.right(), other.right()), std::max(margins.bottom(), other.bottom()));
    }
    return margins;
}

// keep_window_on_screen; with MAY_MOVE false only the size is fitted (a
// dialog that nobody placed is centred on its parent by Qt right after).
void fitWindow(QWidget *window, bool mayMove)
{
    if (!window || !window->isWindow() ||
        (window->windowState() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    QWidget *parent = window->parentWidget();
    QScreen *screen = screenFor(parent ? parent : window);
    if (!screen)
        return;
    const QRect inner = window->geometry();
    const QMargins margins = frameMargins(window);
    const QRect frame = inner.marginsAdded(margins);
    const QRect fitted = fitRectInto(frame, screen->availableGeometry());
    if (fitted.size() != frame.size())
        resizeBelowMinimum(window, inner.size() - (frame.size() - fitted.size()));
    if (!mayMove || fitted.topLeft() == frame.topLeft())
        return;
    // move() takes the frame's corner and puts the window inside it by the
    // frame the widget knows so far (none before the window manager framed
    // it, which then grows the frame around the window where it stands): aim
    // the window itself at its place inside the fitted frame.
    const QPoint windowCorner = fitted.topLeft() + QPoint(margins.left(), margins.top());
    window->move(windowCorner - (window->geometry().topLeft() - window->pos()));
}

// Watches every dialog of the application. The check after a show waits for
// the dialog's window to be exposed: a window manager reparents a window it
// frames, and until it has placed it the platform may report a passing
// position (the frame's corner at the origin, under openbox); a dialog moved
// "back on screen" from there would stay in the screen's corner.
class DialogPlacement : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            checkOnceExposed(watched);
            return false;
        }
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        fitWindow(dialog, dialog->testAttribute(Qt::WA_Moved));
        m_awaitingExpose.removeAll(nullptr);
        if (!m_awaitingExpose.contains(dialog))
            m_awaitingExpose.append(dialog);
        return false;
    }

private:
    // Qt centres a dialog that nobody placed once its Show event has passed
    // the filter, and callers often size a dialog right after opening it:
    // look again a turn after the window is first exposed, when both have
    // happened and the window manager has placed it.
    void checkOnceExposed(QObject *watched)
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed())
            return;
        for (int i = 0; i < m_awaitingExpose.size(); ++i) {
            QDialog *dialog = m_awaitingExpose.at(i);
            if (!dialog || dialog->windowHandle() != window)
                continue;
            m_awaitingExpose.removeAt(i);
            QTimer::singleShot(0, dialog, [dialog] {
                if (dialog->isVisible())
                    keep_window_on_screen(dialog);
            });
            return;
        }
    }

    QList<QPointer<QDialog>> m_awaitingExpose;
};

} // namespace

QRect fitRectInto(const QRect &rect, const QRect &area)
{
    int left = rect.left();
    int top = rect.top();
    int width = rect.width();
    int height = rect.height();
    fitSide(left, width, area.left(), area.width());
    fitSide(top, height, area.top(), area.height());
    return QRect(left, top, width, height);
}

QRect computeDialogGeometry(const QRect &available, const QSize &minimum, const QSize &maximum,
                            double widthShare, double heightShare)
{
    const int width = clampedSide(available.width(), widthShare, minimum.width(), maximum.width());
    const int height =
        clampedSide(available.height(), heightShare, minimum.height(), maximum.height());
    const int left = available.left() + (available.width() - width) / 2;
    const int top = available.top() + (available.height() - height) / 2;
    return QRect(left, top, width, height);
}

void apply_dialog_geometry(QWidget *parent, QWidget *widget, double widthShare, double heightShare)
{
    if (!widget)
        return;
    QScreen *screen = screenFor(parent);
    if (!screen)
        return;
    const QRect geometry = computeDialogGeometry(screen->availableGeometry(), widget->minimumSize(),
                                                 widget->maximumSize(), widthShare, heightShare);
    widget->move(geometry.topLeft());
    resizeBelowMinimum(widget, geometry.size());
}

void keep_window_on_screen(QWidget *window)
{
    fitWindow(window, true);
}

void keepDialogsOnScreen(QObject *owner)
{
    qApp->installEventFilter(new DialogPlacement(owner));
}

} // namespace lexmera
