// FreeType rendering of one word. Each glyph is loaded unhinted, so that a
// fractional origin only translates the outline and the drawn ink equals the
// measured ink moved by that amount.
#include "tessivox/font_renderer.h"

#include <QVector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

namespace lexmera {
namespace tessivox {

// Every pixel is scanned for the bounding box of nonzero coverage, and left and top are shifted so
// that the ink keeps its position. For example, in a 5×3 coverage with ink only at (2,1) and
// (3,1), the result is 2×1 at left+2, top+1.
Coverage Coverage::trimmed() const
{
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) > 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    Coverage out;
    // When nothing is inked, maxX stays -1 and a default Coverage is returned.
    if (maxX < 0)
        return out;
    out.left = left + minX;
    out.top = top + minY;
    out.width = maxX - minX + 1;
    out.height = maxY - minY + 1;
    out.data.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        std::copy_n(&data[size_t(y + minY) * size_t(width) + size_t(minX)], out.width,
                    &out.data[size_t(y) * size_t(out.width)]);
    return out;
}

struct FontRenderer::Impl
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face is released before the library that created it.
    ~Impl()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

FontRenderer::~FontRenderer() = default;

Result<std::unique_ptr<FontRenderer>> FontRenderer::open(const QString &path)
{
    // The renderer and Impl exist before any step that can fail, so the Impl destructor frees
    // whatever was already created when an error is returned.
    std::unique_ptr<FontRenderer> renderer(new FontRenderer);
    renderer->m_impl = std::make_unique<Impl>();
    renderer->m_path = path;
    // The engine is started before the path is checked, so an engine failure is reported ahead of
    // "No font file was found.".
    if (FT_Init_FreeType(&renderer->m_impl->library) != 0)
        return makeError(QStringLiteral("The font engine could not be started."));
    if (path.isEmpty())
        return makeError(QStringLiteral("No font file was found."));
    const QByteArray file = path.toLocal8Bit();
    if (FT_New_Face(renderer->m_impl->library, file.constData(), 0, &renderer->m_impl->face) != 0)
        return makeError(QStringLiteral("The font file could not be read."), path);
    return renderer;
}

namespace {

struct PlacedGlyph
{
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> data;
};

// Copies the rendered bitmap of SLOT as 0 to 255 coverage.
bool copyBitmap(const FT_Bitmap &bitmap, PlacedGlyph &glyph)
{
    glyph.width = int(bitmap.width);
    glyph.height = int(bitmap.rows);
    glyph.data.assign(size_t(glyph.width) * size_t(glyph.height), 0);
    for (int y = 0; y < glyph.height; ++y) {
        // The pitch may include padding or be negative for bottom-up bitmaps. The signed ptrdiff_t
        // multiply keeps the row offset correct in both cases.
        const unsigned char *row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        uint8_t *out = &glyph.data[size_t(y) * size_t(glyph.width)];
        for (int x = 0; x < glyph.width; ++x) {
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_GRAY:
                // Other grey depths are scaled to 0–255; with num_grays 4, the values 0 to 3
                // become 0, 85, 170 and 255. The max(1, …) avoids dividing by zero when num_grays
                // is 1.
                out[x] = uint8_t(bitmap.num_grays == 256
                                     ? row[x]
                                     : row[x] * 255 / std::max(1, int(bitmap.num_grays) - 1));
                break;
            case FT_PIXEL_MODE_MONO:
                // Mono bitmaps pack 8 pixels per byte, most significant bit first. For x = 10 the
                // bit is in byte 1 with mask 0x80 >> 2 = 0x20.
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                break;
            case FT_PIXEL_MODE_BGRA:
                // For colour glyphs (FT_LOAD_COLOR) only the alpha byte of each 4-byte pixel is
                // kept as coverage.
                out[x] = row[x * 4 + 3];
                break;
            default:
                // Any other pixel mode fails the whole word.
                return false;
            }
        }
    }
    return true;
}

} // namespace

Result<Coverage> FontRenderer::render(const QString &text, int pixelSize, double fx, double fy)
{
    if (pixelSize < 1)
        return makeError(QStringLiteral("A font size below 1 cannot be drawn."),
                         QStringLiteral("font size %1").arg(pixelSize));
    FT_Face face = m_impl->face;
    // Scalable faces take the requested size. Bitmap-only faces use their first fixed strike,
    // whatever pixelSize is.
    if (FT_IS_SCALABLE(face)) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0)
            return makeError(QStringLiteral("The font could not be set to size %1.").arg(pixelSize),
                             m_path);
    } else if (face->num_fixed_sizes > 0 && FT_Select_Size(face, 0) != 0) {
        return makeError(QStringLiteral("The font has no usable size."), m_path);
    }

    // 26.6 fixed point: the pen starts at the fractional origin; the baseline
    // lies one ascender below the origin.
    const FT_Pos originX = FT_Pos(std::lround(fx * 64.0));
    // The ascender is already in 26.6. For example, an ascender of 12 px is 768; with fy = 0.25
    // the baseline is 768 + 16 = 784, giving baselineInt 12 and baselineFrac 16.
    const FT_Pos baseline = face->size->metrics.ascender + FT_Pos(std::lround(fy * 64.0));
    const FT_Pos baselineInt = baseline >> 6; // floor
    const FT_Pos baselineFrac = baseline - baselineInt * 64;

    std::vector<PlacedGlyph> glyphs;
    FT_Pos pen = originX;
    FT_UInt previous = 0;
    const bool kerning = FT_HAS_KERNING(face);
    // Working by code point makes a character beyond U+FFFF look up one glyph. A missing character
    // gets index 0, and kerning is skipped for it.
    for (uint codePoint : text.toUcs4()) {
        const FT_UInt index = FT_Get_Char_Index(face, codePoint);
        if (kerning && previous && index) {
            FT_Vector delta{0, 0};
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta) == 0)
                pen += delta.x;
        }
        previous = index;
        const FT_Pos penInt = pen >> 6;
        // The load is shifted by the pen's sub-pixel part, 0 to 63. For example, pen 200 gives
        // penInt 3 and x shift 8, an eighth of a pixel. The y shift is negative because FreeType's
        // y axis points up while rows go down.
        FT_Vector shift{pen - penInt * 64, -baselineFrac};
        FT_Set_Transform(face, nullptr, &shift);
        const FT_Error loadError = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_COLOR);
        // The transform is reset at once, so it cannot shift later loads on this face.
        FT_Set_Transform(face, nullptr, nullptr);
        if (loadError != 0)
            return makeError(QStringLiteral("The font could not draw a character."), m_path);
        FT_GlyphSlot slot = face->glyph;
        // Slots that already hold bitmaps, such as embedded strikes and colour glyphs, skip
        // rendering. Outlines are rendered to 8-bit grey.
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return makeError(QStringLiteral("The font could not draw a character."), m_path);
        PlacedGlyph glyph;
        if (!copyBitmap(slot->bitmap, glyph))
            return makeError(QStringLiteral("The font uses an unsupported bitmap format."), m_path);
        glyph.x = int(penInt) + slot->bitmap_left;
        // bitmap_top is the height above the baseline, so the top row lies that many rows above
        // baselineInt.
        glyph.y = int(baselineInt) - slot->bitmap_top;
        // Glyphs without ink, such as spaces, are not stored, but the pen still advances by their
        // width.
        if (glyph.width > 0 && glyph.height > 0)
            glyphs.push_back(std::move(glyph));
        pen += slot->advance.x;
    }

    Coverage out;
    if (glyphs.empty())
        return out;
    // The union of all glyph boxes gives the word's box; left or top may be negative when a glyph
    // reaches past the origin.
    int left = glyphs.front().x, top = glyphs.front().y;
    int right = left + glyphs.front().width, bottom = top + glyphs.front().height;
    for (const PlacedGlyph &g : glyphs) {
        left = std::min(left, g.x);
        top = std::min(top, g.y);
        right = std::max(right, g.x + g.width);
        bottom = std::max(bottom, g.y + g.height);
    }
    // The area is computed in 64 bits so that a huge word cannot overflow int before the
    // kMaxRenderPixels check.
    const int64_t pixels = int64_t(right - left) * int64_t(bottom - top);
    if (pixels > kMaxRenderPixels)
        return makeError(QStringLiteral("The word is too large to draw at size %1.").arg(pixelSize),
                         QStringLiteral("%1 × %2 pixels").arg(right - left).arg(bottom - top));
    out.left = left;
    out.top = top;
    out.width = right - left;
    out.height = bottom - top;
    out.data.assign(size_t(pixels), 0);
    for (const PlacedGlyph &g : glyphs)
        for (int y = 0; y < g.height; ++y) {
            uint8_t *row =
                &out.data[size_t(g.y - top + y) * size_t(out.width) + size_t(g.x - left)];
            const uint8_t *src = &g.data[size_t(y) * size_t(g.width)];
            for (int x = 0; x < g.width; ++x)
                row[x] = uint8_t(std::min(255, row[x] + src[x]));
        }
    return out;
}

} // namespace tessivox
} // namespace lexmera
