// The "Plot" tab widget.
#include "tools/plot/ui/plot.h"

#include "tools/plot/engine/plot_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Plot::Plot(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Plot"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &Plot::getSettings()
{
    return plot_settings::module();
}

} // namespace lexmera
