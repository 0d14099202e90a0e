// The Plot settings page offscreen: a fresh start, the view style written at
// once, "Reset" back to the values shown when the page was filled, the
// ranges of the spin boxes, the measure list, and Apply with the key "plot".
#include "tools/plot/engine/plot_settings.h"
#include "tools/plot/ui/plot_settings_viewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// Each test starts and ends with the plot settings at their defaults, so a value written through
// the page never carries into the next test.
class PlotSettingsViewerTest : public ::testing::Test
{
protected:
    void SetUp() override { plot_settings::module().resetToDefaults(); }
    // TearDown repeats SetUp, so a test that fails midway still leaves the defaults behind it.
    void TearDown() override { SetUp(); }
};

// Finds a child widget by its object name; a missing one is recorded as a non-fatal failure naming
// it, and the null pointer is still returned to the caller, which uses it unchecked.
template <class W> W *control(QWidget &page, const char *name)
{
    W *w = page.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST_F(PlotSettingsViewerTest, FreshStartStyleResetAndApply)
{
    PlotSettingsViewer page;
    // The controls are only looked up after setupInterface has filled the page from the settings
    // reset in SetUp.
    page.setupInterface();
    EXPECT_TRUE(control<QRadioButton>(page, "radioButtonViewStyleTable")->isChecked());
    EXPECT_FALSE(control<QRadioButton>(page, "radioButtonViewStyleGraphic")->isChecked());
    const struct
    {
        const char *name;
        bool on;
    } boxes[] = {{"checkBoxShowPlots", true},
                 {"checkBoxNormLength", true},
                 {"checkBoxShowHitIDs", false},
                 {"checkBoxShowAll", false}};
    for (const auto &b : boxes)
        EXPECT_EQ(control<QCheckBox>(page, b.name)->isChecked(), b.on) << b.name;
    auto *bins = control<QSpinBox>(page, "spinBoxBinSize");
    EXPECT_EQ(bins->value(), 10);
    auto *measure = control<QComboBox>(page, "comboBoxDispersionMeasure");
    EXPECT_EQ(measure->currentText(), "Juilland's D");
    EXPECT_EQ(measure->count(), 4);
    EXPECT_EQ(measure->itemText(3), "Standard Deviation (Normed)");
    // The texts include the suffixes, so each line checks both the default value and the " px" or
    // " x" suffix of its spin box.
    EXPECT_EQ(control<QSpinBox>(page, "spinBoxPlotNormWidth")->text(), "300 px");
    EXPECT_EQ(control<QDoubleSpinBox>(page, "doubleSpinBoxRelScalar")->text(), "1.000 x");
    EXPECT_EQ(control<QSpinBox>(page, "spinBoxPlotHeight")->text(), "40 px");
    EXPECT_EQ(control<QSpinBox>(page, "spinBoxLineWidth")->text(), "1 px");

    // Ranges: bins 1 to 99, the height down to 0.
    bins->setValue(0);
    // QSpinBox clamps out-of-range values: 0 becomes the minimum 1, and 100 becomes the maximum
    // 99.
    EXPECT_EQ(bins->value(), 1);
    bins->setValue(100);
    EXPECT_EQ(bins->value(), 99);
    auto *height = control<QSpinBox>(page, "spinBoxPlotHeight");
    height->setValue(0);
    // The height accepts 0, and the change reaches Preferences at once, without Apply.
    EXPECT_EQ(plot_settings::Preferences().toInt("spinBoxPlotHeight"), 0);

    control<QRadioButton>(page, "radioButtonViewStyleGraphic")->click();
    EXPECT_TRUE(plot_settings::Preferences().toBool("radioButtonViewStyleGraphic"));
    EXPECT_FALSE(plot_settings::Preferences().toBool("radioButtonViewStyleTable"));

    bins->setValue(5);
    EXPECT_EQ(plot_settings::Preferences().toInt("spinBoxBinSize"), 5);
    // Reset goes back to the values present when setupInterface filled the page, here the
    // defaults: bins from 5 back to 10, and the style back to table although graphic was clicked
    // later.
    page.pushButtonReset->click();
    EXPECT_EQ(bins->value(), 10);
    EXPECT_EQ(plot_settings::Preferences().toInt("spinBoxBinSize"), 10);
    EXPECT_TRUE(plot_settings::Preferences().toBool("radioButtonViewStyleTable"));

    // The spy is made after all changes, so only the signal from Apply is counted; its first
    // argument is the settings key.
    QSignalSpy applied(&page, &SettingsPage::updateSettings);
    page.applyButton()->click();
    ASSERT_EQ(applied.count(), 1);
    EXPECT_EQ(applied.at(0).at(0).toString(), "plot");
}

} // namespace
} // namespace lexmera
