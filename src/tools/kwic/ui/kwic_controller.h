// The KWIC search bar (Controller): the shared search-bar behaviour of
// SearchBarFrame plus the results-set size, the context size, the sort
// preset with its three sort levels, the sort style and the two switches of
// the pattern-frequency grouping. Every control is bound to the KWIC
// Controllers record by object name. The bar's own reactions to a change run
// before the tab's and the connection layer's, since it connects first: a
// preset has set the levels, and Full Regex its mode, before the tab reruns.
// Interface thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

#include <memory>

class QComboBox;

namespace Ui {
class KwicControllerForm;
}

namespace lexmera {
namespace kwic {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);
    ~Controller() override;

    std::unique_ptr<Ui::KwicControllerForm> ui;

    // "All hits" and "{n} random hits" for 10 ... 10000.
    void set_combobox_values();
    void setupInterface() override;
    // The preset's levels into the three level boxes and the record.
    void reMapSortBoxes();
    // The preset derived from levels the user changed.
    void reMapSortOptions();
    // "Group KPF singletons" usable only with "Order by freq".
    void updateSingletonGroupingState();

protected:
    void updateInterface(QWidget *control) override;
};

} // namespace kwic
} // namespace lexmera
