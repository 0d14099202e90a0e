// Long work that a command must wait for (checking and copying large corpus
// files, writing or reading a library archive) runs on a thread of its own
// while the interface thread keeps the window drawn behind a modal busy box.
// Interface thread.
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace lexmera {

// Runs WORK on a thread of its own and returns when it has ended. Meanwhile
// the window is drawn and queued calls are delivered, user input is held
// back, and a busy box (TITLE, TEXT, no cancel button) shows on PARENT's
// window after half a second. WORK may call into this thread with
// Qt::BlockingQueuedConnection. Returns the exception that left WORK, if
// any.
std::exception_ptr runWhileBusy(QWidget *parent, const QString &title, const QString &text,
                                const std::function<void()> &work);

} // namespace lexmera
