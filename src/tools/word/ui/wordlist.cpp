// The "Word" tab widget.
#include "tools/word/ui/wordlist.h"

#include "tools/word/engine/wordlist_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Wordlist::Wordlist(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Word"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &Wordlist::getSettings()
{
    return wordlist_settings::module();
}

} // namespace lexmera
