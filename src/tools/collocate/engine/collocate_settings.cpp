// Fields and defaults of the Collocate tab's settings module. Each field bears
// the object name of the control that edits it; checkBoxTreatLC has no
// control and only travels in the settings file and the Keyword worker's
// source signature.
#include "tools/collocate/engine/collocate_settings.h"

#include "search/statistics_table.h"
#include "tools/kwic/engine/search_tab_fields.h"

#include <utility>

namespace lexmera {
namespace collocate_settings {

// Each call builds a new module; module() keeps the one shared instance made from it.
SettingsModule makeDefaults()
{
    // makeSearchTabSettings supplies the fields shared by the search tabs, with the four flags
    // passed as they stand; the Collocate-only fields are then declared on its two classes.
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("collocate_settings"), {true, true, true, false});
    // declare returns the class, so the declarations chain. The likelihood measure defaults to the
    // first of collocateLikelihoodChoices and the effect threshold to the first of
    // effectSizeThresholds, so reordering those lists changes the defaults. The likelihood
    // threshold default is one of likelihoodThresholds' items and matches the CollocateParams
    // default.
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("comboBoxProbStat"), FieldType::Text,
                  collocateLikelihoodChoices().first())
        .declare(QStringLiteral("comboBoxProbStatThreshold"), FieldType::Text,
                 QStringLiteral("p<0.05 (3.84 with Bonferroni)"))
        .declare(QStringLiteral("comboBoxEffectStat"), FieldType::Text, QStringLiteral("MI"))
        .declare(QStringLiteral("comboBoxEffectStatThreshold"), FieldType::Text,
                 effectSizeThresholds().first())
        .declare(QStringLiteral("comboBoxPageSize"), FieldType::Text, QStringLiteral("100 hits"))
        .declare(QStringLiteral("checkBoxTreatLC"), FieldType::Boolean, true);
    // The search bar's defaults: spans of 5 and 5, minimum frequency and range of 1, sort
    // "Likelihood" not inverted. The sort default must be an item of sortByItems, or
    // sortKeyOfLabel maps it to the empty key.
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("spinBoxCollocateSpanFrom"), FieldType::Integer, 5)
        .declare(QStringLiteral("spinBoxCollocateSpanTo"), FieldType::Integer, 5)
        .declare(QStringLiteral("spinBoxCollocateMinFreq"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxCollocateMinRange"), FieldType::Integer, 1)
        .declare(QStringLiteral("comboBoxCollocateSortBy"), FieldType::Text,
                 QStringLiteral("Likelihood"))
        .declare(QStringLiteral("checkBoxCollocateInvert"), FieldType::Boolean, false);
    return settings;
}

SettingsModule &module()
{
    // A function-local static, built on the first call and kept until the program exits.
    static SettingsModule settings = makeDefaults();
    return settings;
}

SettingsClass &Preferences()
{
    // Both classes exist from makeDefaults on, which the dereferences here and in Controllers rely
    // on.
    return *module().find(QStringLiteral("Preferences"));
}

SettingsClass &Controllers()
{
    return *module().find(QStringLiteral("Controllers"));
}

namespace {

// One table gives both the combo's items and their keys, so the two cannot drift apart. It has no
// label for "freq_s", though CollocateParams lists it as a sort key.
const std::pair<const char *, const char *> kSortKeys[] = {{"Type", "type"},
                                                           {"TypeEnd", "type_end"},
                                                           {"Frequency(LR)", "freq_lr"},
                                                           {"Frequency(L)", "freq_l"},
                                                           {"Frequency(R)", "freq_r"},
                                                           {"Range", "range"},
                                                           {"Likelihood", "likelihood"},
                                                           {"Effect", "effect"}};

} // namespace

const QStringList &sortByItems()
{
    // Built once, on the first call, in the table's order.
    static const QStringList items = [] {
        QStringList result;
        for (const auto &entry : kSortKeys)
            result << QLatin1String(entry.first);
        return result;
    }();
    return items;
}

// A linear scan with an exact, case-sensitive match: "Range" gives "range", while "range" or an
// unknown label gives the empty text.
QString sortKeyOfLabel(const QString &label)
{
    for (const auto &entry : kSortKeys) {
        if (label == QLatin1String(entry.first))
            return QLatin1String(entry.second);
    }
    return QString();
}

const QStringList &likelihoodThresholds()
{
    // parseLikelihoodThreshold reads the first number in an item as the p value and a "Bonferroni"
    // substring as the correction flag: "p<0.01 (6.63)" gives 0.01, uncorrected. The figures in
    // brackets are not read.
    static const QStringList items = {QStringLiteral("All values"),
                                      QStringLiteral("p<0.05 (3.84)"),
                                      QStringLiteral("p<0.01 (6.63)"),
                                      QStringLiteral("p<0.001 (10.83)"),
                                      QStringLiteral("p<0.0001 (15.13)"),
                                      QStringLiteral("p<0.05 (3.84 with Bonferroni)"),
                                      QStringLiteral("p<0.01 (6.63 with Bonferroni)"),
                                      QStringLiteral("p<0.001 (10.83 with Bonferroni)"),
                                      QStringLiteral("p<0.0001 (15.13 with Bonferroni)")};
    return items;
}

const QStringList &effectSizeThresholds()
{
    // parseEffectThreshold reads the number after "top" as the row limit: "top 50" keeps at most
    // 50 rows, and "All values" means no limit.
    static const QStringList items = {QStringLiteral("All values"), QStringLiteral("top 10"),
                                      QStringLiteral("top 50"),     QStringLiteral("top 100"),
                                      QStringLiteral("top 500"),    QStringLiteral("top 1000"),
                                      QStringLiteral("top 5000")};
    return items;
}

} // namespace collocate_settings
} // namespace lexmera
