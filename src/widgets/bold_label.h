// The bold label of page titles and row labels, shared by the settings pages
// and the tool bars and pages that title their rows the same way.
#pragma once

#include <QString>

class QLabel;

namespace lexmera {

// A new label showing TEXT in the bold form of its font.
QLabel *boldLabel(const QString &text);

} // namespace lexmera
