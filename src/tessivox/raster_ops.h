// Raster operations of the word-cloud engine on plain row-major grids: the
// exact Euclidean distance transform (separable two-pass lower-envelope
// method, squared integer distances), its update after new obstacles, the
// outline (a set minus its erosion by the 3 × 3 cross), BT.601 grey levels,
// nearest-neighbour resizing and per-channel medians. No layout rules here.
//
// Threads: pure functions, any thread.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lexmera {
namespace tessivox {

// W × H booleans, true where ink may go.
struct BoolGrid
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells; // 1 allowed, 0 forbidden; row-major

    bool at(int c, int r) const { return cells[size_t(r) * size_t(width) + size_t(c)] != 0; }
};

// The value of "no source pixel at all" in a squared distance field. Grids
// are at most 32768 pixels a side and 40 million pixels in all (see the
// engine), so every real squared distance stays below it.
constexpr int32_t kFarSquared = INT32_MAX;

// Squared Euclidean distance of every pixel of a W × H grid to the nearest
// pixel for which IS_SOURCE is true (0 on those pixels). Without a source
// pixel every value is kFarSquared. Exact: integer arithmetic throughout.
std::vector<int32_t> squaredDistanceTransform(int width, int height,
                                              const std::vector<uint8_t> &isSource);

// Lowers DIST (a squared distance field of a W × H grid) to the squared
// distance to the new source pixels marked in NEWSOURCE, where that is
// smaller. Only the rectangle [X0, X1) × [Y0, Y1) is recomputed: the caller
// passes one that holds every new source pixel and every pixel whose
// distance can drop (the new sources' box grown by the largest current
// distance). Pixels outside keep their values.
void lowerDistances(std::vector<int32_t> &dist, int width, int height,
                    const std::vector<uint8_t> &newSource, int x0, int y0, int x1, int y1);

// The allowed pixels with at least one of their four edge neighbours not
// allowed or outside the grid, row-major, as column/row pairs in one list.
std::vector<int> outlinePixels(const BoolGrid &grid);

// ITU-R BT.601 luma of an RGB triple: 0.299 R + 0.587 G + 0.114 B, cut to an
// integer (the grey conversion of masks).
inline int bt601Luma(int r, int g, int b)
{
    return (r * 299 + g * 587 + b * 114) / 1000;
}

// IMAGE as an 8-bit grey image by BT.601 luma (alpha ignored).
QImage toGreyBt601(const QImage &image);

// IMAGE resized to W × H by nearest neighbour: target pixel (x, y) takes
// source pixel (floor((x + 0.5) × srcW / W), floor((y + 0.5) × srcH / H)).
QImage resizeNearest(const QImage &image, int width, int height);

// Median of VALUES (the mean of the two middle values for an even count),
// cut to its integer part; VALUES is reordered. Needs at least one value.
int medianOf(std::vector<int> &values);

} // namespace tessivox
} // namespace lexmera
