// Sizes a dialog or window to a share of its parent's screen and centres it
// there, within the widget's own minimum and maximum sizes.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace lexmera {

// The geometry apply_dialog_geometry gives a widget with these minimum and
// maximum sizes on a screen with this available area. Pure; any thread.
QRect computeDialogGeometry(const QRect &available, const QSize &minimum, const QSize &maximum,
                            double widthShare, double heightShare);

// Screen: the parent's native window's, else the one the parent reports, else
// the primary screen; without any screen nothing changes. Interface thread.
void apply_dialog_geometry(QWidget *parent, QWidget *widget, double widthShare = 0.6,
                           double heightShare = 0.6);

} // namespace lexmera
