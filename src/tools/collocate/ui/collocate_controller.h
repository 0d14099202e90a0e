// The Collocate tab's search bar (Controller): the shared search-bar
// behaviour of SearchBarFrame plus the window span ("From" and "To"), "Min.
// Freq", "Min. Range", "Sort by" and "Invert Order", in a frameless scroll
// area. The two spans are never both 0: lowering one to 0 while the other is
// 0 sets the other to 1. A change of "Sort by" starts a search (through
// signalStart, so with the tab's guards); "Invert Order" applies at the next
// search. Interface thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

class QComboBox;
class QSpinBox;

namespace lexmera {
namespace collocate {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QSpinBox *spinBoxCollocateSpanFrom = nullptr;
    QSpinBox *spinBoxCollocateSpanTo = nullptr;
    QSpinBox *spinBoxCollocateMinFreq = nullptr;
    QSpinBox *spinBoxCollocateMinRange = nullptr;
    QComboBox *comboBoxCollocateSortBy = nullptr;
    QCheckBox *checkBoxCollocateInvert = nullptr;

protected:
    // The frame's reaction, then the span guard.
    void updateInterface(QWidget *control) override;
};

} // namespace collocate
} // namespace lexmera
