// The AI model manager window (`WidgetAIModelManager`, "AI Model Manager"):
// the library page of the local language models (".gguf") and whisper models
// (".bin") with an OK button. It passes the page's status texts, warnings and
// whisper choices on (the language model choice leaves through
// manager->signalSelectChanged) and stops every running download of the
// window when it is accepted or closed. Made once by the main window's
// post-show set-up. Interface thread only.
#pragma once

#include "base/get_base_names.h"
#include "manager/library_entry.h"
#include "manager/library_preferences.h"

#include <QDialog>

class QDialogButtonBox;

namespace lexmera {

class WidgetLibraryManager;

class WidgetAIModelManager : public QDialog
{
    Q_OBJECT
public:
    explicit WidgetAIModelManager(QWidget *parent = nullptr,
                                  GetBaseNames baseNames = GetBaseNames());

    PreBuiltAIModelPreferences inbuilt_settings;
    WidgetLibraryManager *manager;
    QDialogButtonBox *button_box;

public slots:
    void accept() override;

signals:
    void signalStatus(const QString &text);
    void signalWarning(const QString &text);
    void signalWhisperChanged(bool isOn, const LibraryEntry &entry);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Every running download control of the window: stopped, waiting up to
    // 3000 ms for each thread, in the order they are found.
    void stopDownloads();
};

} // namespace lexmera
