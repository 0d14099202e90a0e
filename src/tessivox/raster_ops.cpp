// Raster operations: the distance transform follows the lower envelope of
// parabolas along each column and then each row, which gives exact squared
// Euclidean distances in time linear in the number of pixels.
#include "tessivox/raster_ops.h"

#include <algorithm>

namespace lexmera {
namespace tessivox {

namespace {

// One-dimensional squared distance transform of F (N values; kFarSquared
// stands for "no source") into D. V and Z are scratch of N and N + 1.
void transform1d(const int32_t *f, int32_t *d, int n, std::vector<int> &v, std::vector<double> &z)
{
    // k indexes the rightmost parabola of the lower envelope built so far, and -1 means there is
    // none yet. v[k] holds that parabola's source position and z[k] the left end of the range
    // where it is lowest.
    int k = -1;
    for (int q = 0; q < n; ++q) {
        // Positions without a source add no parabola, so kFarSquared never enters the intersection
        // arithmetic.
        if (f[q] >= kFarSquared)
            continue;
        double s = 0.0;
        while (k >= 0) {
            const int p = v[size_t(k)];
            // This is where q's parabola f[q] + (x - q)² meets p's: x = ((f[q] + q²) - (f[p] +
            // p²)) / (2(q - p)). For example, sources at p = 0 and q = 4 with f = 0 meet at s = 16
            // / 8 = 2, the midpoint. The 64-bit products keep q² exact.
            s = (double(int64_t(f[q]) + int64_t(q) * q) - double(int64_t(f[p]) + int64_t(p) * p)) /
                (2.0 * (q - p));
            // A crossing right of where p's range starts leaves p visible. Otherwise q hides p
            // entirely, and p is dropped.
            if (s > z[size_t(k)])
                break;
            --k;
        }
        ++k;
        v[size_t(k)] = q;
        // The first envelope parabola reaches left without end, and the 1e300 sentinel closes the
        // last range on the right, so the lookup loop below always stops.
        z[size_t(k)] = k == 0 ? -1e300 : s;
        z[size_t(k) + 1] = 1e300;
    }
    // No source anywhere in this line, so every output is kFarSquared.
    if (k < 0) {
        std::fill(d, d + n, kFarSquared);
        return;
    }
    int j = 0;
    for (int q = 0; q < n; ++q) {
        // The envelope ranges grow with j and q only increases, so j only moves forward and the
        // pass stays linear.
        while (z[size_t(j) + 1] < q)
            ++j;
        const int p = v[size_t(j)];
        // The sum is computed in 64 bits and clamped to kFarSquared. For example, q = 3, p = 0,
        // f[p] = 4 gives 9 + 4 = 13.
        const int64_t value = int64_t(q - p) * (q - p) + f[p];
        d[q] = value >= kFarSquared ? kFarSquared : int32_t(value);
    }
}

// Two passes over the window [x0, x1) × [y0, y1) of a grid of WIDTH columns:
// IS_SOURCE(pixel index) tells the source pixels; each result goes to KEEP
// with the pixel index and the squared distance.
template <typename IsSource, typename Keep>
void transformWindow(IsSource isSource, int width, int x0, int y0, int x1, int y1, Keep keep)
{
    // An empty window hands nothing to KEEP.
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // Both passes share v and z, so they are sized for the longer side: the parabola list needs N
    // entries and the range bounds N + 1.
    const int longest = std::max(w, h);
    std::vector<int> v(size_t(longest) + 1);
    std::vector<double> z(size_t(longest) + 2);
    std::vector<int32_t> column(static_cast<size_t>(h)), columnOut(static_cast<size_t>(h));
    std::vector<int32_t> inter(size_t(w) * size_t(h));
    // First pass: each column of the window gets 0 on sources and kFarSquared elsewhere. The
    // result is the squared vertical distance to the nearest source in that column, stored in
    // inter.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            column[size_t(y)] =
                isSource(size_t(y + y0) * size_t(width) + size_t(x + x0)) ? 0 : kFarSquared;
        transform1d(column.data(), columnOut.data(), h, v, z);
        for (int y = 0; y < h; ++y)
            inter[size_t(y) * size_t(w) + size_t(x)] = columnOut[size_t(y)];
    }
    std::vector<int32_t> rowOut(static_cast<size_t>(w));
    // Second pass along rows of inter: the minimum over columns of dx² plus the column result is
    // the squared Euclidean distance to the nearest source inside the window.
    for (int y = 0; y < h; ++y) {
        transform1d(&inter[size_t(y) * size_t(w)], rowOut.data(), w, v, z);
        for (int x = 0; x < w; ++x)
            keep(size_t(y + y0) * size_t(width) + size_t(x + x0), rowOut[size_t(x)]);
    }
}

} // namespace

std::vector<int32_t> squaredDistanceTransform(int width, int height,
                                              const std::vector<uint8_t> &isSource)
{
    // The full-grid window overwrites every pixel. The initial kFarSquared stays only where the
    // window is empty.
    std::vector<int32_t> out(isSource.size(), kFarSquared);
    transformWindow([&](size_t i) { return isSource[i] != 0; }, width, 0, 0, width, height,
                    [&](size_t i, int32_t value) { out[i] = value; });
    return out;
}

void lowerDistances(std::vector<int32_t> &dist, int width, int height,
                    const std::vector<uint8_t> &newSource, int x0, int y0, int x1, int y1)
{
    // The window is clipped to the grid, and an empty clip leaves DIST unchanged.
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(width, x1);
    y1 = std::min(height, y1);
    if (x0 >= x1 || y0 >= y1)
        return;
    transformWindow([&](size_t i) { return newSource[i] != 0; }, width, x0, y0, x1, y1,
                    [&](size_t i, int32_t value) {
                        // DIST already holds the distance to the old sources. Keeping the smaller
                        // value gives the distance to old and new together, but only new sources
                        // inside the window count.
                        if (value < dist[i])
                            dist[i] = value;
                    });
}

std::vector<int> outlinePixels(const BoolGrid &grid)
{
    std::vector<int> out;
    const int w = grid.width, h = grid.height;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (!grid.at(c, r))
                continue;
            // Pixels on the grid border are always outline. A 3 × 3 all-allowed grid yields eight
            // outline pixels, with only its centre inner.
            const bool inner = c > 0 && c + 1 < w && r > 0 && r + 1 < h && grid.at(c - 1, r) &&
                               grid.at(c + 1, r) && grid.at(c, r - 1) && grid.at(c, r + 1);
            if (!inner) {
                out.push_back(c);
                out.push_back(r);
            }
        }
    return out;
}

QImage toGreyBt601(const QImage &image)
{
    // Converting to RGB888 gives three bytes r, g, b per pixel whatever the input format, which
    // drops alpha.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QImage grey(rgb.width(), rgb.height(), QImage::Format_Grayscale8);
    // A null image is returned when the allocation fails or the input is empty.
    if (grey.isNull())
        return grey;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *in = rgb.constScanLine(y);
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            out[x] = uchar(bt601Luma(in[3 * x], in[3 * x + 1], in[3 * x + 2]));
    }
    return grey;
}

QImage resizeNearest(const QImage &image, int width, int height)
{
    QImage out(width, height, image.format());
    if (out.isNull() || image.isNull())
        return QImage();
    // Whole bytes are copied per pixel. sourceX maps each output byte of a row to its source byte
    // once, and every row reuses it.
    const int bytesPerPixel = image.depth() / 8;
    std::vector<int> sourceX(size_t(width) * size_t(bytesPerPixel));
    for (int x = 0; x < width; ++x) {
        // This is the integer form of floor((x + 0.5) × srcW / W), namely (2x + 1) × srcW / (2W).
        // For example, srcW 10, W 4, x 1 gives 30 / 8 = 3. min keeps the index inside the source.
        const int sx = std::min(image.width() - 1,
                                int((int64_t(2 * x + 1) * image.width()) / (2 * int64_t(width))));
        for (int b = 0; b < bytesPerPixel; ++b)
            sourceX[size_t(x) * size_t(bytesPerPixel) + size_t(b)] = sx * bytesPerPixel + b;
    }
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(image.height() - 1,
                                int((int64_t(2 * y + 1) * image.height()) / (2 * int64_t(height))));
        const uchar *in = image.constScanLine(sy);
        uchar *row = out.scanLine(y);
        for (size_t i = 0; i < sourceX.size(); ++i)
            row[i] = in[sourceX[i]];
    }
    return out;
}

int medianOf(std::vector<int> &values)
{
    const size_t n = values.size();
    const size_t mid = n / 2;
    // After nth_element, values[mid] is the upper middle value and every value before it is no
    // larger.
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(mid), values.end());
    const int upper = values[mid];
    if (n % 2 == 1)
        return upper;
    // For an even count, the lower middle is the largest of the first half. For example, {1, 2, 5,
    // 8} gives upper 5 and lower 2, so the result is 7 / 2 = 3.
    const int lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2; // both non-negative: integer part of the mean
}

} // namespace tessivox
} // namespace lexmera
