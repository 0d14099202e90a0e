// The "Word" tab widget.
#include "tools/word/ui/wordlist.h"

#include "tools/word/engine/wordlist_settings.h"

namespace lexmera {

Wordlist::Wordlist(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Word"), mainWindow, corpusPath)
{
}

SettingsModule &Wordlist::getSettings()
{
    return wordlist_settings::module();
}

} // namespace lexmera
