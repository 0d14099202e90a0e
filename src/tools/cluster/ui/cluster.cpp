// The "Cluster" tab widget.
#include "tools/cluster/ui/cluster.h"

#include "tools/cluster/engine/cluster_settings.h"

#include <QVBoxLayout>

namespace lexmera {

Cluster::Cluster(QWidget *mainWindow, const QString &corpusPath)
    : ToolWidget(QStringLiteral("Cluster"), mainWindow)
{
    corpus_path = corpusPath;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

SettingsModule &Cluster::getSettings()
{
    return cluster_settings::module();
}

} // namespace lexmera
