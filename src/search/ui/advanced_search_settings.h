// The advanced-search record: one process-wide settings class (Controllers)
// shared by every search tab's Advanced Search dialog. Its fields bear the
// object names of the dialog controls that edit them. It is never saved: it
// starts from these defaults at every start of the program. Interface thread.
//
//  1. checkBoxWords/Case/Regex carry a tab's own options into the dialog and,
//     on "Apply" with the list group on, back into the tab; no search reads
//     them.
//  2. Exactly one of radioButtonInContext/radioButtonNotInContext and one of
//     radioButtonOR/radioButtonAND is true.
//  3. The three lists hold unique texts in natural order, as the term lists
//     keep them.
#pragma once

#include "base/settings_class.h"

namespace lexmera {
namespace dialog_adv_search_settings {

// The record, built with its defaults on first use.
SettingsClass &Controllers();
// A fresh record with the defaults.
SettingsClass makeDefaults();

} // namespace dialog_adv_search_settings
} // namespace lexmera
