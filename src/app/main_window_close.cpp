// Closing the program: refused while a corpus upgrade runs, confirmed when
// Global.General.confirmClose is on, then the exit steps once per run (the
// settings saved for the next start or their file removed, the local model
// server stopped).
#include "app/main_window.h"

#include "ai/chat_ai_engine.h"
#include "base/global.h"
#include "base/http_client.h"
#include "widgets/message_box_parent.h"

#include <QCloseEvent>
#include <QFile>
#include <QMessageBox>

namespace lexmera {

void MainWindow::close_app()
{
    close();
}

bool MainWindow::okToContinue()
{
    if (!Global::General().toBool(QStringLiteral("confirmClose")))
        return true;
    QMessageBox box(QMessageBox::Question, Global::About().toString(QStringLiteral("APP_NAME")),
                    QStringLiteral("Are you sure you want to exit?"),
                    QMessageBox::Yes | QMessageBox::No, messageBoxParent(this));
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (corpus_upgrade_in_progress) {
        showErrorWarning(QStringLiteral(
            "Please wait for the corpus database upgrade to finish before closing Lexmera."));
        event->ignore();
        return;
    }
    if (!clean_close) {
        if (!okToContinue()) {
            event->ignore();
            return;
        }
        runExitSteps();
    }
    event->accept();
}

void MainWindow::runExitSteps()
{
    clean_close = true;
    const QString name = QStringLiteral("custom_settings.ini");
    if (Global::Restore().toBool(QStringLiteral("radioButtonRestoreYes"))) {
        const Result<QString> path = getBaseNames.get_application_support_path(name);
        if (path)
            exportSettingsAction(*path);
        else
            showErrorWarning(QStringLiteral("The settings could not be saved. See the error "
                                            "below:\n\n") +
                             path.error().text());
    } else {
        const Result<QString> path = getBaseNames.get_application_support_path(name);
        if (path)
            QFile::remove(*path); // a file that is not there, or stays, is no matter
    }
    // Downloads and AI requests end before the local model server stops.
    abortAllTransfers();
    ChatAIEngine::shutdown_llamafile_server();
}

} // namespace lexmera
