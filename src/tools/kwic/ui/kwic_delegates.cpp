// The KWIC cell painters.
#include "tools/kwic/ui/kwic_delegates.h"

#include "base/global.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace lexmera {

namespace {

// Cost limit of each painter's document cache; every insert has the default cost of 1, so at most
// 4000 laid-out documents are kept, and QCache deletes the ones it evicts.
constexpr int kDocumentCacheSize = 4000;

QStyle *styleOf(const QStyleOptionViewItem &option)
{
    // Falls back to the application style when the option carries no widget.
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

QFont interfaceFont()
{
    QFont font(Global::Fonts().toString(QStringLiteral("comboBoxFontType")));
    font.setPointSize(Global::fontSize());
    font.setBold(false);
    return font;
}

HTMLDelegate::HTMLDelegate(Align align, QObject *parent)
    : QStyledItemDelegate(parent), defaultFont(interfaceFont()), m_align(align),
      m_documents(kDocumentCacheSize)
{
}

void HTMLDelegate::setFont(const QFont &font)
{
    defaultFont = font;
    // Cached "f" documents carry the old font and the key does not include the font, so they must
    // be dropped.
    m_documents.clear();
}

// The cache owns the document, and a later insert may evict and delete it, so callers use the
// pointer at once. The "f" or "d" prefix keeps the two layouts of the same HTML apart.
QTextDocument *HTMLDelegate::document(const QString &html, bool withFont) const
{
    const QString key = (withFont ? QStringLiteral("f") : QStringLiteral("d")) + html;
    if (QTextDocument *cached = m_documents.object(key))
        return cached;
    auto *doc = new QTextDocument;
    if (withFont)
        doc->setDefaultFont(defaultFont);
    QTextOption option = doc->defaultTextOption();
    // Without wrapping, the document's width is the whole line's width, which documentRect uses to
    // place it.
    option.setWrapMode(QTextOption::NoWrap);
    doc->setDefaultTextOption(option);
    doc->setHtml(html);
    m_documents.insert(key, doc);
    return doc;
}

// Centres vertically: a text rect with top 10 and height 20 and a document 14 high give top 10 +
// 10 - 7 = 13. Right alignment puts the document's end at the rect's right edge: with rect left 0
// and width 100 (right 99), a document 130 wide starts at -30, so its start is cut off.
QRect HTMLDelegate::documentRect(const QRect &textRect, const QSizeF &docSize) const
{
    const int docWidth = int(docSize.width());
    const int top = int(textRect.top() + textRect.height() / 2.0 - docSize.height() / 2.0);
    int left = textRect.left();
    switch (m_align) {
    case Align::Right:
        left = int(textRect.right() + 1 - docSize.width());
        break;
    case Align::Center:
        // A document wider than the cell is not centred but starts at the left edge, like left
        // alignment.
        if (textRect.width() > docWidth)
            left = int(textRect.left() + textRect.width() / 2.0 - docSize.width() / 2.0);
        break;
    case Align::Left:
        break;
    }
    return QRect(left, top, docWidth, int(docSize.height()));
}

void HTMLDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString html = opt.text;
    QTextDocument *doc = document(html, true);

    QStyle *style = styleOf(opt);
    // With the text cleared, drawControl paints only the background, selection and focus, and the
    // HTML is drawn over them.
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
    const QRect docRect = documentRect(textRect, doc->size());
    // Right-aligned text is clipped to the cell's text area; the other two to
    // an area of that size starting where the document starts.
    const QRect clip =
        m_align == Align::Right ? textRect : QRect(docRect.topLeft(), textRect.size());

    QAbstractTextDocumentLayout::PaintContext context;
    // Uncoloured words keep the application's text colour, in selected rows too.
    context.palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::Text));
    // The layout's clip is in document coordinates, hence shifted by the document's origin; the
    // painter's clip is set in cell coordinates before the translation.
    context.clip = QRectF(clip.translated(-docRect.topLeft()));
    painter->save();
    painter->setClipRect(clip);
    painter->translate(docRect.topLeft());
    doc->documentLayout()->draw(painter, context);
    painter->restore();
}

QSize HTMLDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Measured in the default document font, not the painter's font, and padded by 30 px in width.
    QTextDocument *doc = document(opt.text, false);
    return QSize(int(doc->size().width()) + 30, int(doc->size().height()));
}

KPFDisplayDelegate::KPFDisplayDelegate(QObject *parent)
    : QStyledItemDelegate(parent), defaultFont(interfaceFont())
{
}

// Missing roles default to group size 1 and to a display size equal to the group size. Display
// size 1 in a group of 4 with value "3" gives "3:1(4)"; display 2 in a group of 2 gives "3:2".
QString KPFDisplayDelegate::displayText(const QModelIndex &index)
{
    const QString value = index.data(Qt::DisplayRole).toString();
    const QVariant groupData = index.data(ROLE_GROUP_SIZE);
    const int groupSize = groupData.isValid() ? groupData.toInt() : 1;
    const QVariant displayData = index.data(ROLE_DISPLAY_SIZE);
    const int displaySize = displayData.isValid() ? displayData.toInt() : groupSize;
    QString text = value + QLatin1Char(':') + QString::number(displaySize);
    if (groupSize > displaySize)
        text += QStringLiteral("(%1)").arg(groupSize);
    return text;
}

void KPFDisplayDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyle *style = styleOf(opt);
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const bool start = index.data(ROLE_IS_GROUP_START).toBool();
    const bool member = index.data(ROLE_IS_GROUP_MEMBER).toBool();
    const QRect area = opt.rect.adjusted(HORIZONTAL_PADDING, 0, -HORIZONTAL_PADDING, 0);
    painter->save();
    // Lines after a group's first line are drawn grey; the first line and lines outside any group
    // use the palette's text colour.
    painter->setPen(member && !start ? QColor(QStringLiteral("#C8C8C8"))
                                     : opt.palette.color(QPalette::Text));
    painter->setFont(defaultFont);
    QRect textArea = area;
    if (start) {
        QStyleOption arrow;
        arrow.initFrom(opt.widget ? opt.widget : nullptr);
        arrow.state = opt.state;
        // The arrow takes the rightmost 14 px when the area is wider than that, otherwise the
        // whole area; the text loses 18 px so its right-aligned end stays clear of the arrow.
        arrow.rect =
            area.width() > 14 ? QRect(area.right() - 13, area.top(), 14, area.height()) : area;
        const bool collapsed = index.data(ROLE_COLLAPSED).toBool();
        style->drawPrimitive(collapsed ? QStyle::PE_IndicatorArrowRight
                                       : QStyle::PE_IndicatorArrowDown,
                             &arrow, painter, opt.widget);
        textArea.setWidth(std::max(0, area.width() - 18));
    }
    painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, displayText(index));
    painter->restore();
}

QSize KPFDisplayDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QFontMetrics metrics(defaultFont);
    // Text width plus 16, plus 18 for a group start's arrow, plus 12 padding: a 40 px text on a
    // group start asks for 86 px, at the font height plus 8.
    int width = metrics.horizontalAdvance(displayText(index)) + 16;
    if (index.data(ROLE_IS_GROUP_START).toBool())
        width += 18;
    width += 2 * HORIZONTAL_PADDING;
    return QSize(width, metrics.height() + 8);
}

} // namespace lexmera
