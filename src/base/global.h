// Global: the application-wide settings of the process, one SettingsModule with
// the classes About, Version, Updates, AI, Fonts, Restore, Direction, Colors,
// Files, Filters, Statistics, Wildcards, Tags, General and Controllers (in that
// order, which is the order of the settings file), each starting from its
// built-in defaults. The settings file, the control binding and the pages
// reach fields by class and field name; C++ callers use the typed shortcuts.
//
// Threads: only the interface thread writes (and should read live values);
// a worker gets `Global::snapshot()` or a class copy taken when its run starts.
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

namespace lexmera {

class Global
{
public:
    // The process-wide module, built with its defaults on first use.
    static SettingsModule &module();

    // A class by name. Asserts (debug) for an unknown name and then gives an
    // empty class whose reads return fallbacks and whose writes fail.
    static SettingsClass &cls(const QString &className);
    // nullptr for an unknown class.
    static SettingsClass *find(const QString &className);

    // Field access by name: invalid QVariant / false for unknown class or field.
    static QVariant get(const QString &className, const QString &field);
    static bool set(const QString &className, const QString &field, const QVariant &value);
    static bool has(const QString &className, const QString &field);

    // Every class back to its built-in defaults; fields added at run time are
    // kept (at their own first values). Tests call this between cases.
    static void resetToDefaults();

    // An independent copy of every class, for a worker's run.
    static SettingsModule snapshot();

    // A fresh module with the built-in defaults (what `module()` starts as).
    static SettingsModule makeDefaults();

    // Classes the settings file writes but never reads back ("About", "Version").
    static bool isProgramIdentityClass(const QString &className);
    // The AI key fields kept out of the settings file: "openai_api_key",
    // "gemini_api_key", "claude_api_key" (all in class "AI").
    static const QStringList &apiKeyFields();

    // The interface font size in points, whether the field holds 11 or "11".
    static int fontSize();

    // Typed shortcuts to the classes (same as cls("About") and so on).
    static SettingsClass &About() { return cls(QStringLiteral("About")); }
    static SettingsClass &Version() { return cls(QStringLiteral("Version")); }
    static SettingsClass &Updates() { return cls(QStringLiteral("Updates")); }
    static SettingsClass &AI() { return cls(QStringLiteral("AI")); }
    static SettingsClass &Fonts() { return cls(QStringLiteral("Fonts")); }
    static SettingsClass &Restore() { return cls(QStringLiteral("Restore")); }
    static SettingsClass &Direction() { return cls(QStringLiteral("Direction")); }
    static SettingsClass &Colors() { return cls(QStringLiteral("Colors")); }
    static SettingsClass &Files() { return cls(QStringLiteral("Files")); }
    static SettingsClass &Filters() { return cls(QStringLiteral("Filters")); }
    static SettingsClass &Statistics() { return cls(QStringLiteral("Statistics")); }
    static SettingsClass &Wildcards() { return cls(QStringLiteral("Wildcards")); }
    static SettingsClass &Tags() { return cls(QStringLiteral("Tags")); }
    static SettingsClass &General() { return cls(QStringLiteral("General")); }
    static SettingsClass &Controllers() { return cls(QStringLiteral("Controllers")); }
};

} // namespace lexmera
