// Fields and defaults of the Cluster tab's settings module.
#include "tools/cluster/engine/cluster_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace cluster_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("cluster_settings"));
    SettingsClass &preferences = settings.addClass(QStringLiteral("Preferences"));
    SettingsClass &controllers = settings.addClass(QStringLiteral("Controllers"));
    declareSystemPromptField(preferences);
    declareListTypeFields(preferences);
    declareSearchBarFields(controllers, false);
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace cluster_settings
} // namespace lexmera
