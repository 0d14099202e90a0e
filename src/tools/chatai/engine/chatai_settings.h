// Settings module of the ChatAI tab: Preferences (its page in the tool
// settings dialog: the system prompt and the context-warning switch) and
// Controllers (its prompt bar: context policy, prompt text, max tokens,
// temperature, streaming, source and prompt history), process-wide, starting
// from their built-in defaults. The settings file stores both under the tab
// label "ChatAI".
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

namespace lexmera {
namespace chatai_settings {

// The process-wide module, built on first use. Interface thread.
SettingsModule &module();

// A fresh module with the built-in defaults.
SettingsModule makeDefaults();

// The default content of the system message (six lines, each ended by "\n").
QString defaultSystemPrompt();
// The default comboBoxSources: the tab labels a source may come from.
QStringList defaultSources();

} // namespace chatai_settings
} // namespace lexmera
