// The Wordcloud's settings module and page (defaults, Reset against the
// snapshot of the last filling, Apply) and its image view (Home, Pan and
// Zoom only, an empty read-out, a blank canvas after clearing).
#include "tools/wordcloud/ui/wordcloud_settings_viewer.h"

#include "tools/wordcloud/ui/wordcloud_viewer.h"
#include "widgets/settings_io.h"
#include "wordcloud_ui_support.h"

#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace lexmera;
using namespace lexmera::testing;

namespace {

// Stands in for the settings page's host: close_dialog only counts its calls, so the test can
// check that Apply asks for the dialog to close exactly once.
class FakeHost : public QDialog, public SettingsPageHost
{
public:
    void close_dialog() override { ++closes; }
    int closes = 0;
};

using WordcloudSettingsTest = WordcloudUiTest;

TEST_F(WordcloudSettingsTest, DefaultsOfAFirstStart)
{
    // makeDefaults builds a fresh module instead of reading the shared one, so values changed by
    // the fixture or by other tests cannot show up here.
    const SettingsModule fresh = wordcloud_settings::makeDefaults();
    // Each row names a settings class, a field and its expected default; the field name is
    // streamed on failure to show which row broke.
    const struct
    {
        const char *cls, *field;
        QVariant value;
    } rows[] = {
        {"Preferences", "comboBoxLayout", "Spiral"},
        {"Preferences", "spinBoxMargin", 5},
        {"Preferences", "doubleSpinBoxCanvasScaler", 1.2},
        {"Preferences", "checkBoxShowColorPerceptionallySequential", true},
        {"Preferences", "checkBoxShowColorSequential", true},
        {"Preferences", "checkBoxShowColorQualitative", false},
        {"Preferences", "checkBoxShowMasksDefault", true},
        {"Preferences", "checkBoxShowMasksBrands", true},
        {"Preferences", "colormap_type", "Perceptually Uniform Sequential"},
        {"Preferences", "plainTextEditSystemPrompt", "You are a helpful assistant."},
        {"Controllers", "comboBoxSource", "Scratchpad"},
        {"Controllers", "spinBoxMaxWords", 200},
        {"Controllers", "comboBoxLabel", "Word"},
        {"Controllers", "comboBoxValue", "Freq"},
        {"Controllers", "checkBoxAISearch", false},
        {"Controllers", "lineEditAIPrompt", ""},
        {"Controllers", "fontComboBox", "Arial"},
        {"Controllers", "spinBoxFontMinSize", 1},
        {"Controllers", "spinBoxFontMaxSize", 100},
        {"Controllers", "comboBoxScalingFactor", "Power transform (1.0)"},
        {"Controllers", "comboBoxColorTheme", "cividis"},
        {"Controllers", "comboBoxColorRange", "Max-0"},
        {"Controllers", "labelTextColorSetting", "#000000"},
        {"Controllers", "labelBackgroundColorSetting", "#ffffff"},
        {"Controllers", "checkBoxUseMask", false},
        {"Controllers", "comboBoxMaskName", "default/cloud.svg"},
        {"Controllers", "lineEditSearch", ""},
        {"Controllers", "lineEdit", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(fresh.get(row.cls, row.field), row.value) << row.field;
    // The scratch pad's default text is checked only by its sentence count: splitting on ". " and
    // dropping empty parts must give three pieces.
    const QStringList text =
        fresh.get("Controllers", "textEditScratchPad").toString().split(". ", Qt::SkipEmptyParts);
    EXPECT_EQ(text.size(), 3);

    // The settings file writes the fields in the table's order.
    QStringList order;
    // snapshot yields pairs whose first member is the field name, in stored order, which is the
    // order the settings file is written in.
    for (const auto &field : fresh.find("Controllers")->snapshot())
        order << field.first;
    // textEditScratchPad must come seventh, right after the AI prompt field, and ahead of the font
    // fields that follow in the defaults table.
    EXPECT_EQ(order.mid(0, 7),
              (QStringList{"comboBoxSource", "spinBoxMaxWords", "comboBoxLabel", "comboBoxValue",
                           "checkBoxAISearch", "lineEditAIPrompt", "textEditScratchPad"}));
    EXPECT_EQ(order.indexOf("lineEditSearch") + 1, order.indexOf("lineEdit"));
    EXPECT_EQ(order.last(), "checkBoxMaskIsTransparent");
}

TEST_F(WordcloudSettingsTest, ResetReturnsToTheLastFilling)
{
    FakeHost host;
    // The page is a child of the host, so it is deleted with the host at the end of the test.
    auto *page = new WordcloudSettingsViewer(&host);
    // setValues fills the widgets from the stored settings; this filling is the snapshot that
    // Reset later returns to.
    EXPECT_TRUE(page->settingsIO->setValues());
    EXPECT_EQ(page->spinBoxMargin->value(), 5);
    EXPECT_EQ(page->doubleSpinBoxCanvasScaler->decimals(), 2);
    EXPECT_EQ(page->plainTextEditSystemPrompt->toPlainText(), "You are a helpful assistant.");

    page->spinBoxMargin->setValue(8);
    // A widget change is written straight into Preferences, before any Apply.
    EXPECT_EQ(wordcloudPreferences().toInt("spinBoxMargin"), 8) << "written at once";
    // Reset restores both the widget and the stored value to the snapshot, here 5.
    page->pushButtonReset->click();
    EXPECT_EQ(page->spinBoxMargin->value(), 5);
    EXPECT_EQ(wordcloudPreferences().toInt("spinBoxMargin"), 5);

    page->spinBoxMargin->setValue(8);
    // setupInterface takes a new snapshot that now holds 8, so the Reset that follows keeps 8
    // rather than going back to 5.
    page->setupInterface(); // the page shown again
    page->pushButtonReset->click();
    EXPECT_EQ(page->spinBoxMargin->value(), 8);

    // Apply must emit updateSettings once, with the module name "wordcloud" as its first argument,
    // and ask the host to close.
    QSignalSpy applied(page, &SettingsPage::updateSettings);
    page->applyButton()->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).at(0).toString(), "wordcloud");
    EXPECT_EQ(host.closes, 1);
}

TEST_F(WordcloudSettingsTest, ViewerOffersHomePanZoomAndKeepsItsReadoutEmpty)
{
    wordcloud::Viewer viewer;
    QStringList tools;
    // A button counts only if it has a default action and its visibility matches the toolbar's, so
    // hidden tools are left out whether or not the toolbar itself is shown.
    for (QToolButton *button : viewer.toolbar->findChildren<QToolButton *>()) {
        if (button->defaultAction() && button->isVisible() == viewer.toolbar->isVisible())
            tools << button->defaultAction()->text();
    }
    EXPECT_EQ(tools, (QStringList{"Home", "Pan", "Zoom"}));

    viewer.resize(400, 300);
    viewer.show();
    // A 200 by 100 black image; moving the mouse over it must leave the coordinate read-out empty.
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    viewer.show_wordcloud(image);
    QWidget *canvas = viewer.figureCanvas->viewport();
    QTest::mouseMove(canvas, QPoint(100, 100));
    QTest::mouseMove(canvas, QPoint(150, 120));
    EXPECT_TRUE(viewer.labelReadout->text().isEmpty());

    // Zoom on a rectangle, then Home back to the whole image.
    const QTransform fitted = viewer.figureCanvas->transform();
    viewer.actionZoom->trigger();
    // A 60 by 40 rectangle is smaller than the viewport, so zooming to it must raise the
    // horizontal scale m11.
    viewer.figureCanvas->zoomTo(QRect(150, 120, 60, 40));
    EXPECT_GT(viewer.figureCanvas->transform().m11(), fitted.m11());
    // Pan and Zoom exclude each other: Pan unchecks Zoom and switches the view to hand-drag
    // scrolling.
    viewer.actionPan->trigger();
    EXPECT_FALSE(viewer.actionZoom->isChecked());
    EXPECT_EQ(viewer.figureCanvas->dragMode(), QGraphicsView::ScrollHandDrag);
    viewer.actionHome->trigger();
    EXPECT_DOUBLE_EQ(viewer.figureCanvas->transform().m11(), fitted.m11());

    // After clear, the viewport is grabbed and every third pixel in each direction is compared
    // with the top-left one; any difference means part of the image is still drawn.
    viewer.clear();
    const QImage blank = viewer.figureCanvas->viewport()->grab().toImage();
    const QRgb first = blank.pixel(0, 0);
    bool uniform = true;
    for (int y = 0; y < blank.height() && uniform; y += 3)
        for (int x = 0; x < blank.width() && uniform; x += 3)
            uniform = blank.pixel(x, y) == first;
    EXPECT_TRUE(uniform) << "the canvas is blank after clearing";
    // The scene itself must also hold no items after clearing.
    EXPECT_TRUE(viewer.figure->items().isEmpty());
}

} // namespace
