// The colour and font pages of the Wordcloud's appearance tool box: colours
// picked in the dialog and stored with the alpha last, the colour-map list
// built from the preview strips present, the colour sources' controls and the
// scaling choices.
#include "tools/wordcloud/ui/appearance_pages.h"

#include "widgets/settings_io.h"
#include "wordcloud_ui_support.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

class AppearancePagesTest : public WordcloudUiTest
{
protected:
    // The colour in the middle of a swatch as drawn.
    static QColor swatchColor(QLabel *swatch)
    {
        // The fixed 30 by 20 size gives the label a non-empty area to grab, and the centre pixel
        // keeps the sample away from anything drawn at the edges.
        swatch->resize(30, 20);
        const QImage image = swatch->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
};

TEST_F(AppearancePagesTest, ColourSettingsWithAlphaLastAreReadBack)
{
    // Each row pairs a stored string with the colour it must read back as: eight hex digits are
    // read with the alpha in the last two (0x80 for the third row), six digits get an opaque alpha
    // of 255, and text that does not parse gives opaque black.
    const struct
    {
        QString setting;
        QColor color;
    } rows[] = {
        {"#ff0000ff", QColor(255, 0, 0, 255)},
        {"#336699", QColor(0x33, 0x66, 0x99, 255)},
        {"#11223380", QColor(0x11, 0x22, 0x33, 0x80)},
        {"bad", QColor(0, 0, 0, 255)},
    };
    for (const auto &row : rows)
        EXPECT_EQ(colorFromSetting(row.setting), row.color) << row.setting.toStdString();
    // Writing runs the other way: AB, CD, EF with alpha 0x12 gives lower-case hex with the alpha
    // appended as the last two digits.
    EXPECT_EQ(colorToSetting(QColor(0xAB, 0xCD, 0xEF, 0x12)), "#abcdef12");
}

TEST_F(AppearancePagesTest, PickedRedIsStoredAndShownAgainFromTheSettings)
{
    WidgetColorOptions page(nullptr, *paths);
    EXPECT_TRUE(page.settingsIO->setValues()) << "every bound control has its setting";
    // The handler runs when the colour dialog opens. It checks that the dialog starts from white
    // with the alpha channel offered, then accepts pure red.
    answerNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->currentColor(), QColor(Qt::white));
        EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
        dialog->setCurrentColor(QColor(255, 0, 0));
        dialog->accept();
    });
    page.pushButtonTextChooseColor->click();
    // Opaque red is stored as ff0000 followed by the alpha ff.
    EXPECT_EQ(wordcloudControllers().toString("labelTextColorSetting"), "#ff0000ff");
    EXPECT_EQ(swatchColor(page.labelTextColorSetting), QColor(255, 0, 0));

    // A second page built over the same paths has only the stored setting to go on, so its red
    // swatch shows the value was read back.
    WidgetColorOptions again(nullptr, *paths);
    EXPECT_EQ(swatchColor(again.labelTextColorSetting), QColor(255, 0, 0));
}

TEST_F(AppearancePagesTest, CancelKeepsSwatchAndSetting)
{
    // Stored without alpha, so it reads back as opaque green, as the six-digit row of the first
    // test shows.
    wordcloudControllers().set("labelBackgroundColorSetting", "#00ff00");
    WidgetColorOptions page(nullptr, *paths);
    answerNextModal([](QWidget *modal) {
        // The colour is changed before rejecting, so an unchanged setting shows the dialog's
        // choice is dropped on cancel.
        static_cast<QColorDialog *>(modal)->setCurrentColor(QColor(0, 0, 255));
        static_cast<QDialog *>(modal)->reject();
    });
    page.pushButtonBackgroundChooseColor->click();
    EXPECT_EQ(wordcloudControllers().toString("labelBackgroundColorSetting"), "#00ff00");
    EXPECT_EQ(swatchColor(page.labelBackgroundColorSetting), QColor(0, 255, 0));
}

TEST_F(AppearancePagesTest, ColourMapsAreOfferedOnlyWithTheirPreviews)
{
    WidgetColorOptions page(nullptr, *paths);
    // Made with the perceptually uniform family and "cividis" chosen.
    EXPECT_EQ(page.comboBoxColorTheme->count(), 5);
    EXPECT_EQ(page.comboBoxColorTheme->currentText(), "cividis");
    EXPECT_EQ(page.comboBoxColorTheme->iconSize(), QSize(200, 20));

    // The tree holds previews of Greys, Blues, Pastel1 and tab10 only.
    page.set_colormap_types({"Sequential", "Qualitative"}, "cividis");
    QStringList offered;
    for (int i = 0; i < page.comboBoxColorTheme->count(); ++i)
        offered << page.comboBoxColorTheme->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Greys", "Blues", "Pastel1", "tab10"}));
    EXPECT_EQ(page.comboBoxColorTheme->currentIndex(), -1);
    EXPECT_EQ(wordcloudControllers().toString("comboBoxColorTheme"), "");

    // When the requested map is on offer it is selected and written to the setting.
    page.set_colormap_types({"Qualitative"}, "tab10");
    EXPECT_EQ(wordcloudControllers().toString("comboBoxColorTheme"), "tab10");
}

TEST_F(AppearancePagesTest, ColourSourceEnablesItsOwnControls)
{
    WidgetColorOptions page(nullptr, *paths);
    page.show();
    for (QWidget *w : std::initializer_list<QWidget *>{
             page.comboBoxColorTheme, page.labelTextColorSetting, page.pushButtonTextChooseColor})
        EXPECT_TRUE(w->isEnabled()) << "all enabled until the first click";

    // Each row gives the radio to click and whether the text-colour controls and the theme box
    // must be enabled after the click. Mask colours disables both.
    const struct
    {
        QRadioButton *radio;
        bool textControls;
        bool theme;
    } rows[] = {
        {page.radioButtonUseMaskColors, false, false},
        {page.radioButtonUseTextColors, true, false},
        {page.radioButtonUseThemeColors, false, true},
    };
    for (const auto &row : rows) {
        row.radio->click();
        EXPECT_EQ(page.labelTextColorSetting->isEnabled(), row.textControls)
            << row.radio->text().toStdString();
        EXPECT_EQ(page.pushButtonTextChooseColor->isEnabled(), row.textControls);
        EXPECT_EQ(page.comboBoxColorTheme->isEnabled(), row.theme);
        // The click also stores true under the radio's object name.
        EXPECT_TRUE(wordcloudControllers().toBool(row.radio->objectName()));
    }
}

TEST_F(AppearancePagesTest, FontPageOffersSevenScalingsAndItsRanges)
{
    WidgetFontOptions page;
    EXPECT_TRUE(page.settingsIO->setValues());
    // Seven entries run from a power of 0.5 to 2.0, and the middle one, 1.0, is the default.
    ASSERT_EQ(page.comboBoxScalingFactor->count(), 7);
    EXPECT_EQ(page.comboBoxScalingFactor->itemText(0), "Power transform (0.5)");
    EXPECT_EQ(page.comboBoxScalingFactor->itemText(6), "Power transform (2.0)");
    EXPECT_EQ(page.comboBoxScalingFactor->currentText(), "Power transform (1.0)");
    EXPECT_EQ(page.spinBoxFontMinSize->maximum(), 99);
    EXPECT_EQ(page.spinBoxFontMaxSize->maximum(), 9999);
    EXPECT_EQ(page.fontComboBox->count(), 0) << "the families come when the page opens";

    // Once add_fonts fills the box, each entry carries its font under FontRole, with a family
    // equal to the entry's text.
    page.add_fonts();
    ASSERT_GT(page.fontComboBox->count(), 0);
    const QString family = page.fontComboBox->itemText(0);
    EXPECT_EQ(page.fontComboBox->itemData(0, Qt::FontRole).value<QFont>().family(), family);
}

} // namespace
