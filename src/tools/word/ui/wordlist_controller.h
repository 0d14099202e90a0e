// The Word tab's search bar (Controller): the shared search-bar behaviour of
// SearchBarFrame plus "Min. Freq", "Min. Range", "Sort by" with the sort
// choices of the current list type, and "Invert Order", in a frameless
// scroll area. A sort change starts nothing; the next Start uses it. For a
// corpus imported from word lists the search box and the Words, Case, Regex
// and "Adv Search" boxes are locked until the target changes; a set-up of the
// bar keeps the lock. Interface thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

class QComboBox;
class QSpinBox;

namespace lexmera {
namespace wordlist {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    QSpinBox *spinBoxWordMinFreq = nullptr;
    QSpinBox *spinBoxWordMinRange = nullptr;
    QComboBox *comboBoxWordSortBy = nullptr;
    QCheckBox *checkBoxWordInvert = nullptr;

    // The sort choices first, then the frame's steps and the lock.
    void setupInterface() override;
    // The sort labels of Preferences.comboBoxListType (either written form);
    // the chosen label stays when offered, else the first becomes the setting.
    void set_sort_by_options();
};

// The sort labels a list type offers (display or lower-case form), in order.
QStringList sortLabelsForListType(const QString &listType);

} // namespace wordlist
} // namespace lexmera
