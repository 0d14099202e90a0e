// FileSettings: the "Files" page of the Global Settings dialog: full paths or
// names only in file lists, the corpus file types that file dialogs and the
// corpus builder accept, and whether undecodable text stops a read. Bound to
// Global.Files and written at once. The list of file types offers the
// built-in extensions and any other stored one, each ticked as
// Global.Files.validExtensions says, so a type switched off in one dialog
// can be switched on again in a later one. Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

class QRadioButton;

namespace lexmera {

class ListWidgetCheckable;

class FileSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit FileSettings(QWidget *parent = nullptr);

    // Unticks every type, writes the snapshot back, ticks the restored types
    // and fills the page again.
    void restoreBackupSettings() override;
    // After any change: validExtensions becomes the ticked types in list order.
    void updateInterface();

    // The extensions the list offers, in list order.
    QStringList file_types;

    QRadioButton *radioButtonFullPath = nullptr;
    QRadioButton *radioButtonNameOnly = nullptr;
    ListWidgetCheckable *listWidgetCheckable = nullptr;
    QRadioButton *radioButtonShowEncodingErrors = nullptr;
    QRadioButton *radioButtonIgnoreEncodingErrors = nullptr;
};

} // namespace lexmera
