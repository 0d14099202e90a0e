// Fields and defaults of the N-Gram tab's settings module.
#include "tools/ngram/engine/ngram_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace ngram_settings {

// Each declare call adds a field with its type and default, and returns the class so the next
// declare can be chained onto it.
SettingsModule makeDefaults()
{
    // Starts from the shared search-tab fields, stored under the name "ngram_settings". The tab's
    // own fields are then added to the classes "Controllers" and "Preferences", which that call
    // must already have created, because the result of find is used without a check.
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("ngram_settings"), {true, true, true, false});
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxNgramSize"), FieldType::Integer, 2)
        .declare(QStringLiteral("spinBoxNgramMinFreq"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxNgramMinRange"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxOpenSlotSize"), FieldType::Integer, 0)
        .declare(QStringLiteral("comboBoxNgramSortBy"), FieldType::Text,
                 QStringLiteral("Frequency"))
        .declare(QStringLiteral("checkBoxNgramInvert"), FieldType::Boolean, false);
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("checkBoxTreatLC"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxOnlyTrueNgrams"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxShowRawValues"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowNormValues"), FieldType::Boolean, false)
        .declare(QStringLiteral("comboBoxPageSize"), FieldType::Text, QStringLiteral("100 hits"));
    return settings;
}

SettingsModule &module()
{
    // A function-local static is built once, on the first call, and C++ makes that first
    // initialisation thread-safe. Every later call returns the same object, so changes made to it
    // last for the whole process.
    static SettingsModule settings = makeDefaults();
    return settings;
}

SettingsClass &Preferences()
{
    // Returns a reference into the module itself, so edits made through it reach module().
    return *module().find(QStringLiteral("Preferences"));
}

SettingsClass &Controllers()
{
    return *module().find(QStringLiteral("Controllers"));
}

} // namespace ngram_settings
} // namespace lexmera
