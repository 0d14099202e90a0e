// Fields and defaults of the Wordcloud tab's settings module.
#include "tools/wordcloud/engine/wordcloud_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace wordcloud_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("wordcloud_settings"),
                                 {false, false, false, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace wordcloud_settings
} // namespace lexmera
