// The "Plot" tab widget.
#include "tools/plot/ui/plot.h"

#include "tools/plot/engine/plot_settings.h"

namespace lexmera {

Plot::Plot(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Plot"), mainWindow, corpusPath)
{
}

SettingsModule &Plot::getSettings()
{
    return plot_settings::module();
}

} // namespace lexmera
