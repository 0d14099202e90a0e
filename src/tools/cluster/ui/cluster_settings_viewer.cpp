// The Cluster tab's settings page.
#include "tools/cluster/ui/cluster_settings_viewer.h"

#include "tools/cluster/engine/cluster_settings.h"

#include <QVBoxLayout>

namespace lexmera {

// The page is bound to the process-wide Cluster Preferences, so the values its controls show and
// apply are the ones every Cluster run and the viewer read.
ClusterSettingsViewer::ClusterSettingsViewer(QWidget *parent)
    : SearchSettingsPage(QStringLiteral("Cluster Settings"), QStringLiteral("cluster"),
                         &cluster_settings::Preferences(), parent)
{
    // Both pointers are passed by address and filled by the group helper, so they are set once
    // this line returns.
    addDisplayValuesGroup(&checkBoxShowRawValues, &checkBoxShowNormValues);
    // The check box sits alone in a new "Filter Options" group; addGroup's result goes straight to
    // addCheckBox.
    checkBoxOnlyTrueClusters =
        addCheckBox(addGroup(QStringLiteral("Filter Options")),
                    QStringLiteral("Only include clusters with whitespace separators"),
                    QStringLiteral("checkBoxOnlyTrueClusters"));
    plainTextEditSystemPrompt = addSystemPromptGroup();
}

} // namespace lexmera
