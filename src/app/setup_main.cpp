// Start-up: application object, style, main window, post-show set-up.
#include "app/setup_main.h"

#include "ai/keychain_credential_store.h"
#include "app/main_window.h"
#include "base/api_key_store.h"
#include "base/global.h"
#include "widgets/web_engine_sandbox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QStyle>
#include <QStyleFactory>

namespace lexmera {

namespace {

void applyApplicationFont(QApplication &app)
{
    QFont font = QApplication::font();
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#ifdef Q_OS_MACOS
    QFont::insertSubstitution(QStringLiteral(".Lucida Grande UI"), QStringLiteral("Lucida Grande"));
#endif
    const QString family = Global::Fonts().toString(QStringLiteral("comboBoxFontType"));
    if (QFontDatabase().families().contains(family))
        font.setFamily(family);
    QApplication::setFont(font);
#endif
    app.setStyleSheet(QStringLiteral("* { font-family: '%1'; font-size: %2pt; }")
                          .arg(font.family())
                          .arg(font.pointSize()));
}

} // namespace

StartedApplication setupMain(int &argc, char **argv, const StartupInfo &info)
{
    StartedApplication started;
    // Both before the application object: the web engine reads them when it
    // starts, and no other thread exists yet to read the environment.
    disableWebEngineSandboxForRoot(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    started.app = std::make_unique<QApplication>(argc, argv);
    QApplication &app = *started.app;
    app.setOrganizationName(info.org_name);
    app.setOrganizationDomain(info.org_domain);
    app.setApplicationName(info.app_name);
    app.setApplicationVersion(info.version);

#ifdef Q_OS_LINUX
    if (QStyleFactory::keys().contains(QStringLiteral("Cleanlooks"), Qt::CaseInsensitive))
        app.setStyle(QStringLiteral("Cleanlooks"));
#endif
    applyApplicationFont(app);

    // The AI service keys live in the system credential store.
    setCredentialStore(std::make_shared<KeychainCredentialStore>());

    started.window = std::make_unique<MainWindow>(&app);
    MainWindow &window = *started.window;
    window.releaseYear = info.releaseYear;
    window.releaseDate = info.releaseDate + QStringLiteral(", ") + info.releaseYear;
    window.description = info.description;
    window.acknowledgments = info.acknowledgments.join(QStringLiteral(", "));
    // Resolved once the application object exists: the resource tree is found
    // from the executable's folder.
    window.setWindowIcon(QIcon(window.getBaseNames.get_resource_path(info.icon_resource)));
    window.setWindowTitle(info.app_name);
    window.show();

    started.ready = window.showPostViewActions();
    return started;
}

} // namespace lexmera
