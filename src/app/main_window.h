// The main window: corpus panes on the left, the ten tool tabs on the right,
// the progress bar, the status line with its in-memory log and the time label.
// It creates the tools after it is shown (showPostViewActions) and prepares
// the per-user folders. Corpus roles, menus, settings dialogs and the manager
// windows are added by their own modules. Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "base/result.h"
#include "base/settings_manager.h"
#include "corpus/store/corpus_use_lock.h"
#include "corpus/store/held_corpus_read.h"
#include "corpus/tables/corpus_db_upgrade.h"
#include "corpus/tables/corpus_info.h"
#include "manager/library_entry.h"
#include "manager/ui/corpus_in_use.h"
#include "widgets/elided_label.h"
#include "widgets/file_io_gui.h"
#include "widgets/tool_registry.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QJsonObject;
class QKeyEvent;
class QProgressDialog;
class QApplication;
class QCloseEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QThread;
class QTabWidget;
class QVBoxLayout;

namespace lexmera {

class BusySpinner;
class WidgetAIModelManager;
class WidgetCorpusManager;
class Connections;
class CorpusListViewer;
class WebGripSplitter;
class GlobalSettings;
class ToolSettings;
class UpdateChecker;

class MainWindow : public QMainWindow, public CorpusUseSource
{
    Q_OBJECT
public:
    // Builds the window with the busy spinner turning (the window disabled).
    // app is used to process pending events; baseNames gives the resource
    // tree and the per-user folder.
    explicit MainWindow(QApplication *app, GetBaseNames baseNames = GetBaseNames());
    // Waits for a running corpus upgrade: its thread is never destroyed
    // while it runs.
    ~MainWindow() override;

    // The tab labels in tab order.
    static const QStringList &toolLabels();

    // Post-show set-up: creates the tools, wires their progress and time,
    // makes the per-user folders, stops the spinner and shows "Ready".
    // Returns false when a per-user folder cannot be made; the warning box has
    // then been shown and the caller ends the program.
    bool showPostViewActions();

    // Makes "corpora/default", "corpora/user", "ai_models/default",
    // "ai_models/user" and readies "cache" in the per-user folder.
    Status initialize_writable_resources();

    // font-family: '{family}'; font-size: {size}pt[; font-weight: bold]
    QString build_font_stylesheet() const;
    // The interface-font style sheet on the window; every tab is made current
    // once (so each lays itself out) and the current tab is restored.
    void applyGlobalSettings(bool update_corpus_manager = true);

    // Non-modal boxes with an OK button, over the window the user is in and
    // with the keyboard focus; the window keeps the last of each.
    void showErrorWarning(const QString &message);
    void showInfoMessage(const QString &message);
    QMessageBox *lastWarningBox() const { return m_warningBox; }
    QMessageBox *lastInfoBox() const { return m_infoBox; }

    // Sizes and centres widget on parent's screen (apply_dialog_geometry).
    void center(QWidget *parent, QWidget *widget, double widthShare = 0.8,
                double heightShare = 0.8);

    ToolRegistry tools;
    QTabWidget *tabWidgetTools = nullptr;
    CorpusListViewer *tarCorpusViewer = nullptr;
    CorpusListViewer *refCorpusViewer = nullptr;
    WebGripSplitter *splitter = nullptr;
    WebGripSplitter *splitterCorporaView = nullptr;
    QVBoxLayout *verticalLayoutFiles = nullptr;
    QVBoxLayout *verticalLayoutTabs = nullptr;
    QProgressBar *mainProgress = nullptr;
    // The status line: a long text is cut at its end, whole as tooltip.
    ElidedLabel *statusWidget = nullptr;
    QLabel *statusTimeWidget = nullptr;
    QMenu *menuFile = nullptr;
    QMenu *menuEdit = nullptr;
    QMenu *menuDd = nullptr;    // "Settings"
    QMenu *menuAbout = nullptr; // "Help"
    QAction *actionExit = nullptr;
    BusySpinner *spinner = nullptr;
    // The connection layer between the tabs, made after the tools.
    Connections *connections = nullptr;
    QStringList status_log_entries;
    const int max_status_log_entries = 2000;
    GetBaseNames getBaseNames;
    // The file dialogs of the main window: one for every open dialog, one for
    // every save dialog; each remembers its own folder. Made by the post-show
    // set-up.
    std::unique_ptr<FileIOGUI> loadFileIOGUI;
    std::unique_ptr<FileIOGUI> saveFileIOGUI;
    QApplication *app;
    QString tar_corpus_path;
    QString ref_corpus_path;

    // ---- Corpus manager and quick corpora (main_window_corpus_manager.cpp) ----
    // Made once by the post-show set-up.
    WidgetCorpusManager *corpusManager = nullptr;
    QAction *actionCreate_Quick_Corpus = nullptr;
    QAction *actionOpen_CorpusManager = nullptr;
    // The corpus in-use check: the tool tabs and the two role paths.
    const ToolRegistry *corpusUseTools() const override { return &tools; }
    QStringList corpusRolePaths() const override { return {tar_corpus_path, ref_corpus_path}; }
    // Makes the corpus manager and connects it (post-show set-up).
    void setupCorpusManager();
    bool clean_close = true;

    // ---- AI model manager and the model choice (main_window_ai_models.cpp) ----
    // Made once by the post-show set-up.
    WidgetAIModelManager *AIModelManager = nullptr;
    QAction *actionOpen_AIModelManager = nullptr;
    // Makes the AI model manager and connects its choices, status texts and
    // warnings (post-show set-up).
    void setupAIModelManager();
    // Shows a manager window modally without blocking: top-level flags, and
    // 1920 by 1080 at most, centred, with Global.General.displayAtHD, else
    // apply_dialog_geometry.
    void showManagerWindow(QWidget *window);

    // ---- Commands, settings dialogs and update checks
    // (main_window_menus.cpp, main_window_commands.cpp, main_window_prefs.cpp) ----
    QAction *actionClear_Tool = nullptr;
    QAction *actionSave_Results = nullptr;
    QAction *actionSave_DataTables = nullptr;
    QAction *actionSelectAll = nullptr;
    QAction *actionCopy = nullptr;
    QAction *actionSettings_Global = nullptr;
    QAction *actionSettings_Tools = nullptr;
    QAction *actionHelp_ViewHelp = nullptr;
    QAction *actionHelp_ViewLicense = nullptr;
    QAction *actionHelp_ViewVersionHistory = nullptr;
    QAction *actionHelp_ViewLogs = nullptr;
    QAction *actionHelp_CheckForUpdates = nullptr;
    QAction *actionHelp_About = nullptr;
    // The last settings dialogs made; each use of the Settings menu makes one.
    QPointer<GlobalSettings> globalSettings;
    QPointer<ToolSettings> toolSettings;
    // The update check that runs (or ran last); kept until its thread ends.
    QPointer<UpdateChecker> update_checker;
    // A root-certificate file (PEM) for the update check; empty: the
    // system's store.
    QString updateCaCertificateFile;

    // The build number of this platform from Global.Version (1 when missing).
    int get_platform_build_number() const;
    // A start-up check is due: no readable last check, or more than 24 hours ago.
    bool _should_check_for_updates() const;
    // "{label}_results{extension}", the name the save dialogs propose.
    static QString proposedResultsName(const QString &label, const QString &extension);

    // ---- Corpus roles and the upgrade offer (main_window_roles.cpp) ----
    bool corpus_upgrade_in_progress = false;
    QPointer<QThread> corpus_upgrade_thread;
    QPointer<CorpusUpgradeWorker> corpus_upgrade_worker;
    // The corpus path and role label ("target" or "reference") of the
    // running upgrade.
    std::optional<std::pair<QString, QString>> pending_corpus_upgrade;
    // File menu rows of the roles, settings and exit commands.
    QAction *actionSwap = nullptr;
    QAction *actionClear_All_Tools = nullptr;
    QAction *actionClear_All_Tools_and_Files = nullptr;
    QAction *actionImport_Settings_from_File = nullptr;
    QAction *actionExport_Settings_to_File = nullptr;
    QAction *actionRestore_Default_Settings = nullptr;

    // Holds the corpus at PATH for ROLE in HOLD, then reads its corpus_info
    // (read-only; a missing file is never made): the file read is the file
    // held. With a value, that read stays open in m_pickReads. No value when
    // it cannot be used now: a warning has been shown (a corpus that another
    // program is still replacing after the hold's wait, which is then not
    // held, or keeps locked beyond the busy timeout, is named busy in words),
    // or an upgrade was offered (and perhaps started).
    std::optional<CorpusInfoRecord> _read_corpus_info_safe(const QString &path, const QString &role,
                                                           CorpusUseHold &hold);
    // db_version present and within the versions this release opens.
    static Status _validate_corpus_compatibility(const CorpusInfoRecord &record);

    // ---- Settings file (main_window_settings.cpp) ----
    // The tools' settings modules in tab order, for the settings file.
    ToolSettingsList toolSettingsList();

    // About data that setupMain gives the window.
    QString releaseYear;
    QString releaseDate;
    QString description;
    QString acknowledgments;

public slots:
    // File > "Open File(s) as 'Quick Corpus'..." and "Open Corpus Manager...".
    void create_quick_corpus();
    void showDialogCorpusManager();
    // File > "Open AI Model Manager...".
    void showDialogAIModelManager();
    // A language model chosen (on: its path and the local llamafile service
    // become current) or released (off: the path is emptied and a llamafile
    // server this program started is stopped).
    void update_ai_model(bool isOn, const lexmera::LibraryEntry &entry);
    // A whisper model chosen or released; a release empties the setting only
    // when it still names that file.
    void update_whisper_model(bool isOn, const lexmera::LibraryEntry &entry);
    // Negative: busy indicator; otherwise 0..100 with the fraction cut off.
    void setProgress(double value);
    void setTime(const QString &message, double seconds);
    void updateStatusMessage(const QString &message = QString());
    // Enables (true) or disables every tab but "Word" and "Keyword".
    void set_active_tabs(bool enabled);
    // For the tab at index (the current one when negative): when it is
    // "ChatAI", asks the tool for its notice and makes the tab current.
    void show_api_warning_message(int index = -1);
    // A manager window's warning: logged with "WARNING: " and shown.
    void _handle_manager_warning(const QString &message);

    // Role change from the corpus library: action and the target's and the
    // reference's local_path (empty for none).
    void update_corpus_roles(const QString &action, const QString &tarPath, const QString &refPath);
    void _apply_tar_corpus(const QString &path);
    void _apply_ref_corpus(const QString &path);
    void clear_tar_corpus();
    void clear_ref_corpus();
    // Every tool's clear_tool in tab order, then progress 0.
    void clear_all_tools();
    // Splitter sizes from the number of documents each pane lists.
    void updateCorporaViewer();
    void _offer_corpus_database_upgrade(const QString &path, const QString &role,
                                        const CorpusUpgradeInspection &inspection);
    void _start_corpus_database_upgrade(const QString &path, const QString &role,
                                        const CorpusUpgradeInspection &inspection);
    void _corpus_database_upgrade_succeeded(const lexmera::CorpusUpgradeResult &result);
    void _corpus_database_upgrade_failed(const lexmera::CorpusUpgradeResult &result);
    void _clear_corpus_upgrade_thread();
    void menu_swap_corpora();
    void clear_all_tools_and_files();

    // Loads RELATIVEPATH ("custom_settings.ini" from the per-user folder, any
    // other name from the resource tree) into Global and the tools; NOTICE
    // "previous", "restore" or "new" picks the message shown on success.
    void restoreSettings(const QString &relativePath, const QString &notice);
    void importSettings();
    // Steps after the file was chosen: load PATH, re-apply the global and
    // tool settings and set the tools up again; the confirmation or
    // "The settings file could not be loaded.".
    void importSettingsFile(const QString &path);
    void exportSettings();
    // Writes the settings to PATH; shows "The settings have been saved." or
    // the failure. True on success.
    bool exportSettingsAction(const QString &path);

    // "Exit": asks the window to close (the close event runs the exit steps).
    void close_app();
    // True when closing may go on (asks when Global.General.confirmClose).
    bool okToContinue();

signals:
    // The roles the window holds after a role change that it could not apply
    // as asked (dropped during an upgrade, declined, failed, unreadable): the
    // library sets its Tar and Ref marks back to these paths.
    void signalCorpusRolesHeld(const QString &tarPath, const QString &refPath);

public slots:
    void clear_tool();
    void saveResults();
    void saveDataTables();
    // The end of a tab's background export: the error, or the information
    // box and a warning naming the tables left out.
    void dataTablesSaved(const QString &error, const QString &warning);
    void editSelectAll();
    void editCopy();
    void helpHelp();
    void helpLicense();
    void helpVersionHistory();
    void helpViewLogs();
    void helpAbout();
    void createDialogGlobalSettings();
    void createDialogToolSettings();
    // set_list_type on the seven tabs with a list type.
    void update_tool_list_type(const QString &listType);
    void setCorpusManagerStyleSheet();
    void setValidExtensions();
    // Plot's view anew (and its clicks reconnected), Word's sort choices,
    // the Wordcloud's choices and the ChatAI tab; whatever the key.
    void applyToolSettings(const QString &key = QString());
    // The timer's start-up check: silent, only when switched on and due.
    void checkForUpdatesOnStartup();
    void helpCheckForUpdates();
    // One checker at a time: a check asked for while one runs is dropped.
    void _perform_update_check(bool silent);
    void _handle_update_available(const QJsonObject &manifest, QProgressDialog *progress,
                                  bool silent);
    void _handle_no_update(const QString &currentVersion, QProgressDialog *progress, bool silent);
    void _handle_update_error(const QString &message, QProgressDialog *progress, bool silent);

protected:
    void showEvent(QShowEvent *event) override;
    // Ctrl+1..Ctrl+0 make a tab current; Ctrl+H on KWIC toggles the file name.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // A modal box over the window (a pane's warning in the middle of a pick)
    // ends the reads of the pick kept open.
    bool event(QEvent *event) override;

private:
    void setupUi();
    // The menu bar (main_window_menus.cpp): every menu row with its shortcut
    // and handler.
    void setupMenus();
    void import_tools();
    void add_tool_to_tools(const QString &label, ToolWidget *tool);
    void applyInitialGeometry();
    // Step 10 of the post-show set-up: the previous run's settings (or the
    // global settings) on the first turn of the event loop.
    void scheduleSettingsRestore();
    // The exit steps, once per run: save or remove "custom_settings.ini",
    // stop the llamafile server.
    void runExitSteps();
    // The corpus manager's role changes go to update_corpus_roles.
    void connectCorpusRoleChanges();
    // Emits signalCorpusRolesHeld when the roles held differ from the marks
    // the library shows.
    void reportHeldRoles();
    void setCorpusManagerEnabled(bool enabled);

    QPointer<QMessageBox> m_warningBox;
    QPointer<QMessageBox> m_infoBox;
    // Whether tar_corpus_path / ref_corpus_path have been set by a role
    // change: before that every role change counts as a change of that role.
    bool m_tarRoleSet = false;
    bool m_refRoleSet = false;
    // The files of the two roles, held as such while the roles name them, so
    // that no other running program replaces them.
    CorpusUseHold m_tarRoleHold;
    CorpusUseHold m_refRoleHold;
    // The main window's reads of the corpora that a role change picks, kept
    // open while it is applied: the tabs and panes read those corpora again
    // under their locks, so that a pick meets another program's writer once
    // per corpus instead of at every read. Ended when the role change has
    // been applied, and before any modal box, so that no writer waits for
    // the user.
    std::vector<HeldCorpusRead> m_pickReads;
    // The roles the library's marks show: the last role change asked for, or
    // the held roles once signalCorpusRolesHeld has set them back.
    QString m_libraryTar;
    QString m_libraryRef;
};

} // namespace lexmera
