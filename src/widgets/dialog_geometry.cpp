// Dialog geometry: share of the available screen area, clamped, centred.
#include "widgets/dialog_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace lexmera {

namespace {

constexpr int kNoMaximum = 16777215; // QWIDGETSIZE_MAX: Qt's mark for no maximum

int clampedSide(int available, double share, int minimum, int maximum)
{
    const int requested = static_cast<int>(available * share);
    const int lower = minimum > 0 ? minimum : 100;
    const int upper = maximum < kNoMaximum ? maximum : available;
    return std::max(lower, std::min({requested, upper, available}));
}

QScreen *screenFor(QWidget *parent)
{
    if (parent) {
        if (QWindow *window = parent->windowHandle()) {
            if (window->screen())
                return window->screen();
        }
        if (parent->screen())
            return parent->screen();
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect computeDialogGeometry(const QRect &available, const QSize &minimum, const QSize &maximum,
                            double widthShare, double heightShare)
{
    const int width = clampedSide(available.width(), widthShare, minimum.width(), maximum.width());
    const int height =
        clampedSide(available.height(), heightShare, minimum.height(), maximum.height());
    // Floor division: a widget wider than the area starts left of it.
    const auto half = [](int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); };
    const int left = available.left() + half(available.width() - width);
    const int top = available.top() + half(available.height() - height);
    return QRect(left, top, width, height);
}

void apply_dialog_geometry(QWidget *parent, QWidget *widget, double widthShare, double heightShare)
{
    if (!widget)
        return;
    QScreen *screen = screenFor(parent);
    if (!screen)
        return;
    const QRect geometry = computeDialogGeometry(screen->availableGeometry(), widget->minimumSize(),
                                                 widget->maximumSize(), widthShare, heightShare);
    widget->move(geometry.topLeft());
    widget->resize(geometry.size());
}

} // namespace lexmera
