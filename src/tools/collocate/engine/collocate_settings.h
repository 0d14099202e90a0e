// Settings module of the Collocate tab: the classes Preferences (its settings
// page, the viewer's page size and the list types) and Controllers (its
// search bar), process-wide, starting from their built-in defaults. The
// settings file stores both under the tab label. The Keyword worker reads the
// spans, the measure and threshold texts and checkBoxTreatLC from here too.
// Also the closed lists of the page's and the bar's items and the sort key of
// a "Sort by" item.
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

namespace lexmera {
namespace collocate_settings {

// The process-wide module, built on first use. Interface thread; a worker
// gets a copy taken when its run starts.
SettingsModule &module();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// The module's two classes. Interface thread.
SettingsClass &Preferences();
SettingsClass &Controllers();

// The items of the "Sort by" combo, in their order.
const QStringList &sortByItems();
// The worker's sort key of a "Sort by" item ("Type" -> "type", "TypeEnd" ->
// "type_end", "Frequency(LR)" -> "freq_lr", ..., "Effect" -> "effect"); the
// empty text for any other item, which the worker refuses.
QString sortKeyOfLabel(const QString &label);

// The items of the settings page's two threshold combos, in their order (the
// measures are the statistics' collocateLikelihoodChoices and
// effectSizeChoices).
const QStringList &likelihoodThresholds();
const QStringList &effectSizeThresholds();

} // namespace collocate_settings
} // namespace lexmera
