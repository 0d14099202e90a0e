// The Word tab's settings page.
#include "tools/word/ui/wordlist_settings_viewer.h"

#include "tools/word/engine/wordlist_settings.h"

namespace lexmera {

// Binds the page to the Word Preferences under the key "word". The display group fills both
// checkbox pointers through their addresses, and the prompt group returns its editor.
WordlistSettingsViewer::WordlistSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("Word List Settings"), QStringLiteral("word"),
                         &wordlist_settings::Preferences(), parent)
{
    addDisplayValuesGroup(&checkBoxShowRawValues, &checkBoxShowNormValues);
    plainTextEditSystemPrompt = addSystemPromptGroup();
}

} // namespace lexmera
