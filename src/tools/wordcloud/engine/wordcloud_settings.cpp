// Fields and defaults of the Wordcloud tab's settings module.
#include "tools/wordcloud/engine/wordcloud_settings.h"

namespace lexmera {
namespace wordcloud_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("wordcloud_settings"));
    SettingsClass &preferences = settings.addClass(QStringLiteral("Preferences"));
    SettingsClass &controllers = settings.addClass(QStringLiteral("Controllers"));
    // Fields of this tab are declared with its settings page and controls.
    (void)preferences;
    (void)controllers;
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace wordcloud_settings
} // namespace lexmera
