// Fields and defaults of the Word tab's settings module.
#include "tools/word/engine/wordlist_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace wordlist_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("wordlist_settings"));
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

} // namespace wordlist_settings
} // namespace lexmera
