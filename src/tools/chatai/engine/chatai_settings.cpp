// Fields and defaults of the ChatAI tab's settings module.
#include "tools/chatai/engine/chatai_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace chatai_settings {

// Default text of the plainTextEditSystemPrompt preference.
QString defaultSystemPrompt()
{
    return QStringLiteral(
        "You are a helpful assistant for corpus analysis and related language questions.\n"
        "\n"
        "If the user's message includes source data, base your answer on that source data, "
        "prioritize direct evidence, and do not claim the source shows something unless it "
        "actually does.\n"
        "If the source data is limited, unclear, or mixed, say so plainly.\n"
        "If no source data is supplied, answer normally as a concise, helpful assistant.\n"
        "When possible, distinguish direct observations from interpretation.\n");
}

// Default entries of comboBoxSources; the comboBoxSource default "KWIC" is the first of them.
QStringList defaultSources()
{
    return {QStringLiteral("KWIC"),    QStringLiteral("File View"), QStringLiteral("Cluster"),
            QStringLiteral("N-Gram"),  QStringLiteral("Collocate"), QStringLiteral("Word"),
            QStringLiteral("Keyword"), QStringLiteral("Wordcloud")};
}

// Starts from the shared search-tab settings, then adds the ChatAI fields to its Preferences and
// Controllers groups; find returns a group pointer and each declare returns the group, so the
// calls chain.
SettingsModule makeDefaults()
{
    using T = FieldType;
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("chatai_settings"), {false, false, false, false});
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("plainTextEditSystemPrompt"), T::Text, defaultSystemPrompt())
        .declare(QStringLiteral("checkBoxShowWarnings"), T::Boolean, false);
    // The two context radio buttons default to rolling on and remove off; comboBoxCustomPrompts
    // maps prompt names to text, holding only "None" with empty text, which matches the
    // comboBoxCustomPrompt default.
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("radioButtonContextRemove"), T::Boolean, false)
        .declare(QStringLiteral("radioButtonContextRolling"), T::Boolean, true)
        .declare(QStringLiteral("textEdit"), T::Text, QString())
        .declare(QStringLiteral("checkBoxMaxTokens"), T::Boolean, false)
        .declare(QStringLiteral("spinBoxMaxTokens"), T::Integer, 100)
        .declare(QStringLiteral("checkBoxTempOn"), T::Boolean, false)
        .declare(QStringLiteral("spinBoxTemp"), T::Real, 0.7)
        .declare(QStringLiteral("checkBoxStreamResponse"), T::Boolean, true)
        .declare(QStringLiteral("comboBoxSources"), T::TextList, defaultSources())
        .declare(QStringLiteral("checkBoxUseSource"), T::Boolean, false)
        .declare(QStringLiteral("comboBoxSource"), T::Text, QStringLiteral("KWIC"))
        .declare(QStringLiteral("comboBoxCustomPrompt"), T::Text, QStringLiteral("None"))
        .declare(QStringLiteral("comboBoxCustomPrompts"), T::Map,
                 QVariantMap{{QStringLiteral("None"), QString()}});
    return settings;
}

// The function-local static is built from makeDefaults on the first call only, and every caller
// gets the same instance afterwards.
SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace chatai_settings
} // namespace lexmera
