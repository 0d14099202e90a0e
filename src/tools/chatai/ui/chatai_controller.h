// The ChatAI prompt bar (Controller) and its prompt editor (TextEditKeyPress):
// max tokens, temperature, streaming, the source of attached data, the
// prompt history, the context policy, the editor, and Clear, Start and Stop.
// Every control that edits a setting bears its name and is bound to
// chatai_settings Controllers by SettingsIO. Shift+Enter in the editor
// submits; Ctrl+Shift+V (Meta+Shift+V) and the context menu's "Paste as
// Plain Text" paste the clipboard's text without formatting.
// Interface thread only.
#pragma once

#include "widgets/tool_widget.h"

#include <QTextEdit>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QKeyEvent;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lexmera {
namespace chatai {

class TextEditKeyPress : public QTextEdit
{
    Q_OBJECT
public:
    explicit TextEditKeyPress(QWidget *parent = nullptr);

    // V with exactly Ctrl and Shift, or exactly Meta and Shift.
    static bool is_plain_text_paste_shortcut(const QKeyEvent *event);
    // Inserts the clipboard's text at the cursor as plain text; nothing for
    // an empty clipboard text.
    void paste_as_plain_text();
    bool can_paste_plain_text() const;
    // The standard menu, a separator and "Paste as Plain Text" (enabled
    // while the clipboard holds text). The caller owns the menu.
    QMenu *createPromptContextMenu();

signals:
    void signalSubmit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

class Controller : public SearchBar
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QCheckBox *checkBoxMaxTokens = nullptr;
    QSpinBox *spinBoxMaxTokens = nullptr;
    QCheckBox *checkBoxTempOn = nullptr;
    QDoubleSpinBox *spinBoxTemp = nullptr;
    QCheckBox *checkBoxStreamResponse = nullptr;
    QCheckBox *checkBoxUseSource = nullptr;
    QComboBox *comboBoxSource = nullptr;
    QComboBox *comboBoxCustomPrompt = nullptr;
    QPushButton *pushButtonSavePrompt = nullptr;
    QRadioButton *radioButtonContextRemove = nullptr;
    QRadioButton *radioButtonContextRolling = nullptr;
    TextEditKeyPress *textEdit = nullptr;
    QPushButton *pushButtonClear = nullptr;
    QPushButton *pushButtonStart = nullptr;
    QPushButton *pushButtonStop = nullptr;

    // The source list from comboBoxSources with "KWIC" wanted, every bound
    // control from the settings (signals blocked), then updateInterface.
    void setupInterface();
    // Enables the source list, the max-token box and the temperature box
    // exactly while their check boxes are on.
    void updateInterface(QWidget *changed = nullptr);
    // Stores NAMES in comboBoxSources and refills the source list with them
    // (signals blocked, so comboBoxSource is untouched); WANTED becomes
    // current when offered, else no entry is current.
    void set_sources(const QStringList &names, const QString &wanted);
    // The names the source list offers now.
    QStringList sources() const;
    void clear_search();
    void updateSizing() override {}

    // Save Prompt: a non-blank editor text becomes a new last history entry
    // ("{n}: " and its first six characters), kept in comboBoxCustomPrompts
    // under those six characters, and current.
    void save_prompt();
    // The history entry at INDEX replaces the editor's text.
    void add_custom_prompt(int index);

signals:
    void signalStart();
    void signalStop();
    void signalClear();
};

} // namespace chatai
} // namespace lexmera
