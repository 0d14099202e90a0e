// Spatial index of the words a layout has placed, for the one question the
// layouts ask many thousand times per word: does a box at this point overlap
// any placed box, both grown by the margin? The answer is exactly that of
// comparing with every placed box; the index only skips boxes that cannot
// overlap. Two parts: a raster of pixels that lie wholly inside some grown
// box (a test box centred there overlaps for certain) and square bins that
// list the boxes touching them.
//
// Threads: one layout, one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lexmera {
namespace tessivox {

// An ink box grown by the margin, in cloud coordinates.
struct GrownBox
{
    double left, top, right, bottom;

    // The ink box of WIDTH × HEIGHT centred on (X, Y), grown by MARGIN.
    static GrownBox around(double x, double y, int width, int height, int margin)
    {
        return {x - width / 2.0 - margin, y - height / 2.0 - margin, x + width / 2.0 + margin,
                y + height / 2.0 + margin};
    }
    // Touching edges do not overlap.
    bool overlaps(const GrownBox &o) const
    {
        return !(right <= o.left || o.right <= left || bottom <= o.top || o.bottom <= top);
    }
};

class PlacedIndex
{
public:
    explicit PlacedIndex(int margin) : m_margin(margin) {}

    // Records a placed box of WIDTH × HEIGHT centred on (X, Y).
    void add(double x, double y, int width, int height);
    // True when a box of WIDTH × HEIGHT centred on (X, Y) overlaps a placed box.
    bool overlapsAny(double x, double y, int width, int height) const;
    bool empty() const { return m_boxes.empty(); }

private:
    // A growable dense 2D array of cells addressed by signed coordinates.
    template <typename Cell> struct Plane
    {
        int originX = 0, originY = 0, width = 0, height = 0;
        std::vector<Cell> cells;
        void include(int x0, int y0, int x1, int y1); // inclusive bounds
        const Cell *find(int x, int y) const
        {
            const int cx = x - originX, cy = y - originY;
            if (cx < 0 || cy < 0 || cx >= width || cy >= height)
                return nullptr;
            return &cells[size_t(cy) * size_t(width) + size_t(cx)];
        }
        Cell &at(int x, int y)
        {
            return cells[size_t(y - originY) * size_t(width) + size_t(x - originX)];
        }
    };

    int m_margin;
    std::vector<GrownBox> m_boxes;
    Plane<uint8_t> m_inside;        // 1: the pixel lies inside a grown box
    Plane<std::vector<int>> m_bins; // box numbers per bin of kBin pixels
    static constexpr double kBin = 24.0;
};

} // namespace tessivox
} // namespace lexmera
