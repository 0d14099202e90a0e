// The records of the word-cloud engine: a word's box (WordBox), colours, the
// glyph mask of a word at one size and the working mask of a layout attempt.
//
// Invariants of a WordBox once measured:
//   1. width × height is the box of the pixels its text inks at font_size;
//      (bbox_offset_x, bbox_offset_y) is that box's top-left corner relative
//      to the drawing origin (the left end of the ascender line).
//   2. (x, y) is the centre of the ink box in cloud coordinates: x grows to
//      the right, y downwards, (0, 0) is the cloud's centre.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

#include "tessivox/raster_ops.h"

namespace lexmera {
namespace tessivox {

// Red, green, blue (0 to 255) and, when hasAlpha, alpha.
struct Color
{
    int r = 0, g = 0, b = 0, a = 255;
    bool hasAlpha = false;

    static Color rgb(int r, int g, int b) { return {r, g, b, 255, false}; }
    static Color rgba(int r, int g, int b, int a) { return {r, g, b, a, true}; }
    bool operator==(const Color &o) const
    {
        return r == o.r && g == o.g && b == o.b && hasAlpha == o.hasAlpha &&
               (!hasAlpha || a == o.a);
    }
};

struct WordBox
{
    QString word;
    double frequency = 0.0;
    int font_size = 0;
    int width = 0;
    int height = 0;
    double x = 0.0;
    double y = 0.0;
    Color color;
    int bbox_offset_x = 0;
    int bbox_offset_y = 0;

    // The ink box in cloud coordinates (left, top, right, bottom).
    double left() const { return x - width / 2.0; }
    double top() const { return y - height / 2.0; }
    double right() const { return x + width / 2.0; }
    double bottom() const { return y + height / 2.0; }
};

// Where a word at one size inks: WIDTH × HEIGHT (its ink box), ink[i] true
// for an inked pixel, and the inked pixels as offsets (dx, dy) from the box's
// top-left corner, listed once for the fit tests.
struct GlyphMask
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> ink;
    std::vector<int> inkPixels; // dx0, dy0, dx1, dy1, ...
};

// RGB triples of a W × H grid, row-major.
struct ColorGrid
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The working mask of one layout attempt.
struct WorkingMask
{
    QImage image;           // the mask resized to W × H; null without a mask
    BoolGrid allowed;       // W × H
    bool hasColors = false; // colors is filled only then
    ColorGrid colors;
};

} // namespace tessivox
} // namespace lexmera
