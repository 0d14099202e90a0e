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
#include <QStringList>
#include <QVariantMap>
#include <QVector>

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

// What reading a settings file could not take as it stood, for the user to
// see. A setting is named "Class.field" in Global and "{tab label}:
// Class.field" in a tool; a part of the file that is not a mapping is named
// by its key ("global", "tools" or a tab label).
struct SettingsReadReport
{
    // "{name}: {value in the file} became {value now}": numbers outside the
    // range of their control (settings_ranges.h), set to the nearest bound.
    QStringList clamped;
    // Entries that could not be read (a value of an unknown type, or one
    // the setting cannot hold); those settings keep their values.
    QStringList dropped;
    // Services ("OpenAI", "Google Gemini", "Claude") whose key from the
    // file the credential store refused: the key is kept for this session
    // only and saved nowhere.
    QStringList keysNotSaved;
    // Writes around the program's own file that failed (the kept copy, the
    // taking out of stored keys), as sentences.
    QStringList fileWarnings;
    // Where a copy of the file as it was is kept (SettingsReadOptions).
    QString keptCopy;

    bool isClean() const
    {
        return clamped.isEmpty() && dropped.isEmpty() && keysNotSaved.isEmpty() &&
               fileWarnings.isEmpty();
    }
    void append(const SettingsReadReport &other);
    // The paragraphs the user is shown (no secrets, values shortened).
    QString describe() const;
};

// Sets every field that MODULE has now and DICT names; unknown keys are
// ignored and fields DICT lacks keep their values. Each value is checked on
// its own: one the field cannot hold is left out (report.dropped), and a
// number outside its range is set to the nearest bound (report.clamped).
// For Global the classes About and Version are left alone and a non-empty
// API key entry goes to store_api_key instead of the field; a key the store
// refuses is kept for the session (report.keysNotSaved). LABEL is the tool's
// tab label that names its settings in the report (empty for Global).
SettingsReadReport apply_settings_dict(SettingsModule &module, const QVariantMap &dict,
                                       const QString &label = QString());

// One mapping as JSON with typed values, and back. Encoding fails for a value
// of a type the file cannot hold, naming its key; decoding fails for text
// that is not such a mapping.
Result<QByteArray> encodeSettingsMapping(const QVariantMap &mapping);
Result<QVariantMap> decodeSettingsMapping(const QByteArray &json);

// Writes the current form for Global and TOOLS (in tab order) to PATH through
// a temporary file that replaces PATH only when complete, so a failed write
// keeps the previous file. With KEEPPREVIOUS an existing PATH is first copied
// to "{PATH}.bak" (the save fails, writing nothing, when that copy cannot be
// made). Fails, writing nothing, with "Failed to collect settings for one or
// more tools:" and a line "{label}: {error}" per tool whose settings cannot be
// collected; fails with the file system's error text when the file cannot be
// written.
Status init_save_settings(const ToolSettingsList &tools, const QString &path,
                          bool keepPrevious = false);

struct SettingsReadOptions
{
    // The program's own file ("custom_settings.ini" at start). Only then is
    // the file ever written by a read: API keys that the store took are
    // removed from it, and a file that could not be read whole (a failure, or
    // entries clamped or left out) is first copied to "{path}.bak", so that
    // the exit, which replaces or removes the file, loses nothing. A file the
    // user chose (import) or the resource tree's defaults are never written.
    bool ownFile = false;
};

// Reads PATH in either form and applies it to Global and TOOLS, each value
// checked on its own (apply_settings_dict). On failure (missing or unreadable
// file, content that does not decode, an older-form file that ends before
// every tool had its mapping) returns the error text; what was applied before
// the failure stays. Non-empty API keys found in the file go to the
// credential store.
Result<SettingsReadReport> init_load_settings(const ToolSettingsList &tools, const QString &path,
                                              const SettingsReadOptions &options = {});

// Older form: reads the next mapping (line) from STREAM and applies it to
// MODULE. Fails when the stream has no further mapping or it does not decode.
Status load_settings(SettingsModule &module, QIODevice &stream);

} // namespace lexmera
