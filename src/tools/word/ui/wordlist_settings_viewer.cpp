// The Word tab's settings page.
#include "tools/word/ui/wordlist_settings_viewer.h"

#include "tools/word/engine/wordlist_settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lexmera {

WordlistSettingsViewer::WordlistSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("Word List Settings"), QStringLiteral("word"),
                         &wordlist_settings::Preferences(), parent)
{
    auto *display = new QGroupBox(QStringLiteral("Display Options"));
    auto *displayLayout = new QVBoxLayout(display);
    checkBoxShowRawValues = new QCheckBox(QStringLiteral("Show raw values"));
    checkBoxShowRawValues->setObjectName(QStringLiteral("checkBoxShowRawValues"));
    checkBoxShowNormValues = new QCheckBox(QStringLiteral("Show normalized values"));
    checkBoxShowNormValues->setObjectName(QStringLiteral("checkBoxShowNormValues"));
    displayLayout->addWidget(checkBoxShowRawValues);
    displayLayout->addWidget(checkBoxShowNormValues);
    scrollLayout()->addWidget(display);

    auto *ai = new QGroupBox(QStringLiteral("AI Settings"));
    auto *aiLayout = new QVBoxLayout(ai);
    aiLayout->addWidget(new QLabel(QStringLiteral("AI System Prompt")));
    plainTextEditSystemPrompt = new QPlainTextEdit;
    plainTextEditSystemPrompt->setObjectName(QStringLiteral("plainTextEditSystemPrompt"));
    aiLayout->addWidget(plainTextEditSystemPrompt);
    scrollLayout()->addWidget(ai);
    scrollLayout()->addStretch();
}

} // namespace lexmera
