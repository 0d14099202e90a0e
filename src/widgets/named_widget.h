// Gives a new control its object name inline, where a form is built in code:
// the settings binding and the tests find controls by these names.
#pragma once

#include <QSpinBox>
#include <QString>

namespace lexmera {

template <class Control> Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

// A spin box named NAME from MINIMUM to MAXIMUM, SUFFIX after its value.
inline QSpinBox *namedSpinBox(const QString &name, int minimum, int maximum,
                              const QString &suffix = QString())
{
    auto *box = named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    return box;
}

} // namespace lexmera
