// The "Collocate" tab widget.
#include "tools/collocate/ui/collocate.h"

#include "tools/collocate/engine/collocate_settings.h"

namespace lexmera {

Collocate::Collocate(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Collocate"), mainWindow, corpusPath)
{
}

SettingsModule &Collocate::getSettings()
{
    return collocate_settings::module();
}

} // namespace lexmera
