// StatSettings: the "Statistics" page of the Global Settings dialog: the
// multiplier of normalised frequencies and the decimals of computed values,
// bound to Global.Statistics and written at once. The table tools read both
// when a search starts or its result is shown. Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

class QSpinBox;

namespace lexmera {

class StatSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit StatSettings(QWidget *parent = nullptr);

    QSpinBox *spinBoxNormFreq = nullptr;       // 100 to 10,000,000, step 100
    QSpinBox *spinBoxFloatPrecision = nullptr; // 0 to 7
};

} // namespace lexmera
