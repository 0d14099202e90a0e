// The token definition dialog (`TokenSettings`): edits the live `Tokens`
// settings class through its bound controls, rebuilds the token pattern on
// every edit, restores the values it had when the dialog was made ("Reset")
// and tries the current definition on sample text ("Test") with the
// indexers' own ICU engine and text filters. Made once by the builder's
// basic-options page. Interface thread only.
#pragma once

#include "base/settings_class.h"
#include "ui_widget_gen_pref_tokens.h"

#include <QDialog>

namespace lexmera {

class SettingsIO;

class TokenSettings : public QDialog
{
    Q_OBJECT
public:
    // OWNER is the page that shows the dialog; the dialog is a window of its
    // own, titled "Token Definition Settings".
    explicit TokenSettings(QWidget *owner = nullptr);

    Ui_TokenSettingsForm ui;
    SettingsSnapshot settings_backup;

    // Fills the controls from `Tokens`, takes a fresh snapshot and shows the
    // page of the chosen definition type.
    void setupInterface();
    // Page, enabled editors and "Number Replacement" for the current choice.
    void toggleDefinitionType();
    // Stores the pattern made from the current choices in tokenDefinition.
    void updateValues();
    // Lists the tokens of the sample text with their counts, or warns.
    void testTokenDefinition();
    QString convertToTokenDefinition() const;
    // "Reset": the snapshot back into `Tokens`, then setupInterface.
    void restoreBackupSettings();
    // A modal box titled "Warning".
    void showWarning(const QString &message);

signals:
    void valueChanged(QWidget *control);
    void updateSettings(const QString &name);

private:
    SettingsIO *m_settingsIO = nullptr;
};

} // namespace lexmera
