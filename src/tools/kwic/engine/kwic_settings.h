// Settings module of the KWIC tab: the classes Preferences (its settings
// page) and Controllers (its search bar), process-wide, starting from their
// built-in defaults. The settings file stores both under the tab label.
//
// Preferences: checkBoxHideFileName, checkBoxHideHit, labelLevelColor1..3,
// comboBoxPageSize ("100 hits"), spinBoxFileColumnSize (100),
// comboBoxListTypes, comboBoxListType, checkBoxVideoLinkInBrowser (on),
// checkBoxShowImageGallery, plainTextEditSystemPrompt.
// Controllers: comboBoxSearchTerm, checkBoxWords (on), checkBoxCase,
// checkBoxRegex, checkBoxFullRegex, checkBoxAdvSearch, checkBoxAISearch,
// comboBoxSort1..3 ("1R", "2R", "3R"), comboBoxSortOption ("Sort to right"),
// comboBoxSortStyle ("Order by freq"), comboBoxRandomSetSize ("All hits"),
// spinBoxContextSize (10), checkboxGroupKPFSingletons,
// checkboxCollapseKPFGroups.
#pragma once

#include "base/settings_class.h"

#include <QString>

namespace lexmera {
namespace kwic_settings {

inline constexpr char kDefaultLevelColor1[] = "#ff0000";
inline constexpr char kDefaultLevelColor2[] = "#00bb00";
inline constexpr char kDefaultLevelColor3[] = "#c11ac1";

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();
SettingsClass &Preferences();
SettingsClass &Controllers();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// VALUE when it is "#" and six hexadecimal digits, else FALLBACK: only such a
// colour goes into the HTML of a concordance line. Any thread.
QString htmlColor(const QString &value, const QString &fallback);

} // namespace kwic_settings
} // namespace lexmera
