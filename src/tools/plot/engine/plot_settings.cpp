// Fields and defaults of the Plot tab's settings module.
#include "tools/plot/engine/plot_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace plot_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("plot_settings"));
    SettingsClass &preferences = settings.addClass(QStringLiteral("Preferences"));
    SettingsClass &controllers = settings.addClass(QStringLiteral("Controllers"));
    declareSystemPromptField(preferences);
    declareSearchBarFields(controllers, true);
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace plot_settings
} // namespace lexmera
