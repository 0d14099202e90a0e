// The AI model manager window.
#include "manager/ui/widget_ai_model_manager.h"

#include "manager/ui/tree_widget_library.h"
#include "manager/ui/widget_download.h"
#include "manager/ui/widget_library_manager.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {

// Configures the library page before initUI: the per-user root (the same one inbuilt_settings is
// built from), button and checkbox labels, updater manifest, role, file types and dialog
// extensions. The expand setting is applied afterwards, on the page's tree widget.
WidgetAIModelManager::WidgetAIModelManager(QWidget *parent, GetBaseNames baseNames)
    : QDialog(parent), inbuilt_settings(perUserLibraryRoot(baseNames))
{
    setWindowTitle(QStringLiteral("AI Model Manager"));
    manager = new WidgetLibraryManager(this);
    manager->set_per_user_root(perUserLibraryRoot(baseNames));
    manager->set_widget_names(
        {{QStringLiteral("btn_add_db"), QStringLiteral("Import AI Model(s) (.gguf/.bin)")},
         {QStringLiteral("btn_add_db_dir"), QStringLiteral("Import AI Model Dir (.gguf/.bin)")},
         {QStringLiteral("btn_import_library"), QStringLiteral("Import Library")},
         {QStringLiteral("btn_export_library"), QStringLiteral("Export Library")}},
        {{QStringLiteral("checkbox_show_online"), QStringLiteral("Show online AI models")}});
    manager->set_updater_params(inbuilt_settings.manifest_url(), inbuilt_settings.manifestPath());
    manager->set_role(QStringLiteral("ai_model"));
    manager->set_valid_types({QStringLiteral("*.gguf"), QStringLiteral("*.bin")});
    manager->set_import_file_dialog({QStringLiteral(".gguf"), QStringLiteral(".bin")});
    manager->set_export_file_dialog({QStringLiteral(".gguf"), QStringLiteral(".bin")});
    manager->set_import_library_dialog({QStringLiteral(".zip")});
    manager->set_export_library_dialog({QStringLiteral(".zip")});
    manager->initUI();
    // Overrides the tree's default of expanding only the first level, so every folder of the model
    // library opens.
    manager->tree_widget->set_expand_setting(QStringLiteral("Expand all levels"));

    button_box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(button_box, &QDialogButtonBox::accepted, this, &WidgetAIModelManager::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(manager);
    layout->addWidget(button_box);

    // Only status texts, warnings and whisper choices are re-emitted by the dialog; the page's
    // other signals must be connected on manager directly.
    connect(manager, &WidgetLibraryManager::signalStatus, this,
            &WidgetAIModelManager::signalStatus);
    connect(manager, &WidgetLibraryManager::signalWarning, this,
            &WidgetAIModelManager::signalWarning);
    connect(manager, &WidgetLibraryManager::signalWhisperChanged, this,
            &WidgetAIModelManager::signalWhisperChanged);
}

void WidgetAIModelManager::stopDownloads()
{
    // findChildren searches recursively, so this reaches download controls nested anywhere under
    // the dialog, including those inside tree rows; idle ones are skipped.
    for (WidgetDownload *download : findChildren<WidgetDownload *>()) {
        if (download->isRunning())
            download->stop_download(true);
    }
}

void WidgetAIModelManager::accept()
{
    stopDownloads();
    QDialog::accept();
}

// Closing from the window frame does not go through accept, so downloads are stopped here as well
// before the default close handling.
void WidgetAIModelManager::closeEvent(QCloseEvent *event)
{
    stopDownloads();
    QDialog::closeEvent(event);
}

} // namespace lexmera
