// Settings module of the Keyword tab: the classes Preferences (its settings
// page and viewer) and Controllers (its search bar), process-wide, starting
// from their built-in defaults. The settings file stores both under the tab
// label. Also the sort key of each "Sort by" choice.
#pragma once

#include "base/settings_class.h"

namespace lexmera {
namespace keyword_settings {

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// The two classes of module().
SettingsClass &Preferences();
SettingsClass &Controllers();

// The worker's sort key of a "Sort by" choice ("Range(Ref)" -> "range_ref");
// empty for a text outside the eight choices.
QString sortKeyOfLabel(const QString &label);

} // namespace keyword_settings
} // namespace lexmera
