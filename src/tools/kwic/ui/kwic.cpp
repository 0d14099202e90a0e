// The "KWIC" tab widget.
#include "tools/kwic/ui/kwic.h"

#include "tools/kwic/engine/kwic_settings.h"

namespace lexmera {

Kwic::Kwic(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("KWIC"), mainWindow, corpusPath)
{
}

SettingsModule &Kwic::getSettings()
{
    return kwic_settings::module();
}

} // namespace lexmera
