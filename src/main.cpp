// Entry of Lexmera: sets the platform switches the interface libraries read
// when they load, starts the application and the main window, and runs the
// one event loop; the process exits with the loop's code.
#include "app/main_window.h"
#include "app/setup_main.h"
#include "base/global.h"

#include <QApplication>

int main(int argc, char **argv)
{
#ifdef Q_OS_MACOS
    qputenv("QT_MAC_WANTS_LAYER", "1");
#endif
    using lexmera::Global;
    lexmera::StartupInfo info;
    info.org_name = Global::About().toString(QStringLiteral("ORG_NAME"));
    info.org_domain = Global::About().toString(QStringLiteral("ORG_DOMAIN"));
    info.app_name = Global::About().toString(QStringLiteral("APP_NAME"));
    info.icon_resource = QStringLiteral("icons/Lexmera.png");
    info.version = Global::Version().toString(QStringLiteral("APP_VERSION"));
    info.releaseDate = Global::Version().toString(QStringLiteral("RELEASE_DATE"));
    info.releaseYear = Global::Version().toString(QStringLiteral("RELEASE_YEAR"));
    info.description = Global::About().toString(QStringLiteral("DESCRIPTION"));
    info.acknowledgments = QStringList{QStringLiteral("The Lexmera contributors")};

    lexmera::StartedApplication started = lexmera::setupMain(argc, argv, info);
    if (!started.ready)
        return 1;
    const int code = started.app->exec();
    // The window goes before the application object it was built with.
    started.window.reset();
    return code;
}
