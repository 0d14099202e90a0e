// Qt WebEngine's sandbox and the root user. Chromium will not start its
// sandbox as root and ends the whole process instead ("Running as root without
// --no-sandbox is not supported"); the documented way for root is to run the
// web engine without it. The choice is made once, at start-up, before the
// application object exists; the user's own web-engine switches always win.
// Used by the program's start-up (setupMain) and the test programs' entry.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace lexmera {

struct WebEngineSandboxState
{
    bool runningAsRoot = false;
    bool disableSandboxSet = false; // QTWEBENGINE_DISABLE_SANDBOX present, whatever its value
    QByteArray chromiumFlags;       // QTWEBENGINE_CHROMIUM_FLAGS
    QStringList arguments;          // the program's command line (the web engine reads it too)
};

// True when the web engine has to start without its sandbox: the program runs
// as root and neither the environment nor the command line names a sandbox
// switch of the web engine's. Pure.
bool webEngineNeedsNoSandbox(const WebEngineSandboxState &state);

// Reads the state of this process and, when webEngineNeedsNoSandbox, sets
// QTWEBENGINE_DISABLE_SANDBOX=1 in its environment (the web engine's helper
// processes inherit it). Returns whether it did. Main thread, before the
// QApplication is made: no other thread may be reading the environment.
bool disableWebEngineSandboxForRoot(int argc, char **argv);

} // namespace lexmera
