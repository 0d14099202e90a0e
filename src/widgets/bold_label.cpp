// The bold label of page titles and row labels.
#include "widgets/bold_label.h"

#include <QLabel>

namespace lexmera {

QLabel *boldLabel(const QString &text)
{
    auto *label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace lexmera
