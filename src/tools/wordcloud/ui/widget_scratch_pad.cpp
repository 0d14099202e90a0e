// The scratch pad page: "AI Prompt", the prompt line and the text area.
#include "tools/wordcloud/ui/widget_scratch_pad.h"

#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "widgets/settings_io.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lexmera {

// Builds the page, binds its three controls to the Controllers and restores their values. toggled
// is connected only after the restore, so the explicit toggleAIPrompt call makes the prompt line's
// state match the restored tick.
WidgetScratchPad::WidgetScratchPad(QWidget *parent) : QWidget(parent)
{
    checkBoxAISearch = new QCheckBox(QStringLiteral("AI Prompt"));
    checkBoxAISearch->setObjectName(QStringLiteral("checkBoxAISearch"));
    lineEditAIPrompt = new QLineEdit;
    lineEditAIPrompt->setObjectName(QStringLiteral("lineEditAIPrompt"));
    lineEditAIPrompt->setPlaceholderText(
        QStringLiteral("Enter a prompt for AI generation of scratchpad content..."));
    // Plain text only: a pasted or generated text is never read as markup.
    textEditScratchPad = new QPlainTextEdit;
    textEditScratchPad->setObjectName(QStringLiteral("textEditScratchPad"));

    auto *layout = new QVBoxLayout(this);
    // No margins, so the page lines up with the tool box's other pages.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(checkBoxAISearch);
    top->addWidget(lineEditAIPrompt, 1);
    layout->addLayout(top);
    layout->addWidget(textEditScratchPad, 1);

    settingsIO =
        new SettingsIO(this, wordcloud_settings::module().find(QStringLiteral("Controllers")));
    settingsIO->setValues();
    toggleAIPrompt();
    connect(checkBoxAISearch, &QCheckBox::toggled, this, &WidgetScratchPad::toggleAIPrompt);
    // A disabled prompt line takes no input, so signalStartAI can only fire while "AI Prompt" is
    // ticked.
    connect(lineEditAIPrompt, &QLineEdit::returnPressed, this, &WidgetScratchPad::signalStartAI);
}

void WidgetScratchPad::toggleAIPrompt()
{
    lineEditAIPrompt->setEnabled(checkBoxAISearch->isChecked());
}

} // namespace lexmera
