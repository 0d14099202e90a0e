// Marking of the tool box titles.
#include "widgets/arrow_tool_box.h"

#include <QTimer>

namespace lexmera {

namespace {

// The open and closed markers that updateArrows writes; the two older triangles, "+" and the minus
// sign are only stripped from titles, never written.
const QChar kClosed(0x25B8);    // ▸
const QChar kOpen(0x25BE);      // ▾
const QChar kOldClosed(0x25B6); // ▶
const QChar kOldOpen(0x25BC);   // ▼
const QChar kMinus(0x2212);     // − (minus sign)

// Skips any mix of the given characters at the start, so "▸ ▸ Fonts" with {▸, space} gives
// "Fonts"; a title made only of them gives an empty string.
QString stripLeading(const QString &text, std::initializer_list<QChar> chars)
{
    int i = 0;
    while (i < text.size() && std::find(chars.begin(), chars.end(), text[i]) != chars.end())
        ++i;
    return text.mid(i);
}

} // namespace

QString baseToolBoxTitle(const QString &title)
{
    // The passes run in this order, so "+ ▸ Fonts" loses only "+ " and comes back as "▸ Fonts".
    QString text = stripLeading(title, {kClosed, kOpen, QLatin1Char(' ')});
    text = stripLeading(text, {kOldClosed, kOldOpen, QLatin1Char(' ')});
    text = stripLeading(text, {QLatin1Char('+'), kMinus, QLatin1Char(' ')});
    return text.trimmed();
}

WidgetArrowToolBox::WidgetArrowToolBox(QWidget *parent) : QToolBox(parent)
{
    connect(this, &QToolBox::currentChanged, this, [this] { updateArrows(); });
    // Also marks pages that reached the box before this turn without going through this class's
    // addItem.
    QTimer::singleShot(0, this, &WidgetArrowToolBox::updateArrows);
}

int WidgetArrowToolBox::addItem(QWidget *widget, const QString &text)
{
    const int index = QToolBox::addItem(widget, text);
    updateArrows();
    return index;
}

void WidgetArrowToolBox::updateArrows()
{
    const int current = currentIndex();
    for (int i = 0; i < count(); ++i) {
        const QChar marker = i == current ? kOpen : kClosed;
        // The old marker is stripped first, so marking "▸ Fonts" again gives "▾ Fonts", not "▾ ▸
        // Fonts".
        setItemText(i, QString(marker) + QLatin1Char(' ') + baseToolBoxTitle(itemText(i)));
    }
}

} // namespace lexmera
