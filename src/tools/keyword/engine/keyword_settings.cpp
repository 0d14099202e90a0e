// Fields and defaults of the Keyword tab's settings module.
#include "tools/keyword/engine/keyword_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace keyword_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("keyword_settings"), {true, true, true, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace keyword_settings
} // namespace lexmera
