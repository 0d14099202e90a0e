// Text to coverage bitmaps with FreeType: one word laid out left to right
// (advances and kerning; the caller has already put the word into display
// order), rendered anti-aliased with its drawing origin at the left end of the
// ascender line, optionally moved by a fraction of a pixel. The ink box of a
// word is the box of the pixels this rendering inks; the engine measures and
// draws through the same call, so drawn ink lands in the measured box.
//
// Threads: one renderer belongs to one thread at a time (a FreeType library
// object of its own).
#pragma once

#include "base/result.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace lexmera {
namespace tessivox {

// Grey coverage (0 to 255) of WIDTH × HEIGHT pixels whose top-left pixel lies
// at (LEFT, TOP) relative to the integer pixel of the drawing origin.
struct Coverage
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data; // row-major, width × height

    uint8_t at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    // The same pixels cut to the box of those above 0; an all-zero bitmap
    // becomes 0 × 0 at (0, 0).
    Coverage trimmed() const;
};

// The most pixels one rendered word may cover: beyond it rendering fails
// with a message instead of exhausting memory.
constexpr int64_t kMaxRenderPixels = 64LL * 1024 * 1024;

class FontRenderer
{
public:
    ~FontRenderer();
    FontRenderer(const FontRenderer &) = delete;
    FontRenderer &operator=(const FontRenderer &) = delete;

    // Opens the font file PATH (the first face). Fails with the path as
    // detail when FreeType cannot read it.
    static Result<std::unique_ptr<FontRenderer>> open(const QString &path);

    // TEXT at PIXELSIZE (at least 1), the origin moved right by FX and down by
    // FY (each from 0 to below 1). Fails when the size is below 1, the text
    // is too large to render, or FreeType reports an error.
    Result<Coverage> render(const QString &text, int pixelSize, double fx = 0.0, double fy = 0.0);

    const QString &path() const { return m_path; }

private:
    FontRenderer() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    QString m_path;
};

} // namespace tessivox
} // namespace lexmera
