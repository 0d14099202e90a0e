// The placed-box index: a cell of the inside raster is marked only when the
// whole pixel square [i, i + 1) × [j, j + 1) lies in the open interior of a
// grown box, so a point in a marked cell certainly overlaps; everything else
// is decided by exact comparison with the boxes of the bins it touches.
#include "tessivox/placed_index.h"

#include <algorithm>
#include <cmath>

namespace lexmera {
namespace tessivox {

template <typename Cell> void PlacedIndex::Plane<Cell>::include(int x0, int y0, int x1, int y1)
{
    if (width > 0 && x0 >= originX && y0 >= originY && x1 < originX + width &&
        y1 < originY + height)
        return;
    int nx0 = x0, ny0 = y0, nx1 = x1, ny1 = y1;
    if (width > 0) {
        // Grow by at least half the current size on each side that must
        // grow, so that repeated growth stays linear overall.
        const int slackX = std::max(16, width / 2), slackY = std::max(16, height / 2);
        nx0 = x0 < originX ? std::min(x0, originX - slackX) : originX;
        ny0 = y0 < originY ? std::min(y0, originY - slackY) : originY;
        nx1 = x1 >= originX + width ? std::max(x1, originX + width - 1 + slackX)
                                    : originX + width - 1;
        ny1 = y1 >= originY + height ? std::max(y1, originY + height - 1 + slackY)
                                     : originY + height - 1;
    }
    const int nw = nx1 - nx0 + 1, nh = ny1 - ny0 + 1;
    std::vector<Cell> grown(size_t(nw) * size_t(nh));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grown[size_t(y + originY - ny0) * size_t(nw) + size_t(x + originX - nx0)] =
                std::move(cells[size_t(y) * size_t(width) + size_t(x)]);
    cells = std::move(grown);
    originX = nx0;
    originY = ny0;
    width = nw;
    height = nh;
}

void PlacedIndex::add(double x, double y, int width, int height)
{
    const GrownBox box = GrownBox::around(x, y, width, height, m_margin);
    const int number = int(m_boxes.size());
    m_boxes.push_back(box);

    const int bx0 = int(std::floor(box.left / kBin)), bx1 = int(std::floor(box.right / kBin));
    const int by0 = int(std::floor(box.top / kBin)), by1 = int(std::floor(box.bottom / kBin));
    m_bins.include(bx0, by0, bx1, by1);
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx)
            m_bins.at(bx, by).push_back(number);

    // Cells i with left < i and i + 1 <= right (likewise rows).
    const int cx0 = int(std::floor(box.left)) + 1, cx1 = int(std::floor(box.right)) - 1;
    const int cy0 = int(std::floor(box.top)) + 1, cy1 = int(std::floor(box.bottom)) - 1;
    if (cx0 <= cx1 && cy0 <= cy1) {
        m_inside.include(cx0, cy0, cx1, cy1);
        for (int cy = cy0; cy <= cy1; ++cy)
            std::fill_n(&m_inside.at(cx0, cy), cx1 - cx0 + 1, uint8_t(1));
    }
}

bool PlacedIndex::overlapsAny(double x, double y, int width, int height) const
{
    if (m_boxes.empty())
        return false;
    if (const uint8_t *cell = m_inside.find(int(std::floor(x)), int(std::floor(y))); cell && *cell)
        return true;
    const GrownBox box = GrownBox::around(x, y, width, height, m_margin);
    const int bx0 = std::max(int(std::floor(box.left / kBin)), m_bins.originX);
    const int bx1 = std::min(int(std::floor(box.right / kBin)), m_bins.originX + m_bins.width - 1);
    const int by0 = std::max(int(std::floor(box.top / kBin)), m_bins.originY);
    const int by1 =
        std::min(int(std::floor(box.bottom / kBin)), m_bins.originY + m_bins.height - 1);
    for (int by = by0; by <= by1; ++by)
        for (int bx = bx0; bx <= bx1; ++bx)
            for (int number : *m_bins.find(bx, by))
                if (box.overlaps(m_boxes[size_t(number)]))
                    return true;
    return false;
}

} // namespace tessivox
} // namespace lexmera
