// Long work that a command must wait for (checking and copying large corpus
// files, writing or reading a library archive) runs on a thread of its own
// while the interface thread keeps the window drawn behind a modal busy box.
// Interface thread.
#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

class QWidget;

namespace lexmera {

// Runs WORK on a thread of its own and returns when it has ended. Meanwhile
// the window is drawn and queued calls are delivered, user input is held
// back, and a busy box (TITLE, TEXT, no cancel button) shows on PARENT's
// window after half a second. When the application quits meanwhile (its
// event loops end: QCoreApplication::quit, the last window closed), the
// flag WORK is given is set, WORK is to end at its next step, and
// runWhileBusy waits for that without an event loop; so WORK must never wait
// for an answer from this thread (no Qt::BlockingQueuedConnection): what it
// needs from here is taken before it starts. STOPPED (may be null) tells
// whether the flag was set. Returns the exception that left WORK, if any.
std::exception_ptr runWhileBusy(QWidget *parent, const QString &title, const QString &text,
                                const std::function<void(const std::atomic_bool &stop)> &work,
                                bool *stopped = nullptr);

} // namespace lexmera
