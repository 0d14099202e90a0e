// Fields and defaults of the Word tab's settings module. Each field bears the
// object name of the control that edits it.
#include "tools/word/engine/wordlist_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace wordlist_settings {

SettingsModule makeDefaults()
{
    // The shared search-tab classes come first. The lines below add the Word tab's own fields to
    // Preferences and Controllers, which find must return, since both are dereferenced without a
    // check.
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("wordlist_settings"), {true, true, true, false});
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("checkBoxShowRawValues"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowNormValues"), FieldType::Boolean, false)
        .declare(QStringLiteral("comboBoxPageSize"), FieldType::Text, QStringLiteral("100 hits"));
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxWordMinFreq"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxWordMinRange"), FieldType::Integer, 1)
        .declare(QStringLiteral("comboBoxWordSortBy"), FieldType::Text, QStringLiteral("Frequency"))
        .declare(QStringLiteral("checkBoxWordInvert"), FieldType::Boolean, false);
    return settings;
}

SettingsModule &module()
{
    // A function-local static: built from the defaults on the first call, then the same object for
    // the rest of the process.
    static SettingsModule settings = makeDefaults();
    return settings;
}

SettingsClass &Preferences()
{
    return *module().find(QStringLiteral("Preferences"));
}

SettingsClass &Controllers()
{
    return *module().find(QStringLiteral("Controllers"));
}

} // namespace wordlist_settings
} // namespace lexmera
