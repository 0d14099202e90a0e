// Icons drawn from SVG files in one colour: every path without a fill gets one,
// and every fill and stroke value becomes the colour. Used by the corpus
// manager's row, download, indexing and toggle buttons.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

namespace lexmera {

// The SVG text with path elements given a fill where they have none and every
// non-empty fill and stroke value (including "none") replaced by color. Pure.
QString recolorSvgText(const QString &svg, const QString &color);

// A square icon of size pixels, transparent, the recoloured drawing scaled to
// fill it. An empty color takes Global.Colors.labelActionWidgetColor. An
// unreadable or invalid file gives a null icon. Interface thread.
QIcon get_icon_from_svg_with_color(const QString &svgPath, const QString &color = QString(),
                                   int size = 24);

} // namespace lexmera
