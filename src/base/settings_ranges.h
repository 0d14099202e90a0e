// The allowed range of every numeric setting that a control edits: the range
// of its spin box, or the sizes that the font-size box offers. The settings
// file holds whatever a person or another program wrote into it, so reading a
// file moves a number outside its range to the nearest bound
// (settings_manager.h); the controls themselves enforce the same ranges
// (tests/app/settings_ranges_test.cpp checks every bound control against this
// table). Settings without an entry take any value of their type.
// Any thread (the table is constant).
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace lexmera {

struct SettingRange
{
    double minimum = 0;
    double maximum = 0;
    bool whole = true; // an integer setting; false for a floating-point one
};

// The range of the field KEY ("Class.field") of the settings module named
// MODULE ("Global", "kwic_settings", "plot_settings", ...); no value for a
// field without a fixed range.
std::optional<SettingRange> settingRange(const QString &module, const QString &key);

// VALUE moved into the range of MODULE's KEY, as reading a settings file
// would; VALUE itself for a key without a range. For readers whose number
// sizes what they build (a text of that many decimals, that many columns),
// however the number got into the setting.
int keptInRange(const QString &module, const QString &key, int value);

// The interface font sizes, in points, that the Fonts page offers, in its
// order; the first and the last are the range of Global's
// Fonts.comboBoxFontSize.
const std::vector<int> &offeredFontSizes();

// Every (module, key) that has a range, in table order (for tests).
struct RangedSetting
{
    QString module;
    QString key;
    SettingRange range;
};
const std::vector<RangedSetting> &rangedSettings();

} // namespace lexmera
