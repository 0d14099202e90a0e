// The File View search bar (Controller): the shared search-bar behaviour of
// SearchBarFrame with "Full Regex" after "Regex", and the hit box "Hit
// Location" through which the tab chooses the current hit. Every control is
// bound to the File View Controllers record by object name; the hit box is
// bound too, but the connection layer shares only the search controls.
// Interface thread only.
#pragma once

#include "search/ui/search_bar_frame.h"

class QSpinBox;

namespace lexmera {
namespace file_view {

class Controller : public SearchBarFrame
{
    Q_OBJECT
public:
    explicit Controller(QWidget *parent = nullptr);

    // The hit box: 0 is no current hit; range, value and state are the tab's.
    QSpinBox *spinBoxFileHitLocation = nullptr;

    // The frame's set-up and the search-syntax tool tip.
    void setupInterface() override;
};

} // namespace file_view
} // namespace lexmera
