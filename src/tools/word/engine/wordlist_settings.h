// Settings module of the Word tab: the classes Preferences (its settings
// page) and Controllers (its search bar), process-wide, starting from their
// built-in defaults. The settings file stores both under the tab label.
#pragma once

#include "base/settings_class.h"

namespace lexmera {
namespace wordlist_settings {

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// The module's two classes. Interface thread.
SettingsClass &Preferences();
SettingsClass &Controllers();

} // namespace wordlist_settings
} // namespace lexmera
