// The Plot search bar (Controller): the shared search-bar behaviour of
// SearchBarFrame with "Full Regex" after "Regex", and the Plot tab's own
// controls: "Results Set", "Plot Zoom" (with the keys "+", "-" and "=" while
// a control of the bar that takes no text has the focus), "Overlay" with its
// colour button, "Sort by" and "Invert Order", which start the search again.
// Bound to the Plot Controllers record by object name, except the colour
// button, which writes colorOverlay itself. Interface thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

#include <QColor>

#include <functional>

class QComboBox;
class QDoubleSpinBox;

namespace lexmera {
namespace plot {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QComboBox *comboBoxRandomSetSize = nullptr;
    QDoubleSpinBox *doubleSpinBoxZoomSize = nullptr;
    QCheckBox *checkBoxOverlayPlots = nullptr;
    QPushButton *pushButtonOverlayColor = nullptr;
    QComboBox *comboBoxPlotSortBy = nullptr;
    QCheckBox *checkBoxPlotInvert = nullptr;

    // "All hits", then "{n} random hits" for 10 ... 10000.
    void set_combobox_values();
    void setupInterface() override;
    void zoom_in();
    void zoom_out();
    void zoom_reset();
    // The colour dialog: an accepted colour becomes colorOverlay as
    // "#rrggbb" and the button's background; a cancel changes nothing.
    void setColorOverlay();

    // Where the colour dialog comes from: INITIAL preselected, an invalid
    // colour for a cancel. Tests give their own; null restores the standard
    // dialog.
    using ColorChooser = std::function<QColor(const QColor &initial, QWidget *parent)>;
    static void setColorChooser(ColorChooser chooser);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void paintColorButton();
};

} // namespace plot
} // namespace lexmera
