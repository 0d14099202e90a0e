// ChatAIEngine: the AI engine's class-wide operations that the main window
// needs at exit. The engine itself (requests, the local model server) comes
// with the AI subsystem; until then no server is ever started, so there is
// none to stop.
#pragma once

#include <QString>

namespace lexmera {

class ChatAIEngine
{
public:
    // The name of the local llamafile service.
    static QString SERVICE_LLAMAFILE() { return QStringLiteral("Lexmera (Llamafile)"); }

    // Stops a llamafile server that this program started; leaves any other
    // alone. Interface thread.
    static void shutdown_llamafile_server() {}
};

} // namespace lexmera
