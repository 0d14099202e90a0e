// The main window's side of the settings file: the previous run's settings at
// start, "Restore Default Settings", import and export.
#include "app/main_window.h"

#include "app/connections.h"
#include "base/global.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace lexmera {

namespace {

// The user's saved settings and the shipped defaults. Their full paths come from the application
// support, writable or resource locations.
const QString kCustomSettings = QStringLiteral("custom_settings.ini");
const QString kDefaultSettings = QStringLiteral("default_settings.ini");

// A read that could not take everything as it stood: DONE (the usual notice)
// turned into its exceptions, logged and shown in one modal box.
void showSettingsReadWarning(MainWindow *window, const QString &done,
                             const SettingsReadReport &report)
{
    // chopped(1) drops the final period of DONE, so "The settings have been imported." becomes
    // "The settings have been imported, except as listed below." followed by the report. The
    // report also goes to the status bar prefixed "WARNING: ".
    const QString details = report.describe();
    window->updateStatusMessage(QStringLiteral("WARNING: ") + details);
    QMessageBox::warning(window, QStringLiteral("Warning"),
                         done.chopped(1) + QStringLiteral(", except as listed below.\n\n") +
                             details);
}

} // namespace

// Pairs each tab label with a pointer to that tool's settings object, so loading and saving read
// and fill the tools' settings in place.
ToolSettingsList MainWindow::toolSettingsList()
{
    ToolSettingsList list;
    for (const auto &entry : tools)
        list.append({entry.first, &entry.second->getSettings()});
    return list;
}

void MainWindow::scheduleSettingsRestore()
{
    // The API keys are not read here: the store is asked for a key when one
    // is needed (base/api_key_store.h).
    const Result<QString> custom = getBaseNames.get_application_support_path(kCustomSettings);
    // The zero-delay timer defers the work to the event loop, after construction has returned. If
    // custom_settings.ini exists, it is restored with the "previous" notice; otherwise only the
    // global settings are applied.
    if (custom && QFileInfo::exists(*custom))
        QTimer::singleShot(
            0, this, [this] { restoreSettings(kCustomSettings, QStringLiteral("previous")); });
    else
        QTimer::singleShot(0, this, [this] { applyGlobalSettings(); });
}

void MainWindow::restoreSettings(const QString &relativePath, const QString &notice)
{
    QString path = getBaseNames.get_resource_path(relativePath);
    SettingsReadOptions options;
    // Any name containing "custom_settings" is read from the writable location, with ownFile set.
    // If that location is unavailable, the path is empty and the load fails, which leads to the
    // default-settings fallback.
    if (relativePath.contains(QStringLiteral("custom_settings"))) {
        const Result<QString> writable = getBaseNames.get_writable_path(relativePath);
        path = writable ? *writable : QString();
        options.ownFile = true;
    }
    const Result<SettingsReadReport> loaded = init_load_settings(toolSettingsList(), path, options);
    // If the custom file fails, the user is warned and the defaults are loaded with the "new"
    // notice. If the defaults fail, the user is warned and the function stops, so the recursion
    // goes at most one level deep.
    if (!loaded) {
        if (QFileInfo(relativePath).fileName() == kDefaultSettings) {
            QMessageBox::warning(this, QStringLiteral("Warning"),
                                 QStringLiteral("The default settings file could not be loaded. "
                                                "The internal settings will now be used. See the "
                                                "error below.\n\n") +
                                     loaded.error().text());
            return;
        }
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("The custom settings file could not be loaded. The "
                                            "default settings will now be used. See the error "
                                            "below.\n\n") +
                                 loaded.error().text());
        restoreSettings(kDefaultSettings, QStringLiteral("new"));
        return;
    }
    // Interfaces are rebuilt before their connections are re-made and before the global settings
    // are applied.
    for (const auto &entry : tools)
        entry.second->setupInterface();
    if (connections)
        connections->setupToolInterfaces();
    applyGlobalSettings();
    QString done;
    if (notice == QLatin1String("restore"))
        done = QStringLiteral("The default settings have been restored.");
    else if (notice == QLatin1String("previous"))
        done = QStringLiteral("The previous settings have been restored.");
    else
        done = QStringLiteral("The default settings have been loaded.");
    // Even the "new" notice, which otherwise shows no message, gets the warning box when the read
    // reported exceptions.
    if (!loaded->isClean()) {
        showSettingsReadWarning(this, done, *loaded);
        return;
    }
    if (notice != QLatin1String("new"))
        showInfoMessage(done);
}

void MainWindow::importSettings()
{
    loadFileIOGUI->setValidExtensions({QStringLiteral(".ini"), QStringLiteral(".INI")});
    const QString path = loadFileIOGUI->openFile(this, QStringLiteral("Choose the settings file"));
    // Only .ini files are offered. A cancelled dialog or a path that no longer exists does
    // nothing.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    importSettingsFile(path);
}

// This read has no ownFile option. Global and tool settings are applied before the interfaces are
// rebuilt, which is the reverse of restoreSettings.
void MainWindow::importSettingsFile(const QString &path)
{
    // The user's file is only read: keys the store refuses stay in it.
    const Result<SettingsReadReport> loaded = init_load_settings(toolSettingsList(), path);
    if (!loaded) {
        showErrorWarning(QStringLiteral("The settings file could not be loaded."));
        return;
    }
    applyGlobalSettings();
    applyToolSettings();
    for (const auto &entry : tools)
        entry.second->setupInterface();
    if (connections)
        connections->setupToolInterfaces();
    const QString done = QStringLiteral("The settings have been imported.");
    if (!loaded->isClean()) {
        showSettingsReadWarning(this, done, *loaded);
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), done, QMessageBox::Ok,
                    this);
    box.exec();
}

void MainWindow::exportSettings()
{
    saveFileIOGUI->setValidExtensions({QStringLiteral(".ini"), QStringLiteral(".INI")});
    const QString path = saveFileIOGUI->saveFile(this, QStringLiteral("Save Settings"),
                                                 QStringLiteral("lexmera_settings.ini"));
    if (path.isEmpty())
        return;
    exportSettingsAction(path);
}

bool MainWindow::exportSettingsAction(const QString &path)
{
    // The program's own file keeps its previous version as a copy beside it.
    const Result<QString> custom = getBaseNames.get_application_support_path(kCustomSettings);
    // ownFile is true only when the chosen path names the same file as custom_settings.ini in
    // application support. The function returns false after the error warning and true after the
    // information box.
    const bool ownFile = custom && QFileInfo(path) == QFileInfo(*custom);
    const Status saved = init_save_settings(toolSettingsList(), path, ownFile);
    if (!saved) {
        showErrorWarning(
            QStringLiteral("The settings could not be saved. See the error below:\n\n") +
            saved.error().text());
        return false;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QStringLiteral("The settings have been saved."), QMessageBox::Ok, this);
    box.exec();
    return true;
}

} // namespace lexmera
