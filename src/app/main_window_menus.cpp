// The main window's menu bar: File, Edit, Settings and Help with their actions
// and shortcuts, in menu order. Each row is made, given its shortcut and
// connected to its handler in one place; a row whose handler lives in another
// module is added here by that module, at the place marked for it.
#include "app/main_window.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace lexmera {

namespace {

// The menu makes the action and keeps it. An empty shortcut, the default, leaves the action
// without one. The action is returned so the caller can keep and connect it.
QAction *addMenuAction(QMenu *menu, const QString &objectName, const QString &text,
                       const QKeySequence &shortcut = QKeySequence())
{
    QAction *action = menu->addAction(text);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

} // namespace

// Each call adds four more menus to the bar, so it is meant to run once per window.
void MainWindow::setupMenus()
{
    // ---- File ----------------------------------------------------------
    menuFile = menuBar()->addMenu(QStringLiteral("File"));
    menuFile->setObjectName(QStringLiteral("menuFile"));

    // Ctrl+N.
    actionCreate_Quick_Corpus = addMenuAction(menuFile, QStringLiteral("actionCreate_Quick_Corpus"),
                                              QStringLiteral("Open File(s) as 'Quick Corpus'..."),
                                              QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actionCreate_Quick_Corpus, &QAction::triggered, this, &MainWindow::create_quick_corpus);
    // QKeySequence::Open is the platform's standard open key.
    actionOpen_CorpusManager =
        addMenuAction(menuFile, QStringLiteral("actionOpen_CorpusManager"),
                      QStringLiteral("Open Corpus Manager..."), QKeySequence::Open);
    connect(actionOpen_CorpusManager, &QAction::triggered, this,
            &MainWindow::showDialogCorpusManager);
    // No shortcut.
    actionOpen_AIModelManager = addMenuAction(menuFile, QStringLiteral("actionOpen_AIModelManager"),
                                              QStringLiteral("Open AI Model Manager..."));
    connect(actionOpen_AIModelManager, &QAction::triggered, this,
            &MainWindow::showDialogAIModelManager);
    menuFile->addSeparator();
    // Ctrl+Shift+T differs from the Tool Settings key (Ctrl+T) only by Shift.
    actionSwap = addMenuAction(menuFile, QStringLiteral("actionSwap"),
                               QStringLiteral("Swap Target/Reference Corpora"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    connect(actionSwap, &QAction::triggered, this, &MainWindow::menu_swap_corpora);
    menuFile->addSeparator();
    actionClear_Tool =
        addMenuAction(menuFile, QStringLiteral("actionClear_Tool"), QStringLiteral("Clear Tool"));
    connect(actionClear_Tool, &QAction::triggered, this, &MainWindow::clear_tool);
    actionClear_All_Tools = addMenuAction(menuFile, QStringLiteral("actionClear_All_Tools"),
                                          QStringLiteral("Clear All Tools"));
    connect(actionClear_All_Tools, &QAction::triggered, this, &MainWindow::clear_all_tools);
    actionClear_All_Tools_and_Files =
        addMenuAction(menuFile, QStringLiteral("actionClear_All_Tools_and_Files"),
                      QStringLiteral("Clear All Tools and Files"));
    connect(actionClear_All_Tools_and_Files, &QAction::triggered, this,
            &MainWindow::clear_all_tools_and_files);
    menuFile->addSeparator();
    // Ctrl+S.
    actionSave_Results = addMenuAction(menuFile, QStringLiteral("actionSave_Results"),
                                       QStringLiteral("Save Current Tab Results..."),
                                       QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(actionSave_Results, &QAction::triggered, this, &MainWindow::saveResults);
    actionSave_DataTables = addMenuAction(menuFile, QStringLiteral("actionSave_DataTables"),
                                          QStringLiteral("Save Current Tab Database Tables..."));
    connect(actionSave_DataTables, &QAction::triggered, this, &MainWindow::saveDataTables);
    menuFile->addSeparator();
    actionImport_Settings_from_File =
        addMenuAction(menuFile, QStringLiteral("actionImport_Settings_from_File"),
                      QStringLiteral("Import Settings From File..."));
    connect(actionImport_Settings_from_File, &QAction::triggered, this,
            &MainWindow::importSettings);
    actionExport_Settings_to_File =
        addMenuAction(menuFile, QStringLiteral("actionExport_Settings_to_File"),
                      QStringLiteral("Export Settings To File..."));
    connect(actionExport_Settings_to_File, &QAction::triggered, this, &MainWindow::exportSettings);
    menuFile->addSeparator();
    actionRestore_Default_Settings =
        addMenuAction(menuFile, QStringLiteral("actionRestore_Default_Settings"),
                      QStringLiteral("Restore Default Settings"));
    // A lambda because restoreSettings needs the defaults file and the "restore" mode, which
    // triggered does not give.
    connect(actionRestore_Default_Settings, &QAction::triggered, this, [this] {
        restoreSettings(QStringLiteral("default_settings.ini"), QStringLiteral("restore"));
    });
    menuFile->addSeparator();
    // QKeySequence::Quit can be empty on a platform with no standard quit key; addMenuAction then
    // sets no shortcut.
    actionExit = addMenuAction(menuFile, QStringLiteral("actionExit"), QStringLiteral("Exit"),
                               QKeySequence::Quit);
    // Exit calls close(), so it passes through closeEvent like the window's close button: refused
    // during a corpus upgrade, and confirmed when asked.
    connect(actionExit, &QAction::triggered, this, &MainWindow::close_app);

    // ---- Edit ----------------------------------------------------------
    menuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    // Select All and Copy use the platform's standard keys and act on the current tab.
    actionSelectAll = addMenuAction(menuEdit, QStringLiteral("actionSelectAll"),
                                    QStringLiteral("Select All"), QKeySequence::SelectAll);
    connect(actionSelectAll, &QAction::triggered, this, &MainWindow::editSelectAll);
    actionCopy = addMenuAction(menuEdit, QStringLiteral("actionCopy"), QStringLiteral("Copy"),
                               QKeySequence::Copy);
    connect(actionCopy, &QAction::triggered, this, &MainWindow::editCopy);

    // ---- Settings ------------------------------------------------------
    menuDd = menuBar()->addMenu(QStringLiteral("Settings"));
    // The Settings menu's object name is menuDd.
    menuDd->setObjectName(QStringLiteral("menuDd"));
    // Ctrl+G.
    actionSettings_Global =
        addMenuAction(menuDd, QStringLiteral("actionSettings_Global"),
                      QStringLiteral("Global Settings"), QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(actionSettings_Global, &QAction::triggered, this,
            &MainWindow::createDialogGlobalSettings);
    // Ctrl+T.
    actionSettings_Tools =
        addMenuAction(menuDd, QStringLiteral("actionSettings_Tools"),
                      QStringLiteral("Tool Settings"), QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(actionSettings_Tools, &QAction::triggered, this, &MainWindow::createDialogToolSettings);

    // ---- Help ----------------------------------------------------------
    menuAbout = menuBar()->addMenu(QStringLiteral("Help"));
    // The Help menu's object name is menuAbout.
    menuAbout->setObjectName(QStringLiteral("menuAbout"));
    actionHelp_ViewHelp = addMenuAction(menuAbout, QStringLiteral("actionHelp_ViewHelp"),
                                        QStringLiteral("Show Help Page"));
    connect(actionHelp_ViewHelp, &QAction::triggered, this, &MainWindow::helpHelp);
    actionHelp_ViewLicense = addMenuAction(menuAbout, QStringLiteral("actionHelp_ViewLicense"),
                                           QStringLiteral("Show License"));
    connect(actionHelp_ViewLicense, &QAction::triggered, this, &MainWindow::helpLicense);
    actionHelp_ViewVersionHistory =
        addMenuAction(menuAbout, QStringLiteral("actionHelp_ViewVersionHistory"),
                      QStringLiteral("Show Version History"));
    connect(actionHelp_ViewVersionHistory, &QAction::triggered, this,
            &MainWindow::helpVersionHistory);
    menuAbout->addSeparator();
    actionHelp_ViewLogs = addMenuAction(menuAbout, QStringLiteral("actionHelp_ViewLogs"),
                                        QStringLiteral("Show logs"));
    connect(actionHelp_ViewLogs, &QAction::triggered, this, &MainWindow::helpViewLogs);
    menuAbout->addSeparator();
    actionHelp_CheckForUpdates =
        addMenuAction(menuAbout, QStringLiteral("actionHelp_CheckForUpdates"),
                      QStringLiteral("Check for updates"));
    connect(actionHelp_CheckForUpdates, &QAction::triggered, this,
            &MainWindow::helpCheckForUpdates);
    menuAbout->addSeparator();
    // QKeySequence::HelpContents, the platform's standard help key, opens About rather than the
    // help page.
    actionHelp_About = addMenuAction(menuAbout, QStringLiteral("actionHelp_About"),
                                     QStringLiteral("About Lexmera"), QKeySequence::HelpContents);
    connect(actionHelp_About, &QAction::triggered, this, &MainWindow::helpAbout);
}

} // namespace lexmera
