// Fields and defaults of the Plot tab's settings module. Each field bears the
// object name of the control that edits it; checkBoxShowStats and
// linePointSize have no control and keep their defaults unless a settings
// file sets them.
#include "tools/plot/engine/plot_settings.h"

#include "tools/kwic/engine/search_tab_fields.h"

namespace lexmera {
namespace plot_settings {

// Starts from the shared search-tab module, built with the four flags exactly as written, and adds
// the Plot fields to its Preferences and Controllers classes. find() is dereferenced without a
// check, so both classes must exist in what makeSearchTabSettings returns.
SettingsModule makeDefaults()
{
    SettingsModule settings =
        makeSearchTabSettings(QStringLiteral("plot_settings"), {true, false, true, true});
    // Several defaults repeat those in PlotParams: bin size 10, "Juilland's D" and colour #3773ff.
    // If one side changes, the other should change with it, or the controls and a default
    // PlotParams will disagree.
    settings.find(QStringLiteral("Preferences"))
        ->declare(QStringLiteral("radioButtonViewStyleTable"), FieldType::Boolean, true)
        .declare(QStringLiteral("radioButtonViewStyleGraphic"), FieldType::Boolean, false)
        .declare(QStringLiteral("spinBoxPlotNormWidth"), FieldType::Integer, 300)
        .declare(QStringLiteral("doubleSpinBoxRelScalar"), FieldType::Real, 1.0)
        .declare(QStringLiteral("spinBoxPlotHeight"), FieldType::Integer, 40)
        .declare(QStringLiteral("spinBoxLineWidth"), FieldType::Integer, 1)
        .declare(QStringLiteral("checkBoxShowAll"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxShowStats"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowPlots"), FieldType::Boolean, true)
        .declare(QStringLiteral("checkBoxShowHitIDs"), FieldType::Boolean, false)
        .declare(QStringLiteral("checkBoxNormLength"), FieldType::Boolean, true)
        .declare(QStringLiteral("linePointSize"), FieldType::Integer, 6)
        .declare(QStringLiteral("spinBoxBinSize"), FieldType::Integer, 10)
        .declare(QStringLiteral("comboBoxDispersionMeasure"), FieldType::Text,
                 QStringLiteral("Juilland's D"));
    // The default "All hits" is not a whole number, so plotSetSize reads it as -1, meaning every
    // hit.
    settings.find(QStringLiteral("Controllers"))
        ->declare(QStringLiteral("checkBoxOverlayPlots"), FieldType::Boolean, false)
        .declare(QStringLiteral("colorOverlay"), FieldType::Text, QStringLiteral("#3773ff"))
        .declare(QStringLiteral("comboBoxRandomSetSize"), FieldType::Text,
                 QStringLiteral("All hits"))
        .declare(QStringLiteral("comboBoxPlotSortBy"), FieldType::Text,
                 QStringLiteral("Dispersion"))
        .declare(QStringLiteral("checkBoxPlotInvert"), FieldType::Boolean, false)
        .declare(QStringLiteral("doubleSpinBoxZoomSize"), FieldType::Real, 1.0);
    return settings;
}

SettingsModule &module()
{
    // This is a function-local static: it is built once, on the first call, and shared after that.
    // Every later call returns the same module, so any edit made through Preferences() or
    // Controllers() lasts for the rest of the run.
    static SettingsModule settings = makeDefaults();
    return settings;
}

SettingsClass &Preferences()
{
    // No null check is made; this relies on makeDefaults having created the class.
    return *module().find(QStringLiteral("Preferences"));
}

SettingsClass &Controllers()
{
    // Same as Preferences(): the class has to exist in the module.
    return *module().find(QStringLiteral("Controllers"));
}

} // namespace plot_settings
} // namespace lexmera
