// The window a message box belongs to. A box parented to a window that a
// modal window blocks (the main window while the corpus manager is open) can
// neither be clicked nor closed with a key; so every box hangs on the window
// the user is in when it is raised. Used by the main window's warning and
// information boxes, the scrolling message box, the main window's questions
// that a corpus manager action can raise, the tabs' warning queue and the
// ChatAI tab's warnings.
#pragma once

class QWidget;

namespace lexmera {

// The parent for a message box raised now on behalf of ORIGIN (may be null):
// the active modal window when there is one, else the active window, else
// ORIGIN's window. A message box is never chosen (it would take the new box
// with it when it closes): its own parent window stands in for it. May
// return null (no window at all). Interface thread.
QWidget *messageBoxParent(QWidget *origin);

} // namespace lexmera
