// The main window's menu bar: File, Edit, Settings and Help with their actions
// and shortcuts, in menu order. Each row is made, given its shortcut and
// connected to its handler in one place; a row whose handler lives in another
// module is added here by that module, at the place marked for it.
#include "app/ui/main_window.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace lexmera {

namespace {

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

void MainWindow::setupMenus()
{
    // ---- File ----------------------------------------------------------
    menuFile = menuBar()->addMenu(QStringLiteral("File"));
    menuFile->setObjectName(QStringLiteral("menuFile"));

    actionCreate_Quick_Corpus = addMenuAction(
        menuFile, QStringLiteral("actionCreate_Quick_Corpus"),
        QStringLiteral("Open File(s) as 'Quick Corpus'..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(actionCreate_Quick_Corpus, &QAction::triggered, this,
            &MainWindow::create_quick_corpus);
    actionOpen_CorpusManager =
        addMenuAction(menuFile, QStringLiteral("actionOpen_CorpusManager"),
                      QStringLiteral("Open Corpus Manager..."), QKeySequence::Open);
    connect(actionOpen_CorpusManager, &QAction::triggered, this,
            &MainWindow::showDialogCorpusManager);
    // [row] "Open AI Model Manager..." (actionOpen_AIModelManager)
    menuFile->addSeparator();
    // [row] "Swap Target/Reference Corpora" (actionSwap)
    menuFile->addSeparator();
    // [row] "Clear Tool" (actionClear_Tool)
    // [row] "Clear All Tools" (actionClear_All_Tools)
    // [row] "Clear All Tools and Files" (actionClear_All_Tools_and_Files)
    menuFile->addSeparator();
    // [row] "Save Current Tab Results..." (actionSave_Results)
    // [row] "Save Current Tab Database Tables..." (actionSave_DataTables)
    menuFile->addSeparator();
    // [row] "Import Settings From File..." (actionImport_Settings_from_File)
    // [row] "Export Settings To File..." (actionExport_Settings_to_File)
    menuFile->addSeparator();
    // [row] "Restore Default Settings" (actionRestore_Default_Settings)
    menuFile->addSeparator();
    // [row] "Exit" (actionExit)
    actionExit = addMenuAction(menuFile, QStringLiteral("actionExit"), QStringLiteral("Exit"),
                               QKeySequence::Quit);
    connect(actionExit, &QAction::triggered, this, &QWidget::close);

    // ---- Edit ----------------------------------------------------------
    menuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    menuEdit->setObjectName(QStringLiteral("menuEdit"));
    // [row] "Select All" (actionSelectAll)
    // [row] "Copy" (actionCopy)

    // ---- Settings ------------------------------------------------------
    menuDd = menuBar()->addMenu(QStringLiteral("Settings"));
    menuDd->setObjectName(QStringLiteral("menuDd"));
    // [row] "Global Settings" (actionSettings_Global)
    // [row] "Tool Settings" (actionSettings_Tools)

    // ---- Help ----------------------------------------------------------
    menuAbout = menuBar()->addMenu(QStringLiteral("Help"));
    menuAbout->setObjectName(QStringLiteral("menuAbout"));
    // [row] "Show Help Page" (actionHelp_ViewHelp)
    // [row] "Show License" (actionHelp_ViewLicense)
    // [row] "Show Version History" (actionHelp_ViewVersionHistory)
    menuAbout->addSeparator();
    // [row] "Show logs" (actionHelp_ViewLogs)
    menuAbout->addSeparator();
    // [row] "Check for updates" (actionHelp_CheckForUpdates)
    menuAbout->addSeparator();
    // [row] "About Lexmera" (actionHelp_About)
}

} // namespace lexmera
