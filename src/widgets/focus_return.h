// The keyboard focus after a window of the program closes. Without a window
// manager nothing hands the focus on when the window that has it is hidden:
// the X server leaves it on no window of the program, and keys such as Ctrl+O
// do nothing until a click. One event filter on the application gives it back
// for every window and box alike; a window manager that gives the focus
// itself is asked for the same window, so nothing changes under one. Which
// window a box opens over is messageBoxParent's concern. Installed by the
// main window at start-up.
#pragma once

class QWidget;

namespace lexmera {

// From now on, when a window of the program (a dialog, a message box, a
// manager window; not a menu, popup or tooltip) is hidden while it has the
// focus, the nearest shown window it belongs to (its parent's window, their
// parents' in turn), else MAIN_WINDOW, is activated and its focus widget
// takes the keyboard focus. A window the system hides (minimised) is left
// alone; so is another window of the program that has the focus, and so is
// another program that has it (a box that closes by itself when its work
// ends takes no keys from the program the user types in). Installs one
// filter per application however often it is called; MAIN_WINDOW (not null)
// is the fallback from then on.
// Interface thread, after the application object exists.
void returnKeyboardFocusOnClose(QWidget *mainWindow);

// MAIN_WINDOW is activated unless a window of the program has the focus (a
// window manager gives a new window the focus; the X server alone does not).
// Interface thread.
void takeKeyboardFocusAtStart(QWidget *mainWindow);

} // namespace lexmera
