// Fields and defaults of the N-Gram tab's settings module.
#include "tools/ngram/engine/ngram_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace ngram_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("ngram_settings"));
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

} // namespace ngram_settings
} // namespace lexmera
