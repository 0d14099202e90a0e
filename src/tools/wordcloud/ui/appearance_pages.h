// The colour and font pages of the Wordcloud's "Appearance" tool box.
// WidgetColorOptions chooses where the words' colours come from (a colour
// map, one text colour or the mask's colours), the colour map and its range,
// the background and the mask outline colour; WidgetFontOptions the font
// family, the size range and the scaling of the values. Both write the
// Wordcloud Controllers through their bindings; the generator reads them at
// Start. The tool box fills their slow lists lazily. Interface thread only.
#pragma once

#include "base/get_base_names.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace lexmera {

class SettingsIO;

// A colour setting as a colour: "#rrggbb", or "#rrggbbaa" with the alpha
// last (QColor would read eight digits as alpha first). Any other text gives
// opaque black.
QColor colorFromSetting(const QString &text);
// The colour as "#rrggbbaa" in lower case.
QString colorToSetting(const QColor &color);

class WidgetColorOptions : public QWidget
{
    Q_OBJECT
public:
    // PATHS gives the resource tree whose "colormaps" folder holds the
    // preview strips.
    explicit WidgetColorOptions(QWidget *parent = nullptr,
                                const GetBaseNames &paths = GetBaseNames());

    // Enables the controls of the chosen colour source; runs on a click of
    // one of the three radio buttons (until then every control is enabled).
    void set_theme();
    // "fg" (text), "bg" (background) or "outline": opens the colour dialog
    // (alpha shown, starting from white); a chosen colour goes to the swatch
    // and, as "#rrggbbaa", to its setting; Cancel changes nothing.
    void color_picker(const QString &which);
    // Refills comboBoxColorTheme with every map of FAMILIES, in order, that
    // has a preview strip, then selects DEFAULTNAME (none when not offered).
    void set_colormap_types(const QStringList &families, const QString &defaultName);
    // The three swatches show their stored colours (the binding leaves them).
    void paintSwatches();

    QRadioButton *radioButtonUseThemeColors;
    QRadioButton *radioButtonUseTextColors;
    QRadioButton *radioButtonUseMaskColors;
    QComboBox *comboBoxColorTheme;
    QComboBox *comboBoxColorRange;
    QLabel *labelTextColorSetting;
    QPushButton *pushButtonTextChooseColor;
    QLabel *labelBackgroundColorSetting;
    QPushButton *pushButtonBackgroundChooseColor;
    QCheckBox *checkBoxUseTransparentBackground;
    QLabel *labelMaskOutlineColorSetting;
    QPushButton *pushButtonMaskOutlineChooseColor;
    SettingsIO *settingsIO;

signals:
    void valueChanged(QWidget *control);

private:
    void paintSwatch(QLabel *swatch, const QColor &color);

    GetBaseNames m_paths;
};

class WidgetFontOptions : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetFontOptions(QWidget *parent = nullptr);

    // Appends every family of Qt's font database, in its order, each item
    // drawn in its own typeface.
    void add_fonts();

    QComboBox *fontComboBox;
    QSpinBox *spinBoxFontMinSize;
    QSpinBox *spinBoxFontMaxSize;
    QComboBox *comboBoxScalingFactor;
    QCheckBox *checkBoxUseLogScaling;
    SettingsIO *settingsIO;

signals:
    void valueChanged(QWidget *control);
};

} // namespace lexmera
