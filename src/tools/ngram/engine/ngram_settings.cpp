// Fields and defaults of the N-Gram tab's settings module.
#include "tools/ngram/engine/ngram_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace ngram_settings {

SettingsModule makeDefaults()
{
    return makeSearchTabSettings(QStringLiteral("ngram_settings"), {true, true, true, false});
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace ngram_settings
} // namespace lexmera
