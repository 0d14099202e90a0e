// Settings module of the Cluster tab: the classes Preferences (its settings
// page, the viewer's page size and the list types) and Controllers (its
// search bar), process-wide, starting from their built-in defaults. The
// settings file stores both under the tab label. Also the two readings of the
// search bar that every run of the cluster worker makes from Controllers:
// the term position (mirrored in right-to-left text) and the sort key.
#pragma once

#include "base/settings_class.h"

#include <QString>

namespace lexmera {
namespace cluster_settings {

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// The module's two classes. Interface thread.
SettingsClass &Preferences();
SettingsClass &Controllers();

// The worker's position ("left", "right" or "leftright") from the three
// position radio buttons of CONTROLLERS, tested in the order On Left, On
// Right, else On Left/Right. "On Left" puts the term at the left edge of the
// cluster as displayed, so RIGHTTOLEFT exchanges "left" and "right".
QString positionOf(const SettingsClass &controllers, bool rightToLeft);

// The worker's sort key of a "Sort by" item ("Type" -> "type", "TypeEnd" ->
// "type_end", "Frequency" -> "freq", "Range" -> "range"); the empty text for
// any other item, which the worker refuses.
QString sortKeyOfLabel(const QString &label);

} // namespace cluster_settings
} // namespace lexmera
