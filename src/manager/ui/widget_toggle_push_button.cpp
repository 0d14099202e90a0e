// Two-state icon button; see widget_toggle_push_button.h.
#include "manager/ui/widget_toggle_push_button.h"

#include "base/global.h"
#include "widgets/svg_icon.h"

namespace lexmera {

// The off colour is read from the global colours once, here, so later changes to
// `labelActionWidgetColor` do not reach an existing button. The on colour can still be changed
// with `setOnColor`.
WidgetTogglePushButton::WidgetTogglePushButton(const QString &svgPath, const QVariantMap &info,
                                               const QString &offColor, const QString &onColor,
                                               int iconSize, QWidget *parent)
    : QPushButton(parent), m_svgPath(svgPath), m_info(info),
      m_offColor(offColor.isEmpty()
                     ? Global::Colors().toString(QStringLiteral("labelActionWidgetColor"))
                     : offColor),
      m_onColor(onColor), m_iconSize(iconSize)
{
    // The base class flips its checked state on each click before `clicked` arrives; this handler
    // keeps `m_on` as the real state, and `redraw` then forces the checked state back to agree
    // with it.
    setCheckable(true);
    setIconSize(QSize(iconSize, iconSize));
    // The base class's own toggling is replaced by the click handling below.
    connect(this, &QPushButton::clicked, this, [this] {
        m_on = !m_on;
        redraw();
        emit toggled(m_on, m_info);
    });
    redraw();
}

void WidgetTogglePushButton::set_on(bool on)
{
    m_on = on;
    redraw();
}

void WidgetTogglePushButton::redraw()
{
    setIcon(get_icon_from_svg_with_color(m_svgPath, m_on ? m_onColor : m_offColor, m_iconSize));
    // `setChecked` is run with signals blocked, so setting the state never emits the base class's
    // own `toggled(bool)`. The earlier blocking state is put back rather than cleared, in case the
    // caller had blocked signals itself.
    const bool blocked = blockSignals(true);
    setChecked(m_on);
    blockSignals(blocked);
}

} // namespace lexmera
