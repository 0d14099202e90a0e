// Tessivox sizing, measuring, the pixel tests against a working mask, the
// working mask itself and the drawing. The layouts are in tessivox_layouts.cpp.
#include "tessivox/tessivox.h"

#include "tessivox/font_finder.h"
#include "tessivox/font_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace lexmera {
namespace tessivox {

namespace {

// Blank border in pixels on each side of the drawn canvas. drawCanvas adds half the outline width
// plus 2 to it when the mask outline is shown.
const int kPad = 20;

// A given seed repeats the same sequence on every run. Without one, two 32-bit draws from
// random_device make the 64-bit seed.
std::mt19937_64 makeRng(const std::optional<uint64_t> &seed)
{
    if (seed)
        return std::mt19937_64(*seed);
    std::random_device device;
    return std::mt19937_64((uint64_t(device()) << 32) ^ device());
}

// Mixes COLOR into the pixel P (3 or 4 bytes) with coverage COV (0 to 255).
void blendPixel(uchar *p, const Color &color, int cov, bool rgba)
{
    // Opaque target: each channel moves toward the colour by the coverage fraction, and the
    // colour's alpha is ignored. For example, p = 255, colour 0, cov 128 gives 255 - 255 × 0.502 ≈
    // 127.
    if (!rgba) {
        const double a = cov / 255.0;
        p[0] = uchar(std::lround(p[0] + (color.r - p[0]) * a));
        p[1] = uchar(std::lround(p[1] + (color.g - p[1]) * a));
        p[2] = uchar(std::lround(p[2] + (color.b - p[2]) * a));
        return;
    }
    // Transparent target: source-over compositing with straight alpha. The source alpha is the
    // coverage times the colour's alpha, and the result alpha is a + da(1 - a).
    const double a = cov / 255.0 * (color.hasAlpha ? color.a / 255.0 : 1.0);
    const double da = p[3] / 255.0;
    const double outA = a + da * (1.0 - a);
    // Source and destination both fully transparent: the pixel is left as it is, which avoids
    // dividing by zero.
    if (outA <= 0.0)
        return;
    const auto mix = [&](int src, int dst) {
        // Each channel is weighted by its share of the result alpha. On a fully transparent
        // destination (da 0) the channel becomes exactly the colour and the alpha becomes a.
        return uchar(std::lround((src * a + dst * da * (1.0 - a)) / outA));
    };
    p[0] = mix(color.r, p[0]);
    p[1] = mix(color.g, p[1]);
    p[2] = mix(color.b, p[2]);
    p[3] = uchar(std::lround(outA * 255.0));
}

// Fills MASK.inkPixels from MASK.ink, the pixels farthest from the box's
// centre first: a fit test fails on the first forbidden pixel, and the
// ends of a word are where it meets forbidden pixels first.
void listInkPixels(GlyphMask &mask)
{
    // The key is minus the Manhattan distance to the box centre, in doubled coordinates so
    // half-pixel centres stay integers. Ascending order puts the farthest pixels first, and ties
    // fall back to row-major index. For example, width 5, height 1, x 0 gives key -4.
    std::vector<std::pair<int, int>> order;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.ink[size_t(y) * size_t(mask.width) + size_t(x)])
                order.push_back(
                    {-(std::abs(2 * x + 1 - mask.width) + std::abs(2 * y + 1 - mask.height)),
                     y * mask.width + x});
    std::sort(order.begin(), order.end());
    mask.inkPixels.clear();
    mask.inkPixels.reserve(order.size() * 2);
    for (const auto &entry : order) {
        // The flat list holds x, y pairs, which is the layout the fit test and the stamping read.
        mask.inkPixels.push_back(entry.second % mask.width);
        mask.inkPixels.push_back(entry.second / mask.width);
    }
}

// Reads the two hex digits of pair INDEX; a pair that does not parse gives 0.
int hexPair(const QString &hex, int index)
{
    bool ok = false;
    const int value = hex.mid(index * 2, 2).toInt(&ok, 16);
    return ok ? value : 0;
}

} // namespace

Color outlineColorFromHex(const QString &text)
{
    QString hex = text;
    // Every leading '#' is removed, not just one.
    while (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    // In the three-digit form each digit is doubled, so "abc" becomes "aabbcc".
    if (hex.size() == 3) {
        QString doubled;
        for (QChar ch : hex)
            doubled += QString(2, ch);
        hex = doubled;
    }
    // Fewer than six digits gives black. Digits past the sixth are ignored.
    if (hex.size() < 6)
        return Color::rgb(0, 0, 0);
    return Color::rgb(hexPair(hex, 0), hexPair(hex, 1), hexPair(hex, 2));
}

// m_magnitudes is true only for a non-empty value list whose values are all negative.
Tessivox::Tessivox(WordValues values, TessivoxParams params)
    : m_values(std::move(values)), m_params(std::move(params)), m_rng(makeRng(m_params.seed)),
      m_magnitudes(!m_values.empty() &&
                   std::all_of(m_values.begin(), m_values.end(),
                               [](const auto &entry) { return entry.second < 0.0; }))
{
}

Tessivox::~Tessivox() = default;

Result<std::unique_ptr<Tessivox>> Tessivox::create(WordValues values, TessivoxParams params)
{
    // The method is checked before any font lookup or construction.
    if (params.method != QLatin1String("greedy") && params.method != QLatin1String("square") &&
        params.method != QLatin1String("distance_transform"))
        return makeError(
            QStringLiteral("method must be 'greedy', 'square', or 'distance_transform'"));
    bool fixedSize = false;
    // Font fallback: the default system font, otherwise the builtin file. The builtin file is then
    // always drawn at kBuiltinFontPixelSize, whatever size a word is given.
    if (params.font_path.isEmpty()) {
        params.font_path = findDefaultFontFile();
        if (params.font_path.isEmpty()) {
            params.font_path = builtinFontFile();
            fixedSize = true;
        }
    }
    std::unique_ptr<Tessivox> engine(new Tessivox(std::move(values), std::move(params)));
    engine->m_fixedSizeFont = fixedSize;
    return engine;
}

void Tessivox::reseed(std::optional<uint64_t> seed)
{
    m_rng = makeRng(seed);
}

// The flag is read relaxed. Once it is seen, m_stopped stays true until generate resets it.
bool Tessivox::stopped()
{
    if (m_params.stop && m_params.stop->load(std::memory_order_relaxed))
        m_stopped = true;
    return m_stopped;
}

Result<FontRenderer *> Tessivox::renderer()
{
    // The font is opened once and kept. A failed open is not kept, so the next call tries again.
    if (!m_renderer) {
        Result<std::unique_ptr<FontRenderer>> opened = FontRenderer::open(m_params.font_path);
        if (!opened)
            return opened.error();
        m_renderer = std::move(opened.value());
    }
    return m_renderer.get();
}

double Tessivox::largestWeight() const
{
    // Starting from the first weight rather than 0 gives the true maximum even when every weight
    // is negative.
    double largest = m_values.empty() ? 0.0 : sizingWeight(m_values.front().second);
    for (const auto &entry : m_values)
        largest = std::max(largest, sizingWeight(entry.second));
    return largest;
}

std::vector<int> Tessivox::_calculate_font_sizes() const
{
    std::vector<int> sizes;
    if (m_values.empty())
        return sizes;
    const double largest = largestWeight();
    const int minSize = m_params.min_font_size;
    // Every weight is at most the largest, so sizes stay within the base; the
    // cap only guards the canvas against rounding.
    const int cap = std::max(m_params.base_font_size, minSize);
    for (const auto &entry : m_values) {
        // A largest weight of 0 gives every word the minimum size and avoids dividing by zero.
        if (largest == 0.0) {
            sizes.push_back(minSize);
            continue;
        }
        // For example, base 100, weight 3, largest 4 gives trunc(75) = 75, which is then held
        // within [minSize, cap]. Written as !(raw < cap), a NaN also becomes cap.
        const double raw =
            std::trunc(m_params.base_font_size * sizingWeight(entry.second) / largest);
        sizes.push_back(!(raw < cap) ? cap : raw < minSize ? minSize : int(raw));
    }
    return sizes;
}

Result<std::vector<WordBox>> Tessivox::_measure_words()
{
    const std::vector<int> sizes = _calculate_font_sizes();
    const double largest = largestWeight();
    Result<FontRenderer *> font = renderer();
    if (!font)
        return font.error();
    std::vector<WordBox> boxes;
    boxes.reserve(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
        WordBox box;
        box.word = m_values[i].first;
        box.frequency = m_values[i].second;
        box.font_size = sizes[i];
        // Reached only when min_font_size is below 1.
        if (box.font_size < 1)
            return makeError(
                QStringLiteral("A font size below 1 cannot be drawn."),
                QStringLiteral("word \"%1\", font size %2").arg(box.word).arg(box.font_size));
        const int drawSize = m_fixedSizeFont ? kBuiltinFontPixelSize : box.font_size;
        Result<Coverage> rendered = (*font)->render(box.word, drawSize);
        if (!rendered)
            return rendered.error();
        // The trimmed ink gives the word's box size and its offset from the drawing origin. A word
        // with no ink gets a 0 × 0 box.
        const Coverage ink = rendered->trimmed();
        box.bbox_offset_x = ink.left;
        box.bbox_offset_y = ink.top;
        box.width = ink.width;
        box.height = ink.height;
        GlyphMask mask;
        mask.width = ink.width;
        mask.height = ink.height;
        mask.ink.resize(ink.data.size());
        for (size_t k = 0; k < ink.data.size(); ++k)
            mask.ink[k] = ink.data[k] > 0;
        listInkPixels(mask);
        // The mask is cached under the computed font size, even when the builtin font draws it at
        // its fixed size.
        m_glyphCache[{box.word, box.font_size}] = std::move(mask);
        // Weight relative to the largest, handed to color_func; 0 when the largest is 0.
        const double norm = largest != 0.0 ? sizingWeight(box.frequency) / largest : 0.0;
        box.color = m_params.color_func ? m_params.color_func(box.word, box.frequency, norm)
                                        : Color::rgb(0, 0, 0);
        boxes.push_back(std::move(box));
    }
    // Heaviest first. The stable sort keeps input order among equal weights, so the layouts see a
    // repeatable order.
    std::stable_sort(boxes.begin(), boxes.end(), [this](const WordBox &a, const WordBox &b) {
        return sizingWeight(a.frequency) > sizingWeight(b.frequency);
    });
    return boxes;
}

std::vector<WordBox> Tessivox::_clone_word_boxes(const std::vector<WordBox> &boxes) const
{
    std::vector<WordBox> copies = boxes;
    // Copies keep sizes, offsets and colours; only the positions go back to 0.
    for (WordBox &box : copies)
        box.x = box.y = 0.0;
    return copies;
}

const GlyphMask &Tessivox::_get_glyph_mask(const WordBox &box)
{
    const auto key = std::make_pair(box.word, box.font_size);
    auto found = m_glyphCache.find(key);
    if (found != m_glyphCache.end())
        return found->second;
    GlyphMask mask;
    Result<FontRenderer *> font = renderer();
    Result<Coverage> rendered =
        font ? (*font)->render(box.word, m_fixedSizeFont ? kBuiltinFontPixelSize : box.font_size)
             : Result<Coverage>(font.error());
    // The error is kept for generate to return after the layout. The empty mask, which has no ink
    // pixels, is cached in its place so later lookups do not render again.
    if (!rendered) {
        m_renderError = rendered.error();
    } else {
        // The box of the word drawn at (-bbox_offset_x, -bbox_offset_y).
        mask.width = box.width;
        mask.height = box.height;
        mask.ink.assign(size_t(box.width) * size_t(box.height), 0);
        const Coverage &cov = *rendered;
        for (int y = 0; y < cov.height; ++y)
            for (int x = 0; x < cov.width; ++x) {
                // Coverage pixels are moved into box coordinates through the ink offsets, and
                // pixels falling outside the box are dropped.
                const int mx = cov.left + x - box.bbox_offset_x;
                const int my = cov.top + y - box.bbox_offset_y;
                if (cov.at(x, y) > 0 && mx >= 0 && my >= 0 && mx < box.width && my < box.height)
                    mask.ink[size_t(my) * size_t(box.width) + size_t(mx)] = 1;
            }
        listInkPixels(mask);
    }
    return m_glyphCache.emplace(key, std::move(mask)).first->second;
}

void Tessivox::putGlyphMask(const QString &word, int fontSize, GlyphMask mask)
{
    // The ink pixel list is rebuilt from the given ink so that fit tests read it farthest-first.
    listInkPixels(mask);
    m_glyphCache[{word, fontSize}] = std::move(mask);
}

bool Tessivox::_glyph_fits_mask_px(const WordBox &box, int c, int r, const BoolGrid &grid)
{
    // This is the top-left of the box centred on (c, r), truncated toward zero. For example, c 10
    // and width 5 give 7.5, so 7. The whole box must lie inside the grid.
    const int left = int(std::trunc(c - box.width / 2.0));
    const int top = int(std::trunc(r - box.height / 2.0));
    if (left < 0 || top < 0 || left + box.width > grid.width || top + box.height > grid.height)
        return false;
    const GlyphMask &mask = _get_glyph_mask(box);
    const uint8_t *cells = grid.cells.data();
    const size_t stride = size_t(grid.width);
    const int *ink = mask.inkPixels.data();
    // The first ink pixel on a forbidden cell ends the test.
    for (size_t i = 0, n = mask.inkPixels.size(); i < n; i += 2)
        if (!cells[size_t(top + ink[i + 1]) * stride + size_t(left + ink[i])])
            return false;
    return true;
}

bool Tessivox::_glyph_fits_mask(const WordBox &box, double x, double y, const BoolGrid &grid)
{
    // nearbyint rounds halves to the even neighbour (the default rounding mode).
    const double c = std::nearbyint(grid.width / 2 + x);
    const double r = std::nearbyint(grid.height / 2 + y);
    if (!(std::fabs(c) < 1e9 && std::fabs(r) < 1e9))
        return false;
    return _glyph_fits_mask_px(box, int(c), int(r), grid);
}

void Tessivox::_stamp_word_on_mask_px(const WordBox &box, int c, int r, BoolGrid &grid)
{
    // Writes have no bounds checks, so the box at (c, r) must lie inside the grid, as
    // _glyph_fits_mask_px checks.
    const int left = int(std::trunc(c - box.width / 2.0));
    const int top = int(std::trunc(r - box.height / 2.0));
    const GlyphMask &mask = _get_glyph_mask(box);
    // Stamped ink becomes forbidden, so later fit tests reject any word that would cover it.
    for (size_t i = 0, n = mask.inkPixels.size(); i < n; i += 2)
        grid.cells[size_t(top + mask.inkPixels[i + 1]) * size_t(grid.width) +
                   size_t(left + mask.inkPixels[i])] = 0;
}

bool Tessivox::_boxes_overlap(const WordBox &a, const WordBox &b) const
{
    // Both boxes are grown by the margin, and touching edges do not count as overlap.
    return GrownBox::around(a.x, a.y, a.width, a.height, m_params.margin)
        .overlaps(GrownBox::around(b.x, b.y, b.width, b.height, m_params.margin));
}

std::array<double, 4> Tessivox::_calculate_bounding_box(const std::vector<WordBox> &boxes)
{
    if (boxes.empty())
        return {0, 0, 0, 0};
    // Starting from the first box gives the real extent. An empty list gives all zeros.
    std::array<double, 4> box{boxes[0].left(), boxes[0].top(), boxes[0].right(), boxes[0].bottom()};
    for (const WordBox &b : boxes) {
        box[0] = std::min(box[0], b.left());
        box[1] = std::min(box[1], b.top());
        box[2] = std::max(box[2], b.right());
        box[3] = std::max(box[3], b.bottom());
    }
    return box;
}

QSize Tessivox::_estimate_initial_mask_size(const std::vector<WordBox> &boxes,
                                            const QImage &mask) const
{
    // Sides are chosen so the canvas area equals the summed ink-box area. For example, 10000 gives
    // 100 × 100, and with a mask of aspect 2, 20000 gives h 100 and w 200.
    double area = 0.0;
    for (const WordBox &b : boxes)
        area += double(b.width) * double(b.height);
    const auto clampSide = [](double side) {
        // Keeps each side at least 1 and no more than a quarter of INT_MAX.
        return int(std::max(1.0, std::min(side, double(std::numeric_limits<int>::max() / 4))));
    };
    if (!mask.isNull() && mask.height() > 0) {
        const double aspect = double(mask.width()) / double(mask.height());
        const int h = clampSide(std::trunc(std::sqrt(area / aspect)));
        const int w = clampSide(std::trunc(h * aspect));
        return QSize(w, h);
    }
    const int side = clampSide(std::trunc(std::sqrt(area)));
    return QSize(side, side);
}

Result<WorkingMask> Tessivox::_make_working_mask(const QImage &mask, int width, int height) const
{
    WorkingMask out;
    out.allowed.width = width;
    out.allowed.height = height;
    const size_t pixels = size_t(width) * size_t(height);
    // Without a mask, every pixel is allowed.
    if (mask.isNull()) {
        out.allowed.cells.assign(pixels, 1);
        return out;
    }
    out.allowed.cells.assign(pixels, 0);
    const QImage tooLarge;
    // Grey mode: a pixel is allowed where its luma is below 128. For example, luma 127 is allowed
    // and 128 is not.
    if (!m_params.mask_shape_transparency) {
        out.image = resizeNearest(toGreyBt601(mask), width, height);
        if (out.image.isNull())
            return makeError(QStringLiteral("The mask could not be resized."),
                             QStringLiteral("%1 × %2 pixels").arg(width).arg(height));
        for (int r = 0; r < height; ++r) {
            const uchar *row = out.image.constScanLine(r);
            for (int c = 0; c < width; ++c)
                out.allowed.cells[size_t(r) * size_t(width) + size_t(c)] = row[c] < 128;
        }
        return out;
    }
    // Transparency mode: RGBA8888 puts alpha in byte 3, and any alpha above 0 is allowed.
    out.image = resizeNearest(mask.convertToFormat(QImage::Format_RGBA8888), width, height);
    if (out.image.isNull())
        return makeError(QStringLiteral("The mask could not be resized."),
                         QStringLiteral("%1 × %2 pixels").arg(width).arg(height));
    out.hasColors = m_params.use_mask_colors;
    if (out.hasColors) {
        out.colors.width = width;
        out.colors.height = height;
        out.colors.rgb.resize(pixels * 3);
    }
    for (int r = 0; r < height; ++r) {
        const uchar *row = out.image.constScanLine(r);
        for (int c = 0; c < width; ++c) {
            const size_t i = size_t(r) * size_t(width) + size_t(c);
            out.allowed.cells[i] = row[4 * c + 3] > 0;
            if (out.hasColors)
                std::copy_n(row + 4 * c, 3, &out.colors.rgb[i * 3]);
        }
    }
    return out;
}

void Tessivox::_apply_colors_from_mask(std::vector<WordBox> &placed, const ColorGrid &colors,
                                       const BoolGrid &allowed)
{
    const int w = allowed.width, h = allowed.height;
    for (WordBox &box : placed) {
        // The same top-left rule as the fit test, with the grid centre at w / 2. Words whose box
        // leaves the grid keep their colour.
        const int left = int(std::trunc(w / 2 + box.x - box.width / 2.0));
        const int top = int(std::trunc(h / 2 + box.y - box.height / 2.0));
        if (left < 0 || top < 0 || left + box.width > w || top + box.height > h)
            continue;
        const GlyphMask &mask = _get_glyph_mask(box);
        // Each channel gets its own median, so the result need not be a colour that occurs in the
        // mask.
        std::vector<int> channel[3];
        for (size_t i = 0; i < mask.inkPixels.size(); i += 2) {
            const int c = left + mask.inkPixels[i], r = top + mask.inkPixels[i + 1];
            if (!allowed.at(c, r))
                continue;
            const size_t at = (size_t(r) * size_t(w) + size_t(c)) * 3;
            for (int k = 0; k < 3; ++k)
                channel[k].push_back(colors.rgb[at + size_t(k)]);
        }
        // If no ink lies on an allowed pixel, the colour under the word's centre is used. A centre
        // outside the grid leaves the colour unchanged.
        if (channel[0].empty()) {
            const int c = int(std::trunc(w / 2 + box.x)), r = int(std::trunc(h / 2 + box.y));
            if (c >= 0 && r >= 0 && c < w && r < h) {
                const size_t at = (size_t(r) * size_t(w) + size_t(c)) * 3;
                box.color = Color::rgb(colors.rgb[at], colors.rgb[at + 1], colors.rgb[at + 2]);
            }
            continue;
        }
        box.color = Color::rgb(medianOf(channel[0]), medianOf(channel[1]), medianOf(channel[2]));
    }
}

Result<QImage> Tessivox::noWordsCanvas() const
{
    const QImage &mask = m_params.mask;
    // 300 × 300 without a mask; otherwise the mask's size.
    const int w = mask.isNull() ? 300 : std::max(1, mask.width());
    const int h = mask.isNull() ? 300 : std::max(1, mask.height());
    const bool rgba = m_params.use_transparent_background;
    QImage canvas(w, h, rgba ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (canvas.isNull())
        return makeError(QStringLiteral("The image is too large to allocate."),
                         QStringLiteral("%1 × %2 pixels").arg(w).arg(h));
    const Color &bg = m_params.background_color;
    canvas.fill(rgba ? QColor(0, 0, 0, 0) : QColor(bg.r, bg.g, bg.b));
    // The message is drawn with the stand-in font; a system without any font
    // gets the empty canvas.
    Result<std::unique_ptr<FontRenderer>> font = FontRenderer::open(builtinFontFile());
    // A failure to open or render leaves the blank canvas.
    if (font) {
        Result<Coverage> text =
            (*font)->render(QStringLiteral("No words could be placed."), kBuiltinFontPixelSize);
        if (text) {
            const Color grey = Color::rgb(150, 150, 150);
            for (int y = 0; y < text->height; ++y)
                for (int x = 0; x < text->width; ++x) {
                    // The message is drawn with its origin at (10, 10) and clipped to the canvas.
                    const int cx = 10 + text->left + x, cy = 10 + text->top + y;
                    if (text->at(x, y) && cx >= 0 && cy >= 0 && cx < w && cy < h)
                        blendPixel(canvas.scanLine(cy) + cx * (rgba ? 4 : 3), grey, text->at(x, y),
                                   rgba);
                }
        }
    }
    return canvas;
}

Result<QImage> Tessivox::drawCanvas(const std::vector<WordBox> &placed)
{
    std::array<double, 4> extents = _calculate_bounding_box(placed);
    const std::optional<WorkingMask> &working = m_mask;
    // With the outline shown, the canvas spans the box of the allowed pixels instead of the words,
    // moved to centre-based coordinates.
    if (m_params.show_mask_outline && working) {
        const BoolGrid &grid = working->allowed;
        int minC = grid.width, minR = grid.height, maxC = -1, maxR = -1;
        for (int r = 0; r < grid.height; ++r)
            for (int c = 0; c < grid.width; ++c)
                if (grid.at(c, r)) {
                    minC = std::min(minC, c);
                    maxC = std::max(maxC, c);
                    minR = std::min(minR, r);
                    maxR = std::max(maxR, r);
                }
        if (maxC >= 0)
            extents = {double(minC - grid.width / 2), double(minR - grid.height / 2),
                       double(maxC - grid.width / 2), double(maxR - grid.height / 2)};
    }
    const double minX = std::floor(extents[0]), minY = std::floor(extents[1]);
    const double maxX = std::ceil(extents[2]), maxY = std::ceil(extents[3]);
    const int pad = kPad + (m_params.show_mask_outline ? m_params.mask_outline_width / 2 + 2 : 0);
    // For example, extents -50 to 50 with pad 20 give 101 + 40 = 141 pixels.
    const double canvasW = maxX - minX + 1 + 2 * pad, canvasH = maxY - minY + 1 + 2 * pad;
    // The check is done in double before allocating, so the product cannot overflow.
    if (canvasW * canvasH > double(kMaxCanvasPixels))
        return makeError(QStringLiteral("The image would be too large to allocate."),
                         QStringLiteral("%1 × %2 pixels").arg(canvasW).arg(canvasH));
    const bool rgba = m_params.use_transparent_background;
    QImage canvas(int(canvasW), int(canvasH),
                  rgba ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (canvas.isNull())
        return makeError(QStringLiteral("The image is too large to allocate."),
                         QStringLiteral("%1 × %2 pixels").arg(canvasW).arg(canvasH));
    const Color &bg = m_params.background_color;
    canvas.fill(rgba ? QColor(0, 0, 0, 0) : QColor(bg.r, bg.g, bg.b));
    const int bytes = rgba ? 4 : 3;

    Result<FontRenderer *> font = renderer();
    if (!font)
        return font.error();
    for (const WordBox &box : placed) {
        // The drawing origin places the ink box centred on (x, y): half the size and the ink
        // offset are subtracted, and the pad and minX shift into canvas pixels. The fraction goes
        // to the renderer and the integer part picks the pixel, matching the measured box.
        const double ox = box.x - box.width / 2.0 - box.bbox_offset_x + pad - minX;
        const double oy = box.y - box.height / 2.0 - box.bbox_offset_y + pad - minY;
        const double ix = std::floor(ox), iy = std::floor(oy);
        Result<Coverage> ink = (*font)->render(
            box.word, m_fixedSizeFont ? kBuiltinFontPixelSize : box.font_size, ox - ix, oy - iy);
        if (!ink)
            return ink.error();
        for (int y = 0; y < ink->height; ++y) {
            const int cy = int(iy) + ink->top + y;
            if (cy < 0 || cy >= canvas.height())
                continue;
            uchar *row = canvas.scanLine(cy);
            for (int x = 0; x < ink->width; ++x) {
                const int cx = int(ix) + ink->left + x;
                const int cov = ink->at(x, y);
                if (cov && cx >= 0 && cx < canvas.width())
                    blendPixel(row + cx * bytes, box.color, cov, rgba);
            }
        }
    }

    // The outline is drawn only when a mask was given and a working mask exists.
    if (m_params.show_mask_outline && !m_params.mask.isNull() && working) {
        const Color color =
            std::holds_alternative<QString>(m_params.mask_outline_color)
                ? outlineColorFromHex(std::get<QString>(m_params.mask_outline_color))
                : std::get<Color>(m_params.mask_outline_color);
        const int alpha = color.hasAlpha ? color.a : 255;
        const int half = m_params.mask_outline_width / 2;
        const BoolGrid &grid = working->allowed;
        const std::vector<int> outline = outlinePixels(grid);
        for (size_t i = 0; i < outline.size(); i += 2) {
            const int px = int(outline[i] - grid.width / 2 - minX + pad);
            const int py = int(outline[i + 1] - grid.height / 2 - minY + pad);
            if (px < 0 || py < 0 || px >= canvas.width() || py >= canvas.height())
                continue;
            // Each outline pixel paints an opaque square of side 2 × half + 1, overwriting rather
            // than blending. For example, width 5 gives 5 × 5.
            for (int y = std::max(0, py - half); y <= std::min(canvas.height() - 1, py + half);
                 ++y) {
                uchar *row = canvas.scanLine(y);
                for (int x = std::max(0, px - half); x <= std::min(canvas.width() - 1, px + half);
                     ++x) {
                    uchar *p = row + x * bytes;
                    p[0] = uchar(color.r);
                    p[1] = uchar(color.g);
                    p[2] = uchar(color.b);
                    if (rgba)
                        p[3] = uchar(alpha);
                }
            }
        }
    }
    return canvas;
}

Result<QImage> Tessivox::generate()
{
    // Per-run state is cleared, so nothing from an earlier generate reaches this one.
    m_failure.reset();
    m_mask.reset();
    m_renderError.reset();
    m_stopped = false;
    if (m_values.empty())
        return makeError(QStringLiteral("There are no words to draw."));
    try {
        Result<std::vector<WordBox>> measured = _measure_words();
        if (!measured)
            return measured.error();
        Result<std::vector<WordBox>> placed = _layout_with_attempts(*measured, m_params.mask);
        if (!placed)
            return placed.error();
        // A glyph render error is reported before a stop request.
        if (m_renderError)
            return *m_renderError;
        if (m_stopped)
            return makeError(QStringLiteral("The word cloud was stopped."));
        // When nothing is placed, the placeholder canvas is drawn and m_words is emptied.
        if (placed->empty()) {
            m_words.clear();
            return noWordsCanvas();
        }
        m_words = std::move(placed.value());
        return drawCanvas(m_words);
    } catch (const std::bad_alloc &) {
        return makeError(QStringLiteral("There is not enough memory to draw the word cloud."));
    }
}

Result<std::pair<QImage, TessivoxStats>> Tessivox::generate_with_stats()
{
    Result<QImage> image = generate();
    if (!image)
        return image.error();
    TessivoxStats stats;
    stats.num_words = int(m_values.size());
    // The size range comes from the input values, not from the placed words.
    const std::vector<int> sizes = _calculate_font_sizes();
    if (!sizes.empty())
        stats.size_range = {*std::min_element(sizes.begin(), sizes.end()),
                            *std::max_element(sizes.begin(), sizes.end())};
    stats.canvas_size = image->size();
    stats.method = m_params.method;
    stats.placed_words = int(m_words.size());
    stats.failure = m_failure;
    // Success needs no recorded failure and every word placed.
    stats.success = !m_failure && stats.placed_words == stats.num_words;
    if (m_mask)
        stats.mask_used_size = QSize(m_mask->allowed.width, m_mask->allowed.height);
    stats.attempts = m_lastAttempts;
    return std::make_pair(std::move(image.value()), stats);
}

} // namespace tessivox
} // namespace lexmera
