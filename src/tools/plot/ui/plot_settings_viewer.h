// The "Plot" page of the tool settings dialog: view style, display options,
// the dispersion measure and its bins, plot sizes and the "AI Search" system
// prompt, bound to the Plot Preferences. Apply sends the key "plot"; the main
// window then gives the Plot tab a new, empty view. Interface thread only.
#pragma once

#include "widgets/settings_page.h"

#include <QPointer>

namespace lexmera {

class SettingsIO;

class PlotSettingsViewer : public SettingsPage
{
    Q_OBJECT
public:
    explicit PlotSettingsViewer(QWidget *parent = nullptr);

    // Binds and fills the controls, then takes the snapshot for "Reset".
    void setupInterface() override;
    void updateInterface() {}

    QPointer<SettingsIO> settingsIO;
};

} // namespace lexmera
