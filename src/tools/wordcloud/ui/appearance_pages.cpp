// The colour and font pages of the Wordcloud's appearance tool box.
#include "tools/wordcloud/ui/appearance_pages.h"

#include "tools/wordcloud/engine/colormaps.h"
#include "tools/wordcloud/engine/word_cloud_generator.h"
#include "tools/wordcloud/engine/wordcloud_settings.h"
#include "widgets/bold_label.h"
#include "widgets/settings_io.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace lexmera {

namespace {

// Each call looks up the Controllers class in the process-wide module. Both pages and their
// SettingsIO objects read and write this one class.
SettingsClass *controllers()
{
    return wordcloud_settings::module().find(QStringLiteral("Controllers"));
}

// A boxed three-space label whose background shows a colour. Its object name is also the settings
// key that paintSwatches reads and color_picker writes.
QLabel *makeSwatch(const QString &objectName)
{
    auto *swatch = new QLabel(QStringLiteral("   "));
    swatch->setObjectName(objectName);
    swatch->setFrameShape(QFrame::Box);
    return swatch;
}

} // namespace

// Six hex digits give alpha 255 and eight use the stored alpha: "#ff000080" → (255, 0, 0, 128).
// Text of any other length gives opaque black through hex_to_rgb.
QColor colorFromSetting(const QString &text)
{
    const tessivox::Color c = hex_to_rgb(text);
    return QColor(c.r, c.g, c.b, c.hasAlpha ? c.a : 255);
}

// Always writes eight hex digits, alpha included: opaque red becomes "#ff0000ff", which
// colorFromSetting reads back as the same colour.
QString colorToSetting(const QColor &color)
{
    return QStringLiteral("#%1%2%3%4")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .arg(color.alpha(), 2, 16, QLatin1Char('0'))
        .toLower();
}

// Builds the colour page, where each control's object name equals its Controllers key. m_paths is
// kept for the preview images that set_colormap_types looks up.
WidgetColorOptions::WidgetColorOptions(QWidget *parent, const GetBaseNames &paths)
    : QWidget(parent), m_paths(paths)
{
    radioButtonUseThemeColors = new QRadioButton(QStringLiteral("Color theme"));
    radioButtonUseThemeColors->setObjectName(QStringLiteral("radioButtonUseThemeColors"));
    radioButtonUseTextColors = new QRadioButton(QStringLiteral("Text color"));
    radioButtonUseTextColors->setObjectName(QStringLiteral("radioButtonUseTextColors"));
    radioButtonUseMaskColors = new QRadioButton(QStringLiteral("Mask color (if available)"));
    radioButtonUseMaskColors->setObjectName(QStringLiteral("radioButtonUseMaskColors"));
    // A QButtonGroup is exclusive by default, so checking one source unchecks the other two. The
    // page owns the group.
    auto *sources = new QButtonGroup(this);
    for (QRadioButton *radio :
         {radioButtonUseThemeColors, radioButtonUseTextColors, radioButtonUseMaskColors})
        sources->addButton(radio);

    comboBoxColorTheme = new QComboBox;
    comboBoxColorTheme->setObjectName(QStringLiteral("comboBoxColorTheme"));
    comboBoxColorRange = new QComboBox;
    comboBoxColorRange->setObjectName(QStringLiteral("comboBoxColorRange"));
    // These texts are the values of comboBoxColorRange, whose default "Max-0" is one of them.
    comboBoxColorRange->addItems({QStringLiteral("Random"), QStringLiteral("Max-0"),
                                  QStringLiteral("Max-Min"), QStringLiteral("0-Max"),
                                  QStringLiteral("Min-Max")});

    labelTextColorSetting = makeSwatch(QStringLiteral("labelTextColorSetting"));
    pushButtonTextChooseColor = new QPushButton(QStringLiteral("Choose"));
    pushButtonTextChooseColor->setObjectName(QStringLiteral("pushButtonTextChooseColor"));
    labelBackgroundColorSetting = makeSwatch(QStringLiteral("labelBackgroundColorSetting"));
    pushButtonBackgroundChooseColor = new QPushButton(QStringLiteral("Choose"));
    pushButtonBackgroundChooseColor->setObjectName(
        QStringLiteral("pushButtonBackgroundChooseColor"));
    checkBoxUseTransparentBackground = new QCheckBox(QStringLiteral("Transparent"));
    checkBoxUseTransparentBackground->setObjectName(
        QStringLiteral("checkBoxUseTransparentBackground"));
    labelMaskOutlineColorSetting = makeSwatch(QStringLiteral("labelMaskOutlineColorSetting"));
    pushButtonMaskOutlineChooseColor = new QPushButton(QStringLiteral("Choose"));
    pushButtonMaskOutlineChooseColor->setObjectName(
        QStringLiteral("pushButtonMaskOutlineChooseColor"));

    // Column 3 stretches, so the swatch and button columns stay narrow. Row 6 takes the spare
    // height and pushes the rows up.
    auto *grid = new QGridLayout(this);
    auto *radios = new QVBoxLayout;
    radios->addWidget(radioButtonUseThemeColors);
    radios->addWidget(radioButtonUseTextColors);
    radios->addWidget(radioButtonUseMaskColors);
    grid->addLayout(radios, 0, 0, 1, 4);
    grid->addWidget(boldLabel(QStringLiteral("Color theme")), 1, 0);
    grid->addWidget(comboBoxColorTheme, 1, 1, 1, 3);
    grid->addWidget(boldLabel(QStringLiteral("Range")), 2, 0);
    grid->addWidget(comboBoxColorRange, 2, 1, 1, 3);
    grid->addWidget(boldLabel(QStringLiteral("Text color")), 3, 0);
    grid->addWidget(labelTextColorSetting, 3, 1);
    grid->addWidget(pushButtonTextChooseColor, 3, 2);
    grid->addWidget(boldLabel(QStringLiteral("Background color")), 4, 0);
    grid->addWidget(labelBackgroundColorSetting, 4, 1);
    grid->addWidget(pushButtonBackgroundChooseColor, 4, 2);
    grid->addWidget(checkBoxUseTransparentBackground, 4, 3);
    grid->addWidget(boldLabel(QStringLiteral("Mask outline color")), 5, 0);
    grid->addWidget(labelMaskOutlineColorSetting, 5, 1);
    grid->addWidget(pushButtonMaskOutlineChooseColor, 5, 2);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(6, 1);

    // Paints from the stored settings, not from any widget, so the swatches show the saved colours
    // as soon as the page exists.
    paintSwatches();

    connect(pushButtonTextChooseColor, &QPushButton::clicked, this,
            [this] { color_picker(QStringLiteral("fg")); });
    connect(pushButtonBackgroundChooseColor, &QPushButton::clicked, this,
            [this] { color_picker(QStringLiteral("bg")); });
    connect(pushButtonMaskOutlineChooseColor, &QPushButton::clicked, this,
            [this] { color_picker(QStringLiteral("outline")); });
    // set_theme runs on clicks only; clicked is not emitted when a button is checked through
    // setChecked.
    for (QRadioButton *radio :
         {radioButtonUseThemeColors, radioButtonUseTextColors, radioButtonUseMaskColors})
        connect(radio, &QRadioButton::clicked, this, &WidgetColorOptions::set_theme);

    // The theme list is filled before settingsIO->setValues runs, so its items already exist when
    // the stored values are applied.
    set_colormap_types({QStringLiteral("Perceptually Uniform Sequential")},
                       QStringLiteral("cividis"));
    settingsIO = new SettingsIO(this, controllers());
    settingsIO->setValues();
}

// Each swatch's object name is the key of its colour, so the three labels need no separate
// mapping.
void WidgetColorOptions::paintSwatches()
{
    for (QLabel *swatch :
         {labelTextColorSetting, labelBackgroundColorSetting, labelMaskOutlineColorSetting})
        paintSwatch(swatch, colorFromSetting(controllers()->toString(swatch->objectName())));
}

void WidgetColorOptions::paintSwatch(QLabel *swatch, const QColor &color)
{
    swatch->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, %4); }")
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue())
                              .arg(color.alpha()));
}

// The text swatch and its button are enabled only for the text source, and the theme combo only
// for the theme source. Choosing mask colours disables both. The background and outline controls
// stay enabled in every case.
void WidgetColorOptions::set_theme()
{
    const bool theme = radioButtonUseThemeColors->isChecked();
    const bool text = radioButtonUseTextColors->isChecked();
    labelTextColorSetting->setEnabled(text);
    pushButtonTextChooseColor->setEnabled(text);
    comboBoxColorTheme->setEnabled(theme);
}

// WHICH is "fg", "bg" or "outline", as the three button lambdas pass it; any other value does
// nothing.
void WidgetColorOptions::color_picker(const QString &which)
{
    QLabel *swatch = which == QLatin1String("fg")        ? labelTextColorSetting
                     : which == QLatin1String("bg")      ? labelBackgroundColorSetting
                     : which == QLatin1String("outline") ? labelMaskOutlineColorSetting
                                                         : nullptr;
    if (!swatch)
        return;
    // The dialog opens on white, not on the stored colour. It shows the alpha channel and uses
    // Qt's own dialog rather than the platform's. Cancelling leaves the swatch and the setting
    // unchanged.
    QColorDialog dialog(Qt::white, this);
    dialog.setWindowTitle(QStringLiteral("Select Color"));
    dialog.setOption(QColorDialog::ShowAlphaChannel);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor color = dialog.selectedColor();
    if (!color.isValid())
        return;
    // Repaints first, then stores the colour in the shared module in colorToSetting's eight-digit
    // form.
    paintSwatch(swatch, color);
    controllers()->set(swatch->objectName(), colorToSetting(color));
}

// Rebuilds the list from scratch. Only map names with a preview image colormaps/<name>.png in the
// resource tree are listed, so a family with none adds nothing.
void WidgetColorOptions::set_colormap_types(const QStringList &families, const QString &defaultName)
{
    comboBoxColorTheme->clear();
    comboBoxColorTheme->setIconSize(QSize(200, 20));
    for (const QString &family : families) {
        for (const QString &name : colormaps::mapNames(family)) {
            const QString preview =
                m_paths.get_resource_path(QStringLiteral("colormaps/%1.png").arg(name));
            if (QFileInfo::exists(preview))
                comboBoxColorTheme->addItem(QIcon(preview), name);
        }
    }
    // findText gives -1 when DEFAULTNAME was not listed, and index -1 leaves no theme selected.
    comboBoxColorTheme->setCurrentIndex(comboBoxColorTheme->findText(defaultName));
}

// Builds the font page, whose object names match Controllers keys. The size boxes are bounded
// separately: minimum 0–99, maximum 0–9999. The defaults 1 and 100 fall inside these ranges.
WidgetFontOptions::WidgetFontOptions(QWidget *parent) : QWidget(parent)
{
    fontComboBox = new QComboBox;
    fontComboBox->setObjectName(QStringLiteral("fontComboBox"));
    spinBoxFontMinSize = new QSpinBox;
    spinBoxFontMinSize->setObjectName(QStringLiteral("spinBoxFontMinSize"));
    spinBoxFontMinSize->setRange(0, 99);
    spinBoxFontMaxSize = new QSpinBox;
    spinBoxFontMaxSize->setObjectName(QStringLiteral("spinBoxFontMaxSize"));
    spinBoxFontMaxSize->setRange(0, 9999);
    comboBoxScalingFactor = new QComboBox;
    comboBoxScalingFactor->setObjectName(QStringLiteral("comboBoxScalingFactor"));
    // Builds the items "Power transform (0.5)" through "Power transform (2.0)". The stored default
    // "Power transform (1.0)" matches the item built from "1.0".
    for (const char *factor : {"0.5", "0.6", "0.7", "0.8", "0.9", "1.0", "2.0"})
        comboBoxScalingFactor->addItem(
            QStringLiteral("Power transform (%1)").arg(QLatin1String(factor)));
    checkBoxUseLogScaling = new QCheckBox(QStringLiteral("Log"));
    checkBoxUseLogScaling->setObjectName(QStringLiteral("checkBoxUseLogScaling"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(boldLabel(QStringLiteral("Font name")), 0, 0);
    grid->addWidget(fontComboBox, 0, 1, 1, 4);
    grid->addWidget(boldLabel(QStringLiteral("Font Size")), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Min.")), 1, 1);
    grid->addWidget(spinBoxFontMinSize, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Max.")), 1, 3);
    grid->addWidget(spinBoxFontMaxSize, 1, 4);
    grid->addWidget(boldLabel(QStringLiteral("Scaling Factor")), 2, 0);
    grid->addWidget(comboBoxScalingFactor, 2, 1, 1, 3);
    grid->addWidget(checkBoxUseLogScaling, 2, 4);
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(3, 1);

    // A SettingsIO of its own, bound to the same Controllers class as the colour page.
    settingsIO = new SettingsIO(this, controllers());
    settingsIO->setValues();
}

// The constructor does not call this, so the font list stays empty until it is called. It appends
// without clearing, so a second call lists every family twice. Each item's FontRole data is the
// family's own font, so the combo can draw the name in that font.
void WidgetFontOptions::add_fonts()
{
    for (const QString &family : QFontDatabase().families()) {
        fontComboBox->addItem(family);
        fontComboBox->setItemData(fontComboBox->count() - 1, QFont(family), Qt::FontRole);
    }
}

} // namespace lexmera
