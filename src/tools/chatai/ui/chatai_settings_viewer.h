// ChatAISettingsViewer: the ChatAI page of the Tool Settings dialog: the
// system prompt of every request and the switch for the (approximate)
// context-length warnings, bound to chatai_settings Preferences. Edits are
// written at once; Apply reports "chatai" and closes the dialog; Reset brings
// back the values of the moment the page was last shown.
// Interface thread only.
#pragma once

#include "widgets/settings_page.h"

#include <QPointer>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;

namespace lexmera {

class SettingsIO;

class ChatAISettingsViewer : public SettingsPage
{
    Q_OBJECT
public:
    // PARENT: the Tool Settings dialog, or none.
    explicit ChatAISettingsViewer(QWidget *parent = nullptr);

    // Binds the controls anew, fills them (signals blocked) and takes the
    // snapshot of Preferences.
    void setupInterface() override;
    void showWarning(const QString &message);

    QGroupBox *groupBoxPrompts = nullptr;
    QPlainTextEdit *plainTextEditSystemPrompt = nullptr;
    QGroupBox *groupBoxWarnings = nullptr;
    QCheckBox *checkBoxShowWarnings = nullptr;

private:
    QPointer<SettingsIO> m_settingsIO;
};

} // namespace lexmera
