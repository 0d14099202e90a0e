// Fields and defaults of the ChatAI tab's settings module.
#include "tools/chatai/engine/chatai_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace chatai_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("chatai_settings"), {false, false, false, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace chatai_settings
} // namespace lexmera
