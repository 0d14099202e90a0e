// Tessivox: the value-proportional word-cloud engine. Given words with values
// it sizes every word in proportion to its value, measures its ink, lays the
// words out (greedy spiral, square, or distance transform; optionally inside
// a mask image, growing the working canvas until everything fits) and draws
// one image. Sizes are never squeezed to fit a canvas; the canvas fits the
// words. Turning settings into values, colours and masks is left to the
// word-cloud generator (tools/wordcloud/engine), which makes one engine per
// cloud on the interface thread and runs generate_with_stats on its worker.
//
// Threads: an engine is used by one thread at a time; it may be made on one
// thread and run on another. The colour function runs on the thread that
// calls generate.
#pragma once

#include "base/result.h"
#include "tessivox/placed_index.h"
#include "tessivox/word_box.h"

#include <QImage>
#include <QSize>
#include <QVariantMap>

#include <array>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <variant>
#include <vector>

namespace lexmera {
namespace tessivox {

class FontRenderer;

// Word → value; the order is the tie order of equal values.
using WordValues = std::vector<std::pair<QString, double>>;
// (word, value, norm) → colour; norm is the word's sizing weight over the
// largest weight (its value over the largest value, or, when every value is
// negative, its magnitude over the largest magnitude).
using ColorFunc = std::function<Color(const QString &word, double value, double norm)>;

// The largest working mask (pixels) the attempts loop grows to: beyond it the
// attempts end with the failure of the last one tried.
constexpr int64_t kMaxWorkingMaskPixels = 40LL * 1000 * 1000;
// The largest canvas generate draws; a larger one is an error.
constexpr int64_t kMaxCanvasPixels = 100LL * 1000 * 1000;

struct TessivoxParams
{
    QString method =
        QStringLiteral("distance_transform"); // "greedy", "square", "distance_transform"
    int margin = 2;
    double angle_divisor = 3.0;
    int max_attempts = 20;
    double scale_factor = 1.2;
    std::optional<uint64_t> seed; // none: unpredictable
    int base_font_size = 100;
    QString font_path; // empty: the default font files, then the stand-in
    int min_font_size = 10;
    Color background_color = Color::rgb(255, 255, 255);
    ColorFunc color_func; // empty: black
    QImage mask;          // null: no mask
    bool use_mask_colors = false;
    bool mask_shape_transparency = false;
    bool show_mask_outline = false;
    std::variant<Color, QString> mask_outline_color = Color::rgb(0, 0, 0); // or "#rrggbb"
    int mask_outline_width = 1;
    bool use_transparent_background = false;
    // Read between words; when set, generate stops with an error. May be null.
    const std::atomic<bool> *stop = nullptr;
};

struct TessivoxStats
{
    int num_words = 0;
    std::pair<int, int> size_range{0, 0};
    QSize canvas_size;
    QString method;
    int placed_words = 0;
    bool success = false;
    std::optional<QVariantMap> failure;
    std::optional<QSize> mask_used_size;
    int attempts = 0;
};

class Tessivox
{
public:
    // Fails with "method must be 'greedy', 'square', or 'distance_transform'"
    // for any other method.
    static Result<std::unique_ptr<Tessivox>> create(WordValues values, TessivoxParams params);
    ~Tessivox();
    Tessivox(const Tessivox &) = delete;
    Tessivox &operator=(const Tessivox &) = delete;

    // Measures, lays out and draws the cloud: RGB, or RGBA with a transparent
    // background. Fails for empty values, a font size below 1, an unreadable
    // font, a canvas or working mask too large to allocate, or a stop.
    Result<QImage> generate();
    Result<std::pair<QImage, TessivoxStats>> generate_with_stats();
    // A new random generator for the square layout (none: unpredictable).
    void reseed(std::optional<uint64_t> seed);

    const TessivoxParams &params() const { return m_params; }
    // State of the last generate.
    const std::vector<WordBox> &words() const { return m_words; }
    const std::optional<QVariantMap> &failure() const { return m_failure; }
    int lastAttempts() const { return m_lastAttempts; }
    const std::optional<WorkingMask> &lastWorkingMask() const { return m_mask; }

    // ---- Operations of the layouts (public for them and for tests) ----
    // Font sizes in the order of the values: base size × weight / largest
    // weight, cut to an integer and raised to the minimum; never above the
    // base (or the minimum, when that is larger).
    std::vector<int> _calculate_font_sizes() const;
    // The boxes, measured, coloured and sorted largest value first.
    Result<std::vector<WordBox>> _measure_words();
    std::vector<WordBox> _clone_word_boxes(const std::vector<WordBox> &boxes) const;
    // The glyph mask of the box's word at its size, rendered on first use.
    // An empty mask when rendering fails (the error is kept for generate).
    const GlyphMask &_get_glyph_mask(const WordBox &box);
    // Puts MASK into the glyph cache for (word, size): for tests that lay
    // out synthetic boxes.
    void putGlyphMask(const QString &word, int fontSize, GlyphMask mask);
    bool _glyph_fits_mask_px(const WordBox &box, int c, int r, const BoolGrid &grid);
    bool _glyph_fits_mask(const WordBox &box, double x, double y, const BoolGrid &grid);
    void _stamp_word_on_mask_px(const WordBox &box, int c, int r, BoolGrid &grid);
    bool _boxes_overlap(const WordBox &a, const WordBox &b) const;
    static std::array<double, 4> _calculate_bounding_box(const std::vector<WordBox> &boxes);
    QSize _estimate_initial_mask_size(const std::vector<WordBox> &boxes, const QImage &mask) const;
    // Fails only when the grids cannot be allocated.
    Result<WorkingMask> _make_working_mask(const QImage &mask, int width, int height) const;
    void _apply_colors_from_mask(std::vector<WordBox> &placed, const ColorGrid &colors,
                                 const BoolGrid &allowed);

    // ---- Layouts (tessivox_layouts.cpp) ----
    Result<std::vector<WordBox>> _layout_with_attempts(const std::vector<WordBox> &base,
                                                       const QImage &mask);
    std::vector<WordBox> _layout_greedy(std::vector<WordBox> boxes, const BoolGrid *grid);
    std::optional<std::pair<double, double>> _find_position_spiral(const WordBox &box,
                                                                   const PlacedIndex &placed);
    std::optional<std::pair<double, double>>
    _find_position_spiral_with_mask(const WordBox &box, const PlacedIndex &placed,
                                    const BoolGrid &grid);
    std::vector<WordBox> _layout_square(std::vector<WordBox> boxes, const BoolGrid *grid);
    std::optional<std::pair<double, double>>
    _find_non_overlapping_position(const WordBox &box, double x, double y,
                                   const PlacedIndex &placed, const BoolGrid *grid);
    Result<std::vector<WordBox>> _layout_distance_transform_on_mask(std::vector<WordBox> boxes,
                                                                    const BoolGrid &grid);

    // The failure record the layouts write ("method", "word_index", "word",
    // "font_size", "box_size", "reason").
    void recordFailure(int wordIndex, const WordBox &box, const QString &reason);

private:
    Tessivox(WordValues values, TessivoxParams params);
    Result<FontRenderer *> renderer();
    // True once the stop flag was seen (and remembered for generate).
    bool stopped();
    Result<QImage> drawCanvas(const std::vector<WordBox> &placed);
    Result<QImage> noWordsCanvas() const;
    // What a word is sized, coloured and ordered by: its value, or, when
    // every value is negative (keyness and effect columns can be), its
    // magnitude, so the word farthest from zero is the largest.
    double sizingWeight(double value) const { return m_magnitudes ? -value : value; }
    double largestWeight() const;

    WordValues m_values;
    TessivoxParams m_params;
    std::mt19937_64 m_rng;
    std::vector<WordBox> m_words;
    std::optional<QVariantMap> m_failure;
    std::optional<WorkingMask> m_mask;
    int m_lastAttempts = 0;
    std::map<std::pair<QString, int>, GlyphMask> m_glyphCache;
    std::unique_ptr<FontRenderer> m_renderer;
    bool m_fixedSizeFont = false; // the stand-in font draws at one size
    std::optional<Error> m_renderError;
    bool m_stopped = false;
    bool m_magnitudes = false; // every value negative: size by magnitude
};

// The colour of a hexadecimal text as the outline uses it: leading "#"
// removed, three digits doubled, the first three pairs give red, green and
// blue (further digits ignored); (0, 0, 0) when unreadable.
Color outlineColorFromHex(const QString &text);

} // namespace tessivox
} // namespace lexmera
