// The Plot search bar offscreen: the Results Set items, the zoom keys at both
// ends of the range and only where no text control takes them, the colour
// button (cancelled and accepted through the test's chooser, not bound),
// "Sort by" and a click on "Invert Order" starting the search while filling
// and code do not, and the Plot controls staying usable under Full Regex.
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

using plot::Controller;

class PlotControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plot_settings::module().resetToDefaults();
        Controller::setColorChooser(nullptr);
    }
    void TearDown() override { SetUp(); }
};

TEST_F(PlotControllerTest, ResultsSetItemsAndDefaults)
{
    Controller bar;
    EXPECT_EQ(bar.objectName(), "controller");
    ASSERT_EQ(bar.comboBoxRandomSetSize->count(), 8);
    const QStringList texts = {"All hits",         "10 random hits",   "50 random hits",
                               "100 random hits",  "500 random hits",  "1000 random hits",
                               "5000 random hits", "10000 random hits"};
    const int numbers[] = {-1, 10, 50, 100, 500, 1000, 5000, 10000};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bar.comboBoxRandomSetSize->itemText(i), texts.at(i));
        EXPECT_EQ(bar.comboBoxRandomSetSize->itemData(i).toInt(), numbers[i]);
    }
    EXPECT_EQ(bar.comboBoxPlotSortBy->currentText(), "Dispersion");
    EXPECT_DOUBLE_EQ(bar.doubleSpinBoxZoomSize->value(), 1.0);
    ASSERT_NE(bar.checkBoxFullRegex, nullptr);
    // "Full Regex" right after "Regex" in the first row.
    EXPECT_LT(bar.checkBoxRegex->mapTo(&bar, QPoint()).x(),
              bar.checkBoxFullRegex->mapTo(&bar, QPoint()).x() + 1);

    bar.comboBoxRandomSetSize->setCurrentIndex(5);
    EXPECT_EQ(plot_settings::Controllers().toString("comboBoxRandomSetSize"), "1000 random hits");
}

TEST_F(PlotControllerTest, ZoomKeysOnNonTextControls)
{
    Controller bar;
    struct Case
    {
        double from;
        Qt::Key key;
        char text;
        double to;
    };
    const Case cases[] = {
        {1.00, Qt::Key_Plus, '+', 1.01},  {0.01, Qt::Key_Minus, '-', 0.01},
        {10.0, Qt::Key_Plus, '+', 10.0},  {2.50, Qt::Key_Equal, '=', 1.00},
        {0.50, Qt::Key_Minus, '-', 0.49},
    };
    for (const Case &c : cases) {
        bar.doubleSpinBoxZoomSize->setValue(c.from);
        QTest::keyClick(bar.checkBoxCase, c.key, Qt::NoModifier);
        EXPECT_NEAR(bar.doubleSpinBoxZoomSize->value(), c.to, 1e-9) << c.from << c.text;
        EXPECT_NEAR(plot_settings::Controllers().toDouble("doubleSpinBoxZoomSize"), c.to, 1e-9);
    }
    QTest::keyClick(bar.pushButtonStart, Qt::Key_Plus);
    EXPECT_NEAR(bar.doubleSpinBoxZoomSize->value(), 0.50, 1e-9);

    // The search box keeps its characters.
    bar.doubleSpinBoxZoomSize->setValue(1.0);
    QTest::keyClicks(bar.comboBoxSearchTerm->lineEdit(), "a+b=");
    EXPECT_EQ(bar.comboBoxSearchTerm->currentText(), "a+b=");
    EXPECT_DOUBLE_EQ(bar.doubleSpinBoxZoomSize->value(), 1.0);
}

TEST_F(PlotControllerTest, OverlayColourCancelledAndAccepted)
{
    Controller bar;
    QSignalSpy changes(&bar, &SearchBar::valueChanged);
    QColor offered;
    Controller::setColorChooser([&](const QColor &initial, QWidget *) {
        offered = initial;
        return QColor(); // cancel
    });
    bar.pushButtonOverlayColor->click();
    EXPECT_EQ(offered, QColor("#3773ff"));
    EXPECT_EQ(plot_settings::Controllers().toString("colorOverlay"), "#3773ff");
    EXPECT_TRUE(bar.pushButtonOverlayColor->styleSheet().contains("#3773ff"));

    Controller::setColorChooser([](const QColor &, QWidget *) { return QColor(255, 0, 0); });
    bar.pushButtonOverlayColor->click();
    EXPECT_EQ(plot_settings::Controllers().toString("colorOverlay"), "#ff0000");
    EXPECT_TRUE(bar.pushButtonOverlayColor->styleSheet().contains("#ff0000"));
    EXPECT_EQ(changes.count(), 0); // not a bound control
    EXPECT_LE(bar.pushButtonOverlayColor->maximumWidth(), 20);
    EXPECT_LE(bar.pushButtonOverlayColor->maximumHeight(), 15);

    // A new set-up paints the stored colour.
    plot_settings::Controllers().set("colorOverlay", "#00aa00");
    bar.setupInterface();
    EXPECT_TRUE(bar.pushButtonOverlayColor->styleSheet().contains("#00aa00"));
}

TEST_F(PlotControllerTest, SortChoicesStartTheSearch)
{
    Controller bar;
    QSignalSpy starts(&bar, &SearchBarFrame::signalStart);
    QString seenSort;
    QObject::connect(&bar, &SearchBarFrame::signalStart, [&] {
        seenSort = plot_settings::Controllers().toString("comboBoxPlotSortBy");
    });
    bar.comboBoxPlotSortBy->setCurrentText("DocID");
    EXPECT_EQ(starts.count(), 1);
    EXPECT_EQ(seenSort, "DocID"); // written before the search reads it

    bar.checkBoxPlotInvert->click();
    EXPECT_EQ(starts.count(), 2);
    EXPECT_TRUE(plot_settings::Controllers().toBool("checkBoxPlotInvert"));
    bar.checkBoxPlotInvert->setChecked(false);
    EXPECT_EQ(starts.count(), 2);

    // Filling from the settings starts nothing, and the connections survive it.
    plot_settings::Controllers().set("comboBoxPlotSortBy", "Frequency");
    bar.setupInterface();
    EXPECT_EQ(bar.comboBoxPlotSortBy->currentText(), "Frequency");
    EXPECT_EQ(starts.count(), 2);
    bar.comboBoxPlotSortBy->setCurrentText("DocPath");
    EXPECT_EQ(starts.count(), 3);
}

TEST_F(PlotControllerTest, PlotControlsUsableUnderFullRegex)
{
    Controller bar;
    bar.set_full_regex_available(true);
    bar.checkBoxFullRegex->click();
    ASSERT_TRUE(bar.checkBoxFullRegex->isChecked());
    EXPECT_TRUE(bar.checkBoxRegex->isChecked());
    EXPECT_FALSE(bar.checkBoxWords->isEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{
             bar.comboBoxRandomSetSize, bar.doubleSpinBoxZoomSize, bar.checkBoxOverlayPlots,
             bar.pushButtonOverlayColor, bar.comboBoxPlotSortBy, bar.checkBoxPlotInvert})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

} // namespace
} // namespace lexmera
