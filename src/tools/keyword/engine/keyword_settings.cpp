// Fields and defaults of the Keyword tab's settings module. Each field bears
// the object name of the control that edits it.
#include "tools/keyword/engine/keyword_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

#include <utility>

namespace lexmera {
namespace keyword_settings {

SettingsModule makeDefaults()
{
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("keyword_settings"), {true, true, true, false});
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("checkBoxShowRawValues"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowNormValues"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxShowNegKeywords"), FieldType::Boolean, false)
        .declare(QStringLiteral("comboBoxProbStat"), FieldType::Text,
                 QStringLiteral("Log-Likelihood (4-term)"))
        .declare(QStringLiteral("comboBoxProbStatThreshold"), FieldType::Text,
                 QStringLiteral("p<0.05 (3.84 with Bonferroni)"))
        .declare(QStringLiteral("comboBoxEffectStat"), FieldType::Text, QStringLiteral("Dice"))
        .declare(QStringLiteral("comboBoxEffectStatThreshold"), FieldType::Text,
                 QStringLiteral("All values"))
        .declare(QStringLiteral("comboBoxPageSize"), FieldType::Text, QStringLiteral("100 hits"));
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxKeywordMinFreq"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxKeywordMinRange"), FieldType::Integer, 1)
        .declare(QStringLiteral("comboBoxSource"), FieldType::Text, QStringLiteral("Word"))
        .declare(QStringLiteral("comboBoxKeywordSortBy"), FieldType::Text,
                 QStringLiteral("Likelihood"))
        .declare(QStringLiteral("checkBoxKeywordInvert"), FieldType::Boolean, false);
    return settings;
}

SettingsModule &module()
{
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

QString sortKeyOfLabel(const QString &label)
{
    static const std::pair<const char *, const char *> kKeys[] = {{"Type", "type"},
                                                                  {"TypeEnd", "type_end"},
                                                                  {"Frequency(Tar)", "freq_tar"},
                                                                  {"Range(Tar)", "range_tar"},
                                                                  {"Frequency(Ref)", "freq_ref"},
                                                                  {"Range(Ref)", "range_ref"},
                                                                  {"Likelihood", "likelihood"},
                                                                  {"Effect", "effect"}};
    for (const auto &entry : kKeys) {
        if (label == QLatin1String(entry.first))
            return QLatin1String(entry.second);
    }
    return QString();
}

} // namespace keyword_settings
} // namespace lexmera
