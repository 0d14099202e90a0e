// Fields and defaults of the File View tab's settings module.
#include "tools/file/engine/file_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace file_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("file_settings"));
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

} // namespace file_settings
} // namespace lexmera
