// Fields and defaults of the Word tab's settings module.
#include "tools/word/engine/wordlist_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace wordlist_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("wordlist_settings"), {true, true, true, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace wordlist_settings
} // namespace lexmera
