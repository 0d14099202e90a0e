// The ChatAI page of the Tool Settings dialog.
#include "tools/chatai/ui/chatai_settings_viewer.h"

#include "tools/chatai/engine/chatai_settings.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lexmera {

// Hands SettingsPage the key "chatai" and the Preferences class of the chatai_settings module,
// then lays the page out from top to bottom: a title row with pushButtonReset, the prompt group,
// the warning group and buttonBox. The constructor only places those two buttons; it does not
// create them.
ChatAISettingsViewer::ChatAISettingsViewer(QWidget *parent)
    : SettingsPage(QStringLiteral("chatai"),
                   chatai_settings::module().find(QStringLiteral("Preferences")), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("ChatAI Settings"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    top->addWidget(title);
    top->addStretch();
    top->addWidget(pushButtonReset);
    layout->addLayout(top);

    groupBoxPrompts = new QGroupBox(QStringLiteral("Prompt Settings"));
    // SettingsIO matches a control to the field of the same name through its object name, so
    // renaming a control unbinds it from its setting.
    groupBoxPrompts->setObjectName(QStringLiteral("groupBoxPrompts"));
    auto *prompts = new QVBoxLayout(groupBoxPrompts);
    prompts->addWidget(new QLabel(QStringLiteral("System Prompt")));
    plainTextEditSystemPrompt = new QPlainTextEdit;
    plainTextEditSystemPrompt->setObjectName(QStringLiteral("plainTextEditSystemPrompt"));
    prompts->addWidget(plainTextEditSystemPrompt);
    // Stretch factor 1 gives the system-prompt group all the spare height.
    layout->addWidget(groupBoxPrompts, 1);

    groupBoxWarnings = new QGroupBox(QStringLiteral("Warning Settings"));
    groupBoxWarnings->setObjectName(QStringLiteral("groupBoxWarnings"));
    auto *warnings = new QVBoxLayout(groupBoxWarnings);
    checkBoxShowWarnings =
        new QCheckBox(QStringLiteral("Show (approximate) context length warnings"));
    checkBoxShowWarnings->setObjectName(QStringLiteral("checkBoxShowWarnings"));
    warnings->addWidget(checkBoxShowWarnings);
    layout->addWidget(groupBoxWarnings);

    layout->addStretch();
    layout->addWidget(buttonBox);
}

void ChatAISettingsViewer::setupInterface()
{
    // A QPointer becomes null once its SettingsIO is destroyed, so this delete never reaches a
    // freed object. The old binding goes before the controls are bound again.
    delete m_settingsIO;
    m_settingsIO = new SettingsIO(this, settingsGroup());
    // A failed fill is shown to the user, but it does not stop the setup: the base setup still
    // runs after it.
    const Status filled = m_settingsIO->setValues();
    if (!filled)
        showWarning(filled.error().text());
    // Runs last, so it follows the fill of the controls.
    SettingsPage::setupInterface();
}

void ChatAISettingsViewer::showWarning(const QString &message)
{
    // A modal box; exec returns only when the user closes it.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), message, QMessageBox::Ok,
                    this);
    box.exec();
}

} // namespace lexmera
