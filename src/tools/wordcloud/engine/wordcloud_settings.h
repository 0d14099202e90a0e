// Settings module of the Wordcloud tab: the classes Preferences (its settings
// page) and Controllers (its bar, scratch pad and appearance pages), process-wide, starting from
// their built-in defaults. The settings file stores both under the tab label.
#pragma once

#include "base/settings_class.h"

namespace lexmera {
namespace wordcloud_settings {

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();

// The scratch pad's sample text on a first start.
QString defaultScratchPadText();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

} // namespace wordcloud_settings
} // namespace lexmera
