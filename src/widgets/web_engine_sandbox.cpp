// Start-up choice of Qt WebEngine's sandbox for the root user.
#include "widgets/web_engine_sandbox.h"

#include <QString>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lexmera {

namespace {

constexpr char kDisableSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char kChromiumFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

// A switch such as --no-sandbox or --disable-setuid-sandbox: the user has
// chosen how the sandbox runs, and that choice stands.
bool namesSandboxSwitch(const QString &word)
{
    return word.startsWith(QLatin1String("--")) &&
           word.contains(QLatin1String("sandbox"), Qt::CaseInsensitive);
}

} // namespace

bool webEngineNeedsNoSandbox(const WebEngineSandboxState &state)
{
    if (!state.runningAsRoot || state.disableSandboxSet)
        return false;
    const QStringList flags =
        QString::fromLocal8Bit(state.chromiumFlags).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QStringList *words : {&flags, &state.arguments}) {
        for (const QString &word : *words) {
            if (namesSandboxSwitch(word))
                return false;
        }
    }
    return true;
}

bool disableWebEngineSandboxForRoot(int argc, char **argv)
{
    WebEngineSandboxState state;
#ifdef Q_OS_UNIX
    state.runningAsRoot = ::geteuid() == 0;
#endif
    state.disableSandboxSet = qEnvironmentVariableIsSet(kDisableSandbox);
    state.chromiumFlags = qgetenv(kChromiumFlags);
    for (int i = 1; i < argc; ++i)
        state.arguments << QString::fromLocal8Bit(argv[i]);
    if (!webEngineNeedsNoSandbox(state))
        return false;
    qputenv(kDisableSandbox, "1");
    return true;
}

} // namespace lexmera
