// Fields and defaults of the File View tab's settings module.
#include "tools/file/engine/file_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace file_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("file_settings"), {true, true, true, true});
    // The hit box: 0 is no current hit. Bound like every control of the bar,
    // but not shared with other tabs.
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxFileHitLocation"), FieldType::Integer, 0);
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace file_settings
} // namespace lexmera
