// ColorSettings: the "Colors" page of the Global Settings dialog. It shows
// the search hit colour (changed with "Edit" through the colour dialog) and
// the corpus and AI model managers' action widget colour (shown only) as
// swatches, and writes a chosen colour into Global.Colors at once, in
// lower-case hexadecimal. Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

class QLabel;
class QPushButton;

namespace lexmera {

class ColorSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit ColorSettings(QWidget *parent = nullptr);

    void setupInterface() override;
    // Paints both swatches from Global.Colors.
    void setColorLabels();
    // "Edit": the colour dialog on the swatch's colour; OK writes the chosen
    // colour, Cancel keeps the current one (written back in lower case).
    void chooseColorLabel();

    QLabel *labelMainColor = nullptr;
    QLabel *labelActionWidgetColor = nullptr;
    QPushButton *pushButtonMainColor = nullptr;
};

} // namespace lexmera
