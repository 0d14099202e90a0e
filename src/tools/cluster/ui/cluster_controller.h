// The Cluster tab's search bar (Controller): the shared search-bar behaviour
// of SearchBarFrame plus "Cluster Size", "Min. Freq", "Min. Range", "Sort
// by", "Invert Order" and the three "Search Term Position" radio buttons, in
// a frameless scroll area. A change of "Sort by" starts a search (through
// signalStart, so with the tab's guards); "Invert Order" applies at the next
// search. Interface thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

class QComboBox;
class QRadioButton;
class QSpinBox;

namespace lexmera {
namespace cluster {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QSpinBox *spinBoxClusterMinSize = nullptr;
    QSpinBox *spinBoxClusterMinFreq = nullptr;
    QSpinBox *spinBoxClusterMinRange = nullptr;
    QComboBox *comboBoxClusterSortBy = nullptr;
    QCheckBox *checkBoxClusterInvert = nullptr;
    QRadioButton *radioButtonClusterOnLeft = nullptr;
    QRadioButton *radioButtonClusterOnRight = nullptr;
    QRadioButton *radioButtonClusterOnLeftRight = nullptr;

    // The frame's steps, then the search-syntax tooltip.
    void setupInterface() override;
};

} // namespace cluster
} // namespace lexmera
