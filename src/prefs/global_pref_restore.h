// RestoreSettings: the "Restore Settings" page of the Global Settings dialog:
// whether the settings of this session are saved at close for the next
// start ("Yes") or not ("No"), bound to Global.Restore and written at once.
// The shell reads the choice only when the program closes.
// Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

class QRadioButton;

namespace lexmera {

class RestoreSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit RestoreSettings(QWidget *parent = nullptr);

    QRadioButton *radioButtonRestoreYes = nullptr;
    QRadioButton *radioButtonRestoreNo = nullptr;
};

} // namespace lexmera
