// Fields and defaults of the ChatAI tab's settings module.
#include "tools/chatai/engine/chatai_settings.h"

namespace lexmera {
namespace chatai_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings(QStringLiteral("chatai_settings"));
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

} // namespace chatai_settings
} // namespace lexmera
