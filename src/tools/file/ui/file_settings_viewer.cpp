// The File View page of the Tool Settings dialog.
#include "tools/file/ui/file_settings_viewer.h"

#include "tools/file/engine/file_settings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lexmera {

// The AI group is added with stretch 1, so the prompt editor takes the page's spare height.
FileSettingsViewer::FileSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("File View Settings"), QStringLiteral("file"),
                         file_settings::module().find(QStringLiteral("Preferences")), parent)
{
    auto *ai = new QGroupBox(QStringLiteral("AI Settings"));
    auto *column = new QVBoxLayout(ai);
    column->addWidget(new QLabel(QStringLiteral("AI System Prompt")));
    plainTextEditSystemPrompt = new QPlainTextEdit;
    plainTextEditSystemPrompt->setObjectName(QStringLiteral("plainTextEditSystemPrompt"));
    column->addWidget(plainTextEditSystemPrompt);
    scrollLayout()->addWidget(ai, 1);
}

void FileSettingsViewer::setupInterface()
{
    SearchSettingsPage::setupInterface();
    // Blocks the list's signals while the stored entry is selected, so the selection is not taken
    // as an edit and written back over the stored text.
    const QSignalBlocker blocker(comboBoxListType);
    // MatchFixedString compares without case; when no entry matches, findText gives -1 and the
    // base set-up's choice stays.
    const int shown = comboBoxListType->findText(
        settingsGroup()->toString(QStringLiteral("comboBoxListType")), Qt::MatchFixedString);
    if (shown >= 0)
        comboBoxListType->setCurrentIndex(shown);
}

} // namespace lexmera
