// FontSettings: the "Fonts" page of the Global Settings dialog: the
// interface font's family, point size and weight, bound to Global.Fonts and
// written at once, with a sample text drawn in the chosen font. A stored
// family that the system lacks stays stored and is shown as typed text.
// Interface thread only.
#pragma once

#include "prefs/framed_settings_page.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QTextEdit;

namespace lexmera {

class FontSettings : public FramedSettingsPage
{
    Q_OBJECT
public:
    explicit FontSettings(QWidget *parent = nullptr);

    // Binds and fills the controls, then takes the snapshot. A stored size
    // that the size list lacks leaves the list without a current entry.
    void setupInterface() override;
    // Selects the stored family in the family list when the system has it
    // and draws the sample in the stored font.
    void setupFontFamilyDisplay();
    void restoreBackupSettings() override;
    // After a change of family, size or weight the sample is drawn again.
    void updateInterface(QWidget *control);

    QFontComboBox *comboBoxFontType = nullptr;
    QComboBox *comboBoxFontSize = nullptr;
    QCheckBox *checkBoxFontBold = nullptr;
    QTextEdit *textEditFontExample = nullptr;

private:
    // TEXT as the sample, all of it in the stored family, size and weight.
    void drawSample(const QString &text);
};

} // namespace lexmera
