// The window a message box belongs to. A box parented to a window that a
// modal window blocks (the main window while the corpus manager is open) can
// neither be clicked nor closed with a key; so every box hangs on the window
// the user is in when it is raised. Used by the main window's warning and
// information boxes, the scrolling message box, the main window's questions
// that a corpus manager action can raise, the tabs' warning queue and the
// ChatAI tab's warnings. The boxes shown without a nested event loop also
// hand the keyboard focus back to that window when they close.
#pragma once

class QDialog;
class QWidget;

namespace lexmera {

// The parent for a message box raised now on behalf of ORIGIN (may be null):
// the active modal window when there is one, else the active window, else
// ORIGIN's window. A message box is never chosen (it would take the new box
// with it when it closes): its own parent window stands in for it. May
// return null (no window at all). Interface thread.
QWidget *messageBoxParent(QWidget *origin);

// Once BOX (a top-level box with a parent) has been answered or closed, the
// keyboard focus goes back to the window it hangs on, provided BOX had the
// focus and that window is still shown. Without a window manager nothing else
// would give it back: the X server leaves the focus on no window, and keys
// such as Ctrl+O do nothing until a click. A window manager gives it back
// itself; asking as well does no harm there. Interface thread.
void returnFocusOnClose(QDialog *box);

// WINDOW becomes the active window and its focus widget takes the keyboard
// focus again. Interface thread.
void giveKeyboardFocusBack(QWidget *window);

} // namespace lexmera
