// WordcloudSettingsViewer: the Wordcloud page of the Tool Settings dialog. It
// edits the Wordcloud Preferences (layout, margin, canvas growth, the colour
// families and mask categories the tab offers, the AI system prompt of the
// scratch pad); every change is written at once, Apply sends "wordcloud" and
// closes the dialog, Reset goes back to the values shown when the page was
// last filled. Interface thread only.
#pragma once

#include "widgets/settings_page.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPlainTextEdit;
class QSpinBox;

namespace lexmera {

class SettingsIO;

class WordcloudSettingsViewer : public SettingsPage
{
    Q_OBJECT
public:
    // PARENT: the hosting dialog, or none. Binds and fills the page.
    explicit WordcloudSettingsViewer(QWidget *parent = nullptr);

    // Fills the controls from Preferences and takes the snapshot for Reset.
    void setupInterface() override;

    QComboBox *comboBoxLayout;
    QSpinBox *spinBoxMargin;
    QDoubleSpinBox *doubleSpinBoxCanvasScaler;
    QCheckBox *checkBoxShowColorPerceptionallySequential;
    QCheckBox *checkBoxShowColorSequential;
    QCheckBox *checkBoxShowColorQualitative;
    QCheckBox *checkBoxShowMasksDefault;
    QCheckBox *checkBoxShowMasksRegular;
    QCheckBox *checkBoxShowMasksBrands;
    QCheckBox *checkBoxShowMasksSolid;
    QPlainTextEdit *plainTextEditSystemPrompt;
    SettingsIO *settingsIO;
};

} // namespace lexmera
