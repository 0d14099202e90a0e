// Fields and defaults of the KWIC tab's settings module.
#include "tools/kwic/engine/kwic_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace kwic_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("kwic_settings"));
    SettingsClass &preferences = settings.addClass(QStringLiteral("Preferences"));
    SettingsClass &controllers = settings.addClass(QStringLiteral("Controllers"));
    declareSystemPromptField(preferences);
    declareListTypeFields(preferences);
    declareSearchBarFields(controllers, true);
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace kwic_settings
} // namespace lexmera
