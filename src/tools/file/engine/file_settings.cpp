// Fields and defaults of the File View tab's settings module.
#include "tools/file/engine/file_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace file_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("file_settings"), {true, true, true, true});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace file_settings
} // namespace lexmera
