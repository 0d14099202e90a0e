// Settings module of the N-Gram tab: the classes Preferences (its settings
// page) and Controllers (its search bar), process-wide, starting from their
// built-in defaults. The settings file stores both under the tab label.
#pragma once

#include "base/settings_class.h"

namespace lexmera {
namespace ngram_settings {

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// The two classes of module().
SettingsClass &Preferences();
SettingsClass &Controllers();

} // namespace ngram_settings
} // namespace lexmera
