// Fields and defaults of the Wordcloud tab's settings module, in the order the
// settings file writes them.
#include "tools/wordcloud/engine/wordcloud_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace wordcloud_settings {

// The scratch pad's sample text; makeDefaults uses it as the default of the Controllers field
// textEditScratchPad.
QString defaultScratchPadText()
{
    return QStringLiteral(
        "Lexmera is a corpus tool for language research, for teaching corpus methods and for "
        "data-driven language learning. It runs on Windows, macOS and Linux. Every corpus it "
        "builds or imports is kept in an SQLite database file.");
}

// Builds a new module on each call, and module() keeps one such module for the process. Each
// declare call adds one field with its type and default, and returns the class again, so the calls
// chain.
SettingsModule makeDefaults()
{
    // Starts from the search-tab module named wordcloud_settings. Its Preferences and Controllers
    // classes must already exist, since the result of find is dereferenced at once.
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("wordcloud_settings"), {false, false, false, false});
    // The default of colormap_type is the same family name that WidgetColorOptions passes to
    // set_colormap_types when it is built.
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("comboBoxLayout"), FieldType::Text, QStringLiteral("Spiral"))
        .declare(QStringLiteral("spinBoxMargin"), FieldType::Integer, 5)
        .declare(QStringLiteral("doubleSpinBoxCanvasScaler"), FieldType::Real, 1.2)
        .declare(QStringLiteral("checkBoxShowColorPerceptionallySequential"), FieldType::Boolean,
                 true)
        .declare(QStringLiteral("checkBoxShowColorSequential"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowColorQualitative"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxShowMasksDefault"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowMasksRegular"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowMasksBrands"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowMasksSolid"), FieldType::Boolean, true)
        .declare(QStringLiteral("colormap_type"), FieldType::Text,
                 QStringLiteral("Perceptually Uniform Sequential"))
        .declare(QStringLiteral("plainTextEditSystemPrompt"), FieldType::Text,
                 QStringLiteral("You are a helpful assistant."));
    // Several text defaults must equal a combo-box item: "Max-0" is one of the five ranges
    // WidgetColorOptions adds, "Power transform (1.0)" is the item WidgetFontOptions builds from
    // "1.0", and "cividis" is the theme WidgetColorOptions selects by default. The colour labels
    // hold "#rrggbb" text, which colorFromSetting reads with alpha 255; a colour chosen in the
    // dialog is written back as "#rrggbbaa". Exactly one radioButtonUse flag defaults to true. The
    // generator's constructor may rewrite fontComboBox.
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("comboBoxSource"), FieldType::Text, QStringLiteral("Scratchpad"))
        .declare(QStringLiteral("spinBoxMaxWords"), FieldType::Integer, 200)
        .declare(QStringLiteral("comboBoxLabel"), FieldType::Text, QStringLiteral("Word"))
        .declare(QStringLiteral("comboBoxValue"), FieldType::Text, QStringLiteral("Freq"))
        .declare(QStringLiteral("checkBoxAISearch"), FieldType::Boolean, false)
        .declare(QStringLiteral("lineEditAIPrompt"), FieldType::Text, QString())
        .declare(QStringLiteral("textEditScratchPad"), FieldType::Text, defaultScratchPadText())
        .declare(QStringLiteral("fontComboBox"), FieldType::Text, QStringLiteral("Arial"))
        .declare(QStringLiteral("spinBoxFontMinSize"), FieldType::Integer, 1)
        .declare(QStringLiteral("spinBoxFontMaxSize"), FieldType::Integer, 100)
        .declare(QStringLiteral("comboBoxScalingFactor"), FieldType::Text,
                 QStringLiteral("Power transform (1.0)"))
        .declare(QStringLiteral("checkBoxUseLogScaling"), FieldType::Boolean, false)
        .declare(QStringLiteral("comboBoxColorTheme"), FieldType::Text, QStringLiteral("cividis"))
        .declare(QStringLiteral("labelTextColorSetting"), FieldType::Text,
                 QStringLiteral("#000000"))
        .declare(QStringLiteral("comboBoxColorRange"), FieldType::Text, QStringLiteral("Max-0"))
        .declare(QStringLiteral("labelBackgroundColorSetting"), FieldType::Text,
                 QStringLiteral("#ffffff"))
        .declare(QStringLiteral("checkBoxUseTransparentBackground"), FieldType::Boolean, false)
        .declare(QStringLiteral("labelMaskOutlineColorSetting"), FieldType::Text,
                 QStringLiteral("#000000"))
        .declare(QStringLiteral("radioButtonUseThemeColors"), FieldType::Boolean, true)
        .declare(QStringLiteral("radioButtonUseTextColors"), FieldType::Boolean, false)
        .declare(QStringLiteral("radioButtonUseMaskColors"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxUseMask"), FieldType::Boolean, false)
        .declare(QStringLiteral("comboBoxMaskName"), FieldType::Text,
                 QStringLiteral("default/cloud.svg"))
        .declare(QStringLiteral("lineEditSearch"), FieldType::Text, QString())
        .declare(QStringLiteral("lineEdit"), FieldType::Text, QString())
        .declare(QStringLiteral("checkBoxShowOutline"), FieldType::Boolean, false)
        .declare(QStringLiteral("spinBoxOutlineWidth"), FieldType::Integer, 2)
        .declare(QStringLiteral("checkBoxMaskIsTransparent"), FieldType::Boolean, false);
    // Returned by value, so each caller gets a module of its own.
    return settings;
}

// Built from makeDefaults on the first call; C++ runs this static initialisation once, even under
// concurrent first calls. Every later call returns the same object, so a value set through it, as
// color_picker does, is seen by every later reader.
SettingsModule &module()
{
    static SettingsModule settings = makeDefaults();
    return settings;
}

} // namespace wordcloud_settings
} // namespace lexmera
