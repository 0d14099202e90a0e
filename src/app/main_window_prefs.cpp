// The main window's side of the settings dialogs (re-applying global and
// tool settings, the list type for all tabs, the corpus manager's style and
// file extensions) and of the update check (start-up and Help menu).
#include "app/main_window.h"

#include "app/connections.h"
#include "app/update_dialogs.h"
#include "base/global.h"
#include "base/update_checker.h"
#include "manager/ui/widget_corpus_manager.h"
#include "prefs/dialog_global_settings.h"
#include "prefs/dialog_tool_settings.h"
#include "widgets/dialog_geometry.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QMessageBox>
#include <QProgressDialog>

namespace lexmera {

// Each call builds a fresh global settings dialog, which deletes itself on close
// (WA_DeleteOnClose). Its signals feed this window: changeTagDisplay passes a new list type to the
// tabs that take one, updateSettings re-applies the global settings, and closing refreshes the
// corpus manager.
void MainWindow::createDialogGlobalSettings()
{
    auto *dialog = new GlobalSettings();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &GlobalSettings::changeTagDisplay, this, &MainWindow::update_tool_list_type);
    // Here applyGlobalSettings gets true, unlike the argument-less calls made at start-up and
    // after an import.
    connect(dialog, &SettingsDialog::updateSettings, this, [this] { applyGlobalSettings(true); });
    dialog->setStyleSheet(build_font_stylesheet());
    dialog->setModal(true);
    apply_dialog_geometry(this, dialog);
    // Both refreshes are tied to closing, so font and extension changes reach the corpus manager
    // only when the dialog closes, not while it is open.
    connect(dialog, &SettingsDialog::signalCloseDialog, this,
            &MainWindow::setCorpusManagerStyleSheet);
    connect(dialog, &SettingsDialog::signalCloseDialog, this, &MainWindow::setValidExtensions);
    globalSettings = dialog;
    dialog->show();
}

// Built the same way as the global settings dialog, but only updateSettings is connected. It goes
// to applyToolSettings, which re-applies settings tab by tab, chosen by label.
void MainWindow::createDialogToolSettings()
{
    auto *dialog = new ToolSettings();
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &SettingsDialog::updateSettings, this, &MainWindow::applyToolSettings);
    dialog->setStyleSheet(build_font_stylesheet());
    dialog->setModal(true);
    apply_dialog_geometry(this, dialog);
    toolSettings = dialog;
    dialog->show();
}

void MainWindow::update_tool_list_type(const QString &listType)
{
    // Only tabs whose label is in this list receive the list type, matched exactly and
    // case-sensitively. "KWIC" and "Keyword" get it; "Plot", "Wordcloud" and "ChatAI" do not.
    static const QStringList withListType = {
        QStringLiteral("KWIC"),   QStringLiteral("File View"), QStringLiteral("Cluster"),
        QStringLiteral("N-Gram"), QStringLiteral("Collocate"), QStringLiteral("Word"),
        QStringLiteral("Keyword")};
    for (const auto &entry : tools) {
        if (withListType.contains(entry.first))
            entry.second->set_list_type(listType);
    }
}

void MainWindow::setCorpusManagerStyleSheet()
{
    // corpusManager may be null, in which case nothing is restyled. The stylesheet is rebuilt from
    // the current font settings.
    if (corpusManager)
        corpusManager->setStyleSheet(build_font_stylesheet());
}

void MainWindow::setValidExtensions()
{
    if (corpusManager)
        corpusManager->set_valid_extensions(
            Global::Files().toStringList(QStringLiteral("validExtensions")));
}

// The string argument is ignored. Tabs are handled by label: Plot is rebuilt and its view
// reconnected, Word refreshes its sort options, Wordcloud re-reads its preferences, ChatAI is
// rebuilt, and all other tabs are left as they are.
void MainWindow::applyToolSettings(const QString &)
{
    for (const auto &entry : tools) {
        const QString &label = entry.first;
        ToolWidget *tool = entry.second;
        if (label == QLatin1String("Plot")) {
            tool->setupInterface();
            if (connections)
                connections->reConnectPlotView();
        } else if (label == QLatin1String("Word")) {
            tool->set_sort_by_options();
        } else if (label == QLatin1String("Wordcloud")) {
            tool->apply_preferences();
        } else if (label == QLatin1String("ChatAI")) {
            tool->setupInterface();
        }
    }
}

// A check is due when lastCheckDate is missing or unparsable, or more than 86,400,000 ms (24 h)
// old. Last check 23 h ago gives false, 25 h gives true; a date in the future gives a negative
// interval and so false.
bool MainWindow::_should_check_for_updates() const
{
    const std::optional<QDateTime> last =
        parseIsoDateTime(Global::Updates().toString(QStringLiteral("lastCheckDate")));
    if (!last)
        return true;
    return last->msecsTo(QDateTime::currentDateTime()) > qint64(24) * 3600 * 1000;
}

// The start-up path runs only when checkOnStartup is set and a day has passed, and it runs
// silently.
void MainWindow::checkForUpdatesOnStartup()
{
    if (!Global::Updates().toBool(QStringLiteral("checkOnStartup")))
        return;
    if (!_should_check_for_updates())
        return;
    _perform_update_check(true);
}

void MainWindow::helpCheckForUpdates()
{
    // The Help menu path ignores both the start-up setting and the 24-hour limit, and it reports
    // every outcome.
    _perform_update_check(false);
}

void MainWindow::_perform_update_check(bool silent)
{
    // One checker at a time; a running one is never replaced or destroyed.
    if (update_checker && update_checker->isRunning()) {
        updateStatusMessage(QStringLiteral("An update check is already running."));
        return;
    }
    // The date is stamped before the check starts, so a check that fails or is still running also
    // puts off the next start-up check by a day.
    Global::Updates().set(QStringLiteral("lastCheckDate"),
                          isoLocalDateTime(QDateTime::currentDateTime()));

    // A QPointer becomes null once the dialog is deleted. The handlers receive it as a plain
    // pointer, which closeProgress tests before use.
    QPointer<QProgressDialog> progress;
    if (!silent) {
        // A range of 0..0 shows a busy indicator. With no cancel button and a minimum duration of
        // 0, it appears at once and cannot be dismissed by the user.
        progress =
            new QProgressDialog(QStringLiteral("Checking for updates..."), QString(), 0, 0, this);
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->setWindowTitle(QStringLiteral("Update Check"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(0);
        progress->setCancelButton(nullptr);
        progress->show();
        // processEvents lets the progress dialog paint before the checker thread starts.
        if (app)
            app->processEvents();
    }

    const QString version = Global::Version().toString(QStringLiteral("APP_VERSION"));
    // Any version string containing "beta" in any case counts, e.g. "2.1.0-Beta3".
    const bool beta = version.toLower().contains(QLatin1String("beta"));
    // With no writable cache path, the checker is given an empty string.
    const Result<QString> cache = getBaseNames.get_writable_path(QStringLiteral("cache"));
    auto *checker = new UpdateChecker(version, beta, cache ? *cache : QString(), 10, silent, this);
    QString caFile = updateCaCertificateFile;
#ifdef Q_OS_MACOS
    // On macOS only, when no CA file is configured, the bundled cacert.pem is used if it exists;
    // otherwise the empty path is passed on.
    if (caFile.isEmpty()) {
        const QString bundled =
            getBaseNames.get_resource_path(QStringLiteral("certificates/cacert.pem"));
        if (QFileInfo::exists(bundled))
            caFile = bundled;
    }
#endif
    checker->setCaCertificateFile(caFile);
    connect(checker, &UpdateChecker::updateAvailable, this,
            [this, progress, silent](const QJsonObject &manifest) {
                _handle_update_available(manifest, progress, silent);
            });
    connect(checker, &UpdateChecker::noUpdateAvailable, this,
            [this, progress, silent](const QString &current) {
                _handle_no_update(current, progress, silent);
            });
    connect(checker, &UpdateChecker::checkFailed, this,
            [this, progress, silent](const QString &message) {
                _handle_update_error(message, progress, silent);
            });
    // The checker deletes itself once its thread finishes. The handlers above run in this window's
    // thread because this is their context object.
    connect(checker, &QThread::finished, checker, &QObject::deleteLater);
    update_checker = checker;
    checker->start();
}

namespace {

// Closing a progress dialog that has WA_DeleteOnClose also deletes it.
void closeProgress(QProgressDialog *progress)
{
    if (progress)
        progress->close();
}

} // namespace

// The update dialog is shown whether or not the check was silent, unless the manifest's version
// equals the stored skippedVersion.
void MainWindow::_handle_update_available(const QJsonObject &manifest, QProgressDialog *progress,
                                          bool)
{
    closeProgress(progress);
    const QString version = manifest.value(QStringLiteral("version")).toString();
    if (version == Global::Updates().toString(QStringLiteral("skippedVersion")))
        return;
    UpdateDialog dialog(manifest, Global::Version().toString(QStringLiteral("APP_VERSION")), this);
    apply_dialog_geometry(this, &dialog, 0.5, 0.4);
    dialog.exec();
}

void MainWindow::_handle_no_update(const QString &currentVersion, QProgressDialog *progress,
                                   bool silent)
{
    // A silent check that finds nothing shows nothing; a menu check shows the current version.
    closeProgress(progress);
    if (silent)
        return;
    NoUpdateDialog dialog(currentVersion, this);
    apply_dialog_geometry(this, &dialog, 0.4, 0.26);
    dialog.exec();
}

void MainWindow::_handle_update_error(const QString &message, QProgressDialog *progress,
                                      bool silent)
{
    closeProgress(progress);
    // Failures of a silent check are dropped without a message; a menu check shows the checker's
    // message in a warning.
    if (silent)
        return;
    QMessageBox::warning(this, QStringLiteral("Update Check Failed"),
                         QStringLiteral("Failed to check for updates:\n\n") + message);
}

} // namespace lexmera
