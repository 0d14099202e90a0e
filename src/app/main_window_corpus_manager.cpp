// The main window's side of the corpus manager: making it once, showing it,
// and the quick corpus command.
#include "app/main_window.h"

#include "base/global.h"
#include "manager/ui/token_settings.h"
#include "manager/ui/widget_corpus_manager.h"
#include "manager/ui/widget_raw_files_corpus_builder.h"
#include "manager/ui/widget_raw_options.h"
#include "widgets/dialog_geometry.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>

namespace lexmera {

void MainWindow::setupCorpusManager()
{
    if (corpusManager)
        return;
    corpusManager = new WidgetCorpusManager(this, getBaseNames);
    connect(corpusManager, &WidgetCorpusManager::signalStatus, this,
            [this](const QString &text) { updateStatusMessage(text); });
    connect(corpusManager, &WidgetCorpusManager::signalWarning, this,
            &MainWindow::_handle_manager_warning);
}

void MainWindow::showDialogCorpusManager()
{
    if (!corpusManager)
        return;
    corpusManager->_ensure_library_tree_loaded();
    // The file types as they stand now: the manager was made before the
    // previous run's settings were restored, and an import or a restore of
    // settings may have changed them since.
    setValidExtensions();
    showManagerWindow(corpusManager);
    corpusManager->widgetRawFilesCorpusBuilder->widgetRawOptions->basicOptions->tokenSettings
        ->setStyleSheet(build_font_stylesheet());
}

void MainWindow::create_quick_corpus()
{
    if (!corpusManager || !loadFileIOGUI)
        return;
    const QStringList textExtensions =
        Global::Files().toStringList(QStringLiteral("validExtensions"));
    loadFileIOGUI->setValidExtensions(textExtensions);
    QStringList files =
        loadFileIOGUI->openFiles(this, QStringLiteral("Choose files to add to your corpus"));
    // Only files of the text-bearing types, whatever the dialog let through.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const QString &file) {
                                   const QString suffix = QFileInfo(file).suffix().toLower();
                                   return !textExtensions.contains(QLatin1Char('.') + suffix,
                                                                   Qt::CaseInsensitive);
                               }),
                files.end());
    if (files.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Warning"),
                             QStringLiteral("No file have been chosen"));
        return;
    }
    WidgetRawFilesCorpusBuilder *builder = corpusManager->widgetRawFilesCorpusBuilder;
    const Result<QString> folder =
        getBaseNames.get_application_support_path(QStringLiteral("corpora/user"));
    const QString name =
        WidgetRawFilesCorpusBuilder::get_next_quick_corpus_name(folder ? *folder : QString());
    setProgress(0);
    connect(builder, &WidgetRawFilesCorpusBuilder::quickCorpusProg, this, &MainWindow::setProgress,
            Qt::UniqueConnection);
    // The creator's reports (ending with 100) move the bar from here on, so
    // one build is one bar that only goes forward.
    builder->create_quick_corpus(files, name);
}

} // namespace lexmera
