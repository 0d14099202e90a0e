// The "N-Gram" tab widget.
#include "tools/ngram/ui/ngram.h"

#include "tools/ngram/engine/ngram_settings.h"

namespace lexmera {

Ngram::Ngram(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("N-Gram"), mainWindow, corpusPath)
{
}

SettingsModule &Ngram::getSettings()
{
    return ngram_settings::module();
}

} // namespace lexmera
