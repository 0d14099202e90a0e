// The settings file: the whole persistent settings state (Global and every
// tool's settings module) in one file, written at exit and on export, read at
// start, on import and on "Restore Default Settings". The file is JSON in
// which every value carries its type as a one-key object: "str", "int"
// (decimal text beyond 2^53), "float" ("inf", "-inf", "nan" as text), "bool",
// "none", "list", "textlist" (a list of texts), "set" (of texts) and "map", so
// a set stays a set, an integer an integer and a mapping keeps its keys; the
// ".ini" names stay but these are not INI files. The AI service keys never
// enter a file: they go to the credential store (base/api_key_store.h).
//
// Current form: one JSON object {"__format__": "lexmera_settings_v2",
// "global": {"Class.field": value, ...}, "tools": {"KWIC": {...}, ...}}.
// Older form: one mapping per line, first Global's, then one per tool in tab
// order. Interface thread (the modules are the live ones).
#pragma once

#include "base/result.h"
#include "base/settings_class.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace lexmera {

inline constexpr char kSettingsFormatKey[] = "__format__";
inline constexpr char kSettingsFormatV2[] = "lexmera_settings_v2";

// A tool's entry in the file: its tab label and its settings module (what its
// getSettings gives). A null module is a tool whose settings cannot be
// collected.
struct ToolSettingsRef
{
    QString label;
    SettingsModule *module = nullptr;
};
using ToolSettingsList = QVector<ToolSettingsRef>;

// "Class.field" -> value for every field of every class of MODULE, classes and
// fields in order (run-time fields included). For Global (module name
// "Global") the three API key fields of AI are left out.
QVariantMap get_settings_dict(const SettingsModule &module);

// Sets every field that MODULE has now and DICT names; unknown keys are
// ignored and fields DICT lacks keep their values. For Global the classes
// About and Version are left alone and a non-empty API key entry goes to
// store_api_key instead of the field. Returns the credential store's failure
// when a key could not be stored (the key is then kept for the run only);
// the rest of DICT is applied in any case.
Status apply_settings_dict(SettingsModule &module, const QVariantMap &dict);

// One mapping as JSON with typed values, and back. Encoding fails for a value
// of a type the file cannot hold, naming its key; decoding fails for text
// that is not such a mapping.
Result<QByteArray> encodeSettingsMapping(const QVariantMap &mapping);
Result<QVariantMap> decodeSettingsMapping(const QByteArray &json);

// Writes the current form for Global and TOOLS (in tab order) to PATH through
// a temporary file that replaces PATH only when complete, so a failed write
// keeps the previous file. Fails, writing nothing, with "Failed to collect
// settings for one or more tools:" and a line "{label}: {error}" per tool
// whose settings cannot be collected; fails with the file system's error text
// when the file cannot be written.
Status init_save_settings(const ToolSettingsList &tools, const QString &path);

// Reads PATH in either form and applies it to Global and TOOLS. On failure
// (missing or unreadable file, content that does not decode, an older-form
// file that ends before every tool had its mapping) returns the error text;
// what was applied before the failure stays. Non-empty API keys found in the
// file go to the credential store, and the file is then written again with
// only those key entries taken out (everything else as it was,
// including fields this version does not know). Problems that do not fail
// the read (a key the store could not take, the rewrite failing) go to WARN.
Status init_load_settings(const ToolSettingsList &tools, const QString &path,
                          const std::function<void(const QString &)> &warn = {});

// Older form: reads the next mapping (line) from STREAM and applies it to
// MODULE. Fails when the stream has no further mapping or it does not decode.
Status load_settings(SettingsModule &module, QIODevice &stream);

} // namespace lexmera
