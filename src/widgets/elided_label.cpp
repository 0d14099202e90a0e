// A label that cuts a long text at its end.
#include "widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace lexmera {

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    setToolTip(text);
}

QRect ElidedLabel::textRect() const
{
    QRect rect = contentsRect();
    // The indent keeps its place on the aligned side, as QLabel keeps it.
    const int indent = std::max(0, QLabel::indent());
    if (alignment() & Qt::AlignRight)
        rect.setRight(rect.right() - indent);
    else if (alignment() & Qt::AlignLeft)
        rect.setLeft(rect.left() + indent);
    return rect;
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, textRect(), int(alignment()), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

} // namespace lexmera
