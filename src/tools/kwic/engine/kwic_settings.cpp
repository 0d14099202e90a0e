// Fields and defaults of the KWIC tab's settings module. Preferences follow
// the settings page, Controllers the search bar; each field bears the object
// name of the control that edits it, so the binding and the settings file
// find it by that name.
#include "tools/kwic/engine/kwic_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

#include <QRegularExpression>

namespace lexmera {
namespace kwic_settings {

namespace {

void declarePreferences(SettingsClass &p)
{
    // In the page's order, which the settings file keeps.
    p.declare(QStringLiteral("checkBoxHideFileName"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxHideHit"), FieldType::Boolean, false)
        .declare(QStringLiteral("labelLevelColor1"), FieldType::Text, QString(kDefaultLevelColor1))
        .declare(QStringLiteral("labelLevelColor2"), FieldType::Text, QString(kDefaultLevelColor2))
        .declare(QStringLiteral("labelLevelColor3"), FieldType::Text, QString(kDefaultLevelColor3))
        .declare(QStringLiteral("comboBoxPageSize"), FieldType::Text, QStringLiteral("100 hits"))
        .declare(QStringLiteral("spinBoxFileColumnSize"), FieldType::Integer, 100);
    declareListTypeFields(p);
    p.declare(QStringLiteral("checkBoxVideoLinkInBrowser"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowImageGallery"), FieldType::Boolean, false);
    declareSystemPromptField(p);
}

void declareControllers(SettingsClass &c)
{
    // The shared fields come first (search box and options); the KWIC bar
    // adds its own after them.
    c.declare(QStringLiteral("comboBoxSort1"), FieldType::Text, QStringLiteral("1R"))
        .declare(QStringLiteral("comboBoxSort2"), FieldType::Text, QStringLiteral("2R"))
        .declare(QStringLiteral("comboBoxSort3"), FieldType::Text, QStringLiteral("3R"))
        .declare(QStringLiteral("comboBoxSortOption"), FieldType::Text,
                 QStringLiteral("Sort to right"))
        .declare(QStringLiteral("comboBoxSortStyle"), FieldType::Text,
                 QStringLiteral("Order by freq"))
        .declare(QStringLiteral("comboBoxRandomSetSize"), FieldType::Text,
                 QStringLiteral("All hits"))
        .declare(QStringLiteral("spinBoxContextSize"), FieldType::Integer, 10)
        .declare(QStringLiteral("checkboxGroupKPFSingletons"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkboxCollapseKPFGroups"), FieldType::Boolean, false);
}

} // namespace

SettingsModule makeDefaults()
{
    SearchTabShape shape;
    shape.systemPrompt = false; // declared in the page's order below
    shape.listType = false;
    shape.fullRegex = true;
    SettingsModule settings = makeSearchTabSettings(QStringLiteral("kwic_settings"), shape);
    declarePreferences(*settings.find(QStringLiteral("Preferences")));
    declareControllers(*settings.find(QStringLiteral("Controllers")));
    return settings;
}

SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

SettingsClass &Preferences()
{
    return *module().find(QStringLiteral("Preferences"));
}

SettingsClass &Controllers()
{
    return *module().find(QStringLiteral("Controllers"));
}

QString htmlColor(const QString &value, const QString &fallback)
{
    static const QRegularExpression hexColor(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return hexColor.match(value).hasMatch() ? value : fallback;
}

} // namespace kwic_settings
} // namespace lexmera
