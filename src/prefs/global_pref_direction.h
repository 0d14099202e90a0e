// DirectionSettings: the "Language Direction" page of the Global Settings
// dialog: left-to-right or right-to-left (one exclusive pair) and the
// independent "Arabic" switch, bound to Global.Direction and written at once.
// Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

class QCheckBox;
class QRadioButton;

namespace lexmera {

class DirectionSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit DirectionSettings(QWidget *parent = nullptr);

    QRadioButton *radioButtonLTR = nullptr;
    QRadioButton *radioButtonRTL = nullptr;
    QCheckBox *checkBoxArabic = nullptr;
};

} // namespace lexmera
