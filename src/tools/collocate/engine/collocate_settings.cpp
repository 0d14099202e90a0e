// Fields and defaults of the Collocate tab's settings module.
#include "tools/collocate/engine/collocate_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace collocate_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("collocate_settings"), {true, true, true, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace collocate_settings
} // namespace lexmera
