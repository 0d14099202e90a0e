// The main window's side of the AI model manager: making it once, showing it
// (and the placement both manager windows share), and keeping the chosen
// language and whisper models in Global.AI.
#include "app/main_window.h"

#include "ai/chat_ai_engine.h"
#include "base/global.h"
#include "manager/ui/widget_ai_model_manager.h"
#include "manager/ui/widget_library_manager.h"
#include "widgets/dialog_geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace lexmera {

void MainWindow::setupAIModelManager()
{
    if (AIModelManager)
        return;
    AIModelManager = new WidgetAIModelManager(this, getBaseNames);
    connect(AIModelManager->manager, &WidgetLibraryManager::signalSelectChanged, this,
            &MainWindow::update_ai_model);
    connect(AIModelManager, &WidgetAIModelManager::signalWhisperChanged, this,
            &MainWindow::update_whisper_model);
    connect(AIModelManager, &WidgetAIModelManager::signalStatus, this,
            [this](const QString &text) { updateStatusMessage(text); });
    connect(AIModelManager, &WidgetAIModelManager::signalWarning, this,
            &MainWindow::_handle_manager_warning);
}

void MainWindow::showManagerWindow(QWidget *window)
{
    window->setWindowModality(Qt::ApplicationModal);
    // Changing the flags hides a window that is already shown, so the show() at the end is needed
    // even when the window was open before.
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint);
    QScreen *screen = QGuiApplication::primaryScreen();
    // With displayAtHD on and a primary screen, the size is capped at 1920 by 1080 within the
    // available area and the window is centred there; otherwise the shared dialog placement is
    // used.
    if (Global::General().toBool(QStringLiteral("displayAtHD")) && screen) {
        const QRect area = screen->availableGeometry();
        const int width = std::min(1920, area.width());
        const int height = std::min(1080, area.height());
        window->resize(width, height);
        // For an available area of 2560 by 1440 at (0, 0), the window becomes 1920 by 1080 placed
        // at (320, 180).
        window->move(area.left() + (area.width() - width) / 2,
                     area.top() + (area.height() - height) / 2);
    } else {
        apply_dialog_geometry(this, window);
    }
    window->show();
}

// Does nothing until setupAIModelManager has made the manager.
void MainWindow::showDialogAIModelManager()
{
    if (AIModelManager)
        showManagerWindow(AIModelManager);
}

// Turning a model on also makes llamafile the current service; turning it off clears the path and
// stops the server, but leaves current_service as it was.
void MainWindow::update_ai_model(bool isOn, const LibraryEntry &entry)
{
    SettingsClass &ai = Global::AI();
    if (isOn) {
        ai.set(QStringLiteral("llamafile_model_path"), entry.local_path);
        ai.set(QStringLiteral("current_service"), ChatAIEngine::SERVICE_LLAMAFILE());
    } else {
        ai.set(QStringLiteral("llamafile_model_path"), QString());
        ChatAIEngine::shutdown_llamafile_server();
    }
}

// Turning a model off clears the stored path only when it names that same model, compared after
// trimming, so switching off some other entry keeps the current choice.
void MainWindow::update_whisper_model(bool isOn, const LibraryEntry &entry)
{
    SettingsClass &ai = Global::AI();
    if (isOn) {
        ai.set(QStringLiteral("whisper_model_path"), entry.local_path);
    } else if (ai.toString(QStringLiteral("whisper_model_path")).trimmed() ==
               entry.local_path.trimmed()) {
        ai.set(QStringLiteral("whisper_model_path"), QString());
    }
}

} // namespace lexmera
