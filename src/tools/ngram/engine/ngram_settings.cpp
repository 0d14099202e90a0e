// Fields and defaults of the N-Gram tab's settings module.
#include "tools/ngram/engine/ngram_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace ngram_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("ngram_settings"), {true, true, true, false});
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxNgramSize"), FieldType::Integer, 2)
        .declare(QStringLiteral("spinBoxOpenSlotSize"), FieldType::Integer, 0);
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("checkBoxOnlyTrueNgrams"), FieldType::Boolean, false);
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace ngram_settings
} // namespace lexmera
