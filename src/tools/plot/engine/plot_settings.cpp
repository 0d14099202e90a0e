// Fields and defaults of the Plot tab's settings module.
#include "tools/plot/engine/plot_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace plot_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("plot_settings"), {true, false, true, true});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace plot_settings
} // namespace lexmera
