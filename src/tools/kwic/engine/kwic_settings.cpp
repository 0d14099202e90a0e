// Fields and defaults of the KWIC tab's settings module.
#include "tools/kwic/engine/kwic_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace kwic_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("kwic_settings"), {true, true, true, true});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace kwic_settings
} // namespace lexmera
