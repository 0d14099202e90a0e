// The range table of numeric settings; see settings_ranges.h.
#include "base/settings_ranges.h"

#include <algorithm>

namespace lexmera {

namespace {

// An integer setting's entry: both bounds are stored as doubles with whole set to true, so every
// entry, integer or not, shares one SettingRange shape.
RangedSetting whole(const char *module, const char *key, int minimum, int maximum)
{
    return {QLatin1String(module), QLatin1String(key), {double(minimum), double(maximum), true}};
}

// A floating-point setting's entry: the bounds are kept as given and whole is false.
RangedSetting real(const char *module, const char *key, double minimum, double maximum)
{
    return {QLatin1String(module), QLatin1String(key), {minimum, maximum, false}};
}

} // namespace

const std::vector<int> &offeredFontSizes()
{
    // The order matters: front() and back() of this list become the minimum and maximum of
    // Fonts.comboBoxFontSize, so the list must stay ascending. Here that range is 6 to 20.
    static const std::vector<int> sizes{6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20};
    return sizes;
}

const std::vector<RangedSetting> &rangedSettings()
{
    // Built once, on the first call, as a function-local static. Keys pair the module name
    // ("Global" or a tool's module name) with "Class.field"; a field missing here has no range.
    static const std::vector<RangedSetting> table{
        // Global: the Statistics page and the sizes of the Fonts page.
        whole("Global", "Fonts.comboBoxFontSize", offeredFontSizes().front(),
              offeredFontSizes().back()),
        whole("Global", "Statistics.spinBoxNormFreq", 100, 10000000),
        whole("Global", "Statistics.spinBoxFloatPrecision", 0, 7),
        // KWIC: the settings page and the search bar.
        whole("kwic_settings", "Preferences.spinBoxFileColumnSize", 0, 1000),
        whole("kwic_settings", "Controllers.spinBoxContextSize", 0, 25),
        // Plot: the settings page and the search bar.
        whole("plot_settings", "Preferences.spinBoxPlotNormWidth", 100, 3000),
        real("plot_settings", "Preferences.doubleSpinBoxRelScalar", 0.001, 99.999),
        whole("plot_settings", "Preferences.spinBoxPlotHeight", 0, 200),
        whole("plot_settings", "Preferences.spinBoxLineWidth", 1, 20),
        whole("plot_settings", "Preferences.spinBoxBinSize", 1, 99),
        real("plot_settings", "Controllers.doubleSpinBoxZoomSize", 0.01, 10.0),
        // The search bars of the list tools.
        whole("cluster_settings", "Controllers.spinBoxClusterMinSize", 1, 25),
        whole("cluster_settings", "Controllers.spinBoxClusterMinFreq", 1, 9999),
        whole("cluster_settings", "Controllers.spinBoxClusterMinRange", 1, 99999),
        whole("ngram_settings", "Controllers.spinBoxNgramSize", 1, 25),
        whole("ngram_settings", "Controllers.spinBoxNgramMinFreq", 1, 9999),
        whole("ngram_settings", "Controllers.spinBoxNgramMinRange", 1, 99999),
        whole("ngram_settings", "Controllers.spinBoxOpenSlotSize", 0, 10),
        whole("collocate_settings", "Controllers.spinBoxCollocateSpanFrom", 0, 25),
        whole("collocate_settings", "Controllers.spinBoxCollocateSpanTo", 0, 25),
        whole("collocate_settings", "Controllers.spinBoxCollocateMinFreq", 1, 99),
        whole("collocate_settings", "Controllers.spinBoxCollocateMinRange", 1, 99999),
        whole("wordlist_settings", "Controllers.spinBoxWordMinFreq", 1, 9999),
        whole("wordlist_settings", "Controllers.spinBoxWordMinRange", 1, 99999),
        whole("keyword_settings", "Controllers.spinBoxKeywordMinFreq", 1, 9999),
        whole("keyword_settings", "Controllers.spinBoxKeywordMinRange", 1, 99999),
        // Wordcloud: the settings page and the option panels.
        whole("wordcloud_settings", "Preferences.spinBoxMargin", 1, 10),
        real("wordcloud_settings", "Preferences.doubleSpinBoxCanvasScaler", 1.0, 3.0),
        whole("wordcloud_settings", "Controllers.spinBoxMaxWords", 0, 9999),
        whole("wordcloud_settings", "Controllers.spinBoxFontMinSize", 0, 99),
        whole("wordcloud_settings", "Controllers.spinBoxFontMaxSize", 0, 9999),
        whole("wordcloud_settings", "Controllers.spinBoxOutlineWidth", 1, 10),
        // ChatAI: the request options.
        whole("chatai_settings", "Controllers.spinBoxMaxTokens", 1, 9999),
        real("chatai_settings", "Controllers.spinBoxTemp", 0.0, 2.0),
    };
    return table;
}

std::optional<SettingRange> settingRange(const QString &module, const QString &key)
{
    // A linear scan in table order where the first match wins, so a repeated (module, key) pair
    // would leave its later entries unused.
    for (const RangedSetting &entry : rangedSettings()) {
        if (entry.module == module && entry.key == key)
            return entry.range;
    }
    // No entry means the setting takes any value of its type.
    return std::nullopt;
}

int keptInRange(const QString &module, const QString &key, int value)
{
    const std::optional<SettingRange> range = settingRange(module, key);
    // A key without a range passes through unchanged, for example any module and key absent from
    // the table.
    if (!range)
        return value;
    // The clamp is done in double and the result is converted back to int. For an integer range
    // the bounds are whole numbers, so the result is exact. For example, kwic_settings
    // Controllers.spinBoxContextSize at 40 becomes 25, and at -3 it becomes 0.
    return int(std::clamp(double(value), range->minimum, range->maximum));
}

} // namespace lexmera
