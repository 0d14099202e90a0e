// The N-Gram tab's search bar (Controller): the shared search-bar behaviour
// of SearchBarFrame plus "N-Gram Size", "Open Slots", "Min. Freq", "Min.
// Range", "Sort by" and "Invert Order", in a frameless scroll area. Open
// Slots never stays above N - 2 after an edit of either box; the sort box
// offers the open-slot measures of every inner slot while Open Slots is above
// 0 and is rebuilt without starting a search; a user's choice of another sort
// item starts one (through signalStart, so with the tab's guards). Interface
// thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

#include <QStringList>

class QComboBox;
class QSpinBox;

namespace lexmera {
namespace ngram {

// The sort items for n-gram size SIZE with OPENSLOTS open slots: "Type",
// "TypeEnd", "Frequency", "Range", then, with open slots, "S{x}_ttratio" and
// "S{x}_entropy" for every inner slot x from 1 to SIZE - 2.
QStringList sortItems(int size, int openSlots);

// The worker's sort key of a sort item: "type", "type_end", "freq", "range",
// any other item unchanged.
QString sortKeyOfItem(const QString &item);

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QSpinBox *spinBoxNgramSize = nullptr;
    QSpinBox *spinBoxOpenSlotSize = nullptr;
    QSpinBox *spinBoxNgramMinFreq = nullptr;
    QSpinBox *spinBoxNgramMinRange = nullptr;
    QComboBox *comboBoxNgramSortBy = nullptr;
    QCheckBox *checkBoxNgramInvert = nullptr;

    // The frame's steps, the sort items, then the search-syntax tooltip.
    void setupInterface() override;
    // The scroll area is at least as high as its rows want plus the
    // scroll bar below them and 6 pixels.
    void updateSizing() override;
    // Rebuilds the sort items from N-Gram Size and Open Slots with the box's
    // signals blocked. A stored choice that the new items no longer offer
    // becomes "Frequency", which is stored.
    void setupSortby();

protected:
    // The frame's reaction, then the open-slot limit.
    void updateInterface(QWidget *control) override;
};

} // namespace ngram
} // namespace lexmera
