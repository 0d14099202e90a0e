// Sizes a dialog or window to a share of its parent's screen and centres it
// there, within the widget's own minimum and maximum sizes; and keeps every
// dialog of the application inside the available area of its parent's
// screen, so that no button ends up out of reach.
#pragma once

#include <QRect>
#include <QSize>

class QObject;
class QWidget;

namespace lexmera {

// The geometry apply_dialog_geometry gives a widget with these minimum and
// maximum sizes on a screen with this available area: never larger than the
// area, even where the widget's minimum is. Pure; any thread.
QRect computeDialogGeometry(const QRect &available, const QSize &minimum, const QSize &maximum,
                            double widthShare, double heightShare);

// Screen: the parent's native window's, else the one the parent reports, else
// the primary screen; without any screen nothing changes. Interface thread.
void apply_dialog_geometry(QWidget *parent, QWidget *widget, double widthShare = 0.6,
                           double heightShare = 0.6);

// RECT moved, and shrunk where it is longer than AREA, so that it lies inside
// AREA; a rectangle already inside comes back unchanged. Pure; any thread.
QRect fitRectInto(const QRect &rect, const QRect &area);

// Keeps WINDOW's frame inside the available area of its parent's screen (its
// own screen without a parent): moves it, and shrinks it, below its minimum
// size if need be, where it is larger. A maximised, full-screen or minimised
// window is left alone. Interface thread.
void keep_window_on_screen(QWidget *window);

// From now on every dialog window of the application is kept on screen
// (keep_window_on_screen) when it is shown, and once more on the turn of the
// event loop after its window is first exposed (for callers that size a
// dialog right after opening it; by then a window manager has placed it).
// An event filter on the application, owned by OWNER. Interface thread.
void keepDialogsOnScreen(QObject *owner);

} // namespace lexmera
