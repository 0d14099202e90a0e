// Fields and defaults of the Keyword tab's settings module.
#include "tools/keyword/engine/keyword_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace keyword_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("keyword_settings"));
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

} // namespace keyword_settings
} // namespace lexmera
