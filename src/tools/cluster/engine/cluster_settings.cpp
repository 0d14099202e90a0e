// Fields and defaults of the Cluster tab's settings module.
#include "tools/cluster/engine/cluster_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace cluster_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("cluster_settings"), {true, true, true, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace cluster_settings
} // namespace lexmera
