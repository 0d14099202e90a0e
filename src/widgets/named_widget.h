// Gives a new control its object name inline, where a form is built in code:
// the settings binding and the tests find controls by these names.
#pragma once

#include <QString>

namespace lexmera {

template <class Control> Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

} // namespace lexmera
