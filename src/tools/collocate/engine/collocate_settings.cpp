// Fields and defaults of the Collocate tab's settings module.
#include "tools/collocate/engine/collocate_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace collocate_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("collocate_settings"));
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

} // namespace collocate_settings
} // namespace lexmera
