// The "Cluster" tab widget.
#include "tools/cluster/ui/cluster.h"

#include "tools/cluster/engine/cluster_settings.h"

namespace lexmera {

Cluster::Cluster(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Cluster"), mainWindow, corpusPath)
{
}

SettingsModule &Cluster::getSettings()
{
    return cluster_settings::module();
}

} // namespace lexmera
