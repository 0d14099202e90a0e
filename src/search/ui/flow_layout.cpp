// Wrapping left-to-right layout; see flow_layout.h.
#include "search/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace lexmera {

// The margin is applied equally to all four sides; the spacings are kept for doLayout, which adds
// them between items and between lines.
FlowLayout::FlowLayout(QWidget *parent, int margin, int hspacing, int vspacing)
    : QLayout(parent), m_hspacing(hspacing), m_vspacing(vspacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // Each item is taken out of the list and deleted; the loop ends when takeAt returns nullptr
    // for an empty list.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // Claims no extra space in either direction, so space beyond the items' hints is left to the
    // parent layout.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A dry run over a rect of zero height places nothing and only measures; the rect's top is 0,
    // so the result is the height alone.
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::doLayout(const QRect &rect, bool dryRun) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        // A hidden widget takes neither space nor spacing, and does not start a new line.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the whole line stays on a line of its own.
        if (x + hint.width() > area.right() && lineHeight > 0) {
            x = area.x();
            y += lineHeight + m_vspacing;
            lineHeight = 0;
        }
        if (!dryRun)
            item->setGeometry(QRect(QPoint(x, y), hint));
        // The horizontal spacing is added after every item; it matters only if another item
        // follows on the same line.
        x += hint.width() + m_hspacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}

} // namespace lexmera
