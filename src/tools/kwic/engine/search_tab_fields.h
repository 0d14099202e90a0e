// Fields that every search tab's settings module shares: the "AI Search"
// system prompt, the search bar options and, for the tabs with a list type,
// the list-type pair. Each tool's settings module declares them through these
// helpers and adds its own fields after them. Header only, so every tool
// engine can use it without linking the KWIC engine.
#pragma once

#include "base/settings_class.h"

#include <QString>
#include <QStringList>

namespace lexmera {

// The default system prompt of "AI Search", shared by the analysis tabs.
inline QString defaultAiSearchSystemPrompt()
{
    return QStringLiteral("Convert the user's request into a simple search query for a corpus "
                          "tool.\n"
                          "\n"
                          "Output only words or phrases, with no explanation.\n"
                          "Do not output SQL, JSON, labels, bullets, or full sentences.\n"
                          "If the user gives a single word or phrase, return it unchanged.\n"
                          "If the user asks for alternatives, separate them with |.\n"
                          "Preserve multi-word phrases when they should stay together.\n"
                          "\n"
                          "Examples:\n"
                          "past tense of go -> went\n"
                          "words meaning big -> large | huge | enormous\n"
                          "climate change -> climate change\n"
                          "dog, cat, rabbit -> dog | cat | rabbit\n");
}

// comboBoxListTypes (list types of the target corpus) and comboBoxListType.
inline void declareListTypeFields(SettingsClass &preferences)
{
    preferences.declare(QStringLiteral("comboBoxListTypes"), FieldType::TextList, QStringList())
        .declare(QStringLiteral("comboBoxListType"), FieldType::Text, QString());
}

inline void declareSystemPromptField(SettingsClass &preferences)
{
    preferences.declare(QStringLiteral("plainTextEditSystemPrompt"), FieldType::Text,
                        defaultAiSearchSystemPrompt());
}

// The search bar options; KWIC, Plot and File View add "Full Regex".
inline void declareSearchBarFields(SettingsClass &controllers, bool withFullRegex)
{
    controllers.declare(QStringLiteral("comboBoxSearchTerm"), FieldType::Text, QString())
        .declare(QStringLiteral("checkBoxWords"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxCase"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxRegex"), FieldType::Boolean, false);
    if (withFullRegex)
        controllers.declare(QStringLiteral("checkBoxFullRegex"), FieldType::Boolean, false);
    controllers.declare(QStringLiteral("checkBoxAdvSearch"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxAISearch"), FieldType::Boolean, false);
}

// What a tab's settings module holds of the shared fields.
struct SearchTabShape
{
    bool systemPrompt = true; // "AI Search" prompt in Preferences
    bool listType = true;     // list-type pair in Preferences
    bool searchBar = true;    // search bar options in Controllers
    bool fullRegex = false;   // "Full Regex" among them
};

// A module with the classes Preferences and Controllers and the shared fields
// of SHAPE; the tool adds its own fields after them.
inline SettingsModule makeSearchTabSettings(const QString &moduleName, SearchTabShape shape)
{
    SettingsModule settings(moduleName);
    SettingsClass &preferences = settings.addClass(QStringLiteral("Preferences"));
    SettingsClass &controllers = settings.addClass(QStringLiteral("Controllers"));
    if (shape.systemPrompt)
        declareSystemPromptField(preferences);
    if (shape.listType)
        declareListTypeFields(preferences);
    if (shape.searchBar)
        declareSearchBarFields(controllers, shape.fullRegex);
    return settings;
}

} // namespace lexmera
