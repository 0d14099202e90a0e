// Tessivox: sizes, measuring against drawing, the three layouts' positions,
// the attempts loop, masks, outline, transparency, seeds and the limits that
// turn impossible sizes into errors.
#include "tessivox/font_finder.h"
#include "tessivox/raster_ops.h"
#include "tessivox/tessivox.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace lexmera::tessivox {
namespace {

// Creates an engine and records a failure with the error text when creation fails. Tests that
// expect create to fail call Tessivox::create themselves.
std::unique_ptr<Tessivox> makeEngine(WordValues values, TessivoxParams params = {})
{
    Result<std::unique_ptr<Tessivox>> engine = Tessivox::create(std::move(values), params);
    EXPECT_TRUE(engine.ok()) << engine.error().text().toStdString();
    return std::move(engine.value());
}

// A box with a word, font size and size only, used to drive the layout steps directly without
// measuring any text.
WordBox syntheticBox(const QString &word, int width, int height, int fontSize = 10)
{
    WordBox box;
    box.word = word;
    box.font_size = fontSize;
    box.width = width;
    box.height = height;
    return box;
}

// Every cell of the width × height row-major ink is set. Registered with putGlyphMask, it makes a
// layout use this ink instead of a drawn word.
GlyphMask solidGlyph(int width, int height)
{
    GlyphMask mask;
    mask.width = width;
    mask.height = height;
    mask.ink.assign(size_t(width) * size_t(height), 1);
    return mask;
}

// A mask image: black (allowed) rectangle [x0, x1) × [y0, y1) on white.
QImage blackRectMask(int width, int height, int x0, int y0, int x1, int y1)
{
    // No alpha channel, so only colour marks what is allowed. An empty rectangle, with x0 equal to
    // x1, yields a mask with no allowed pixel.
    QImage mask(width, height, QImage::Format_RGB888);
    mask.fill(Qt::white);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            mask.setPixelColor(x, y, Qt::black);
    return mask;
}

TEST(TessivoxSizes, FollowValuesWithinMinimumAndBase)
{
    struct Case
    {
        const char *name;
        std::vector<double> values;
        int base, minimum;
        std::vector<int> sizes;
    };
    // Each size scales base by value over the largest value, then is raised to the minimum: 1 of 4
    // gives 100 × 1 / 4 = 25, and 0.4 of 100 gives 0.4, truncated to 0 and raised to 10. When the
    // minimum exceeds the base, the minimum wins. A negative value beside a positive one is held
    // at the minimum.
    const Case cases[] = {
        {"proportional", {1, 2, 4}, 100, 10, {25, 50, 100}},
        {"raised to minimum", {1, 1000}, 100, 10, {10, 100}},
        {"all equal", {3, 3, 3}, 100, 10, {100, 100, 100}},
        {"minimum above base", {1, 2}, 10, 50, {50, 50}},
        // Every value negative: sized by magnitude, the largest at the base.
        {"all negative by magnitude", {-1, -10, -100}, 100, 1, {1, 10, 100}},
        {"all negative raised to minimum", {-1, -10, -100}, 100, 10, {10, 10, 100}},
        {"negatives beside a positive", {-5, 10}, 100, 10, {10, 100}},
        {"largest zero", {0, 0}, 100, 7, {7, 7}},
        {"fraction truncated", {0.4, 100}, 100, 10, {10, 100}},
    };
    for (const Case &c : cases) {
        WordValues values;
        for (size_t i = 0; i < c.values.size(); ++i)
            values.emplace_back(QStringLiteral("w%1").arg(i), c.values[i]);
        TessivoxParams params;
        params.base_font_size = c.base;
        params.min_font_size = c.minimum;
        // Sizes come back in the order the values were given.
        EXPECT_EQ(makeEngine(values, params)->_calculate_font_sizes(), c.sizes) << c.name;
    }
}

TEST(TessivoxSizes, AllNegativeValuesPutTheLargestMagnitudeFirstAndColourByIt)
{
    TessivoxParams params;
    params.method = QStringLiteral("greedy");
    params.min_font_size = 1;
    QHash<QString, double> norms;
    // The third argument is the value's share of the largest magnitude: near gets 20 / 100 = 0.2.
    params.color_func = [&](const QString &word, double, double norm) {
        norms.insert(word, norm);
        return Color::rgb(0, 0, 0);
    };
    auto engine = makeEngine({{"near", -20}, {"mid", -50}, {"far", -100}}, params);
    Result<QImage> image = engine->generate();
    ASSERT_TRUE(image.ok()) << image.error().text().toStdString();
    QStringList order;
    QList<int> sizes;
    for (const WordBox &box : engine->words()) {
        order << box.word;
        sizes << box.font_size;
    }
    // words() lists the largest word first, so the order runs by magnitude and not by signed
    // value.
    EXPECT_EQ(order, (QStringList{"far", "mid", "near"}));
    EXPECT_EQ(sizes, (QList<int>{100, 50, 20}));
    EXPECT_DOUBLE_EQ(norms.value("far"), 1.0);
    EXPECT_DOUBLE_EQ(norms.value("mid"), 0.5);
    EXPECT_DOUBLE_EQ(norms.value("near"), 0.2);
}

TEST(Tessivox, RejectsUnknownMethodAndEmptyValues)
{
    TessivoxParams params;
    params.method = QStringLiteral("spiral");
    Result<std::unique_ptr<Tessivox>> engine = Tessivox::create({{"a", 1}}, params);
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error().message,
              QStringLiteral("method must be 'greedy', 'square', or 'distance_transform'"));
    // An empty value list passes creation; it is generate that fails.
    EXPECT_FALSE(makeEngine({})->generate().ok());
}

TEST(Tessivox, OneWordImageIsItsInkBoxPlusPadding)
{
    // Words whose ink box has even sides sit on whole pixels at (0, 0): the
    // image is the ink box, one pixel and 20 on every side, and the drawn ink
    // fills exactly the measured box.
    for (const char *word : {"Lexmera", "cloud", "words", "Hello", "mm", "oo"}) {
        TessivoxParams params;
        params.method = QStringLiteral("greedy");
        params.use_transparent_background = true;
        auto engine = makeEngine({{word, 1}}, params);
        Result<QImage> image = engine->generate();
        ASSERT_TRUE(image.ok()) << image.error().text().toStdString();
        const WordBox &box = engine->words().at(0);
        // An odd side may put the ink on half pixels, so such a word is skipped and the next one
        // tried.
        if (box.width % 2 || box.height % 2)
            continue;
        EXPECT_EQ(image->size(), QSize(box.width + 41, box.height + 41)) << word;
        int minX = image->width(), minY = image->height(), maxX = -1, maxY = -1;
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                if (image->pixelColor(x, y).alpha() > 0) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        EXPECT_EQ(QRect(QPoint(minX, minY), QPoint(maxX, maxY)),
                  QRect(20, 20, box.width, box.height))
            << word;
        // The first word with even sides decides the test; FAIL is reached only when none of the
        // six has them with the font in use.
        return;
    }
    FAIL() << "no test word with an even ink box";
}

TEST(TessivoxGreedy, SpiralPositionsWithoutMask)
{
    struct Case
    {
        int width, height;
        double x, y;
    };
    // The expected coordinates for the second word are checked to within 0.005 for two sizes of
    // that word.
    const Case cases[] = {{100, 40, 4.70, 44.75}, {60, 20, 7.87, 34.10}};
    for (const Case &c : cases) {
        TessivoxParams params;
        params.method = QStringLiteral("greedy");
        auto engine = makeEngine({{"a", 2}, {"b", 1}}, params);
        std::vector<WordBox> placed = engine->_layout_greedy(
            {syntheticBox("a", 100, 40), syntheticBox("b", c.width, c.height)}, nullptr);
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[0].x, 0.0);
        EXPECT_EQ(placed[0].y, 0.0);
        EXPECT_NEAR(placed[1].x, c.x, 0.005) << c.width;
        EXPECT_NEAR(placed[1].y, c.y, 0.005) << c.width;
        EXPECT_FALSE(engine->_boxes_overlap(placed[0], placed[1]));
        EXPECT_FALSE(engine->failure().has_value());
    }
}

TEST(TessivoxLayouts, FirstWordAtCentreInsideMaskAndInkOnlyOnAllowedPixels)
{
    // The allowed area is 360 × 160 with a 20-pixel border.
    const QImage mask = blackRectMask(400, 200, 20, 20, 380, 180);
    for (const char *method : {"greedy", "square", "distance_transform"}) {
        TessivoxParams params;
        params.method = QString::fromLatin1(method);
        params.mask = mask;
        params.seed = 7;
        params.min_font_size = 12;
        auto engine = makeEngine({{"Centre", 10},
                                  {"left", 6},
                                  {"right", 5},
                                  {"up", 4},
                                  {"down", 3},
                                  {"more", 2},
                                  {"words", 2},
                                  {"here", 1}},
                                 params);
        Result<std::pair<QImage, TessivoxStats>> result = engine->generate_with_stats();
        ASSERT_TRUE(result.ok()) << result.error().text().toStdString();
        EXPECT_TRUE(result->second.success) << method;
        ASSERT_TRUE(engine->lastWorkingMask().has_value());
        const BoolGrid &allowed = engine->lastWorkingMask()->allowed;
        // The distance-transform layout puts its first word on a candidate pixel rather than at
        // the centre, as a later test shows, so the centre check is skipped for it.
        if (QLatin1String(method) != QLatin1String("distance_transform")) {
            EXPECT_EQ(engine->words()[0].x, 0.0) << method;
            EXPECT_EQ(engine->words()[0].y, 0.0) << method;
        }
        for (size_t i = 0; i < engine->words().size(); ++i) {
            const WordBox &box = engine->words()[i];
            // Uses the allowed grid of the last attempt: every word's ink must lie on allowed
            // pixels and no two boxes may overlap.
            EXPECT_TRUE(engine->_glyph_fits_mask(box, box.x, box.y, allowed)) << method << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(engine->_boxes_overlap(box, engine->words()[j])) << method << i << j;
        }
    }
}

TEST(TessivoxAttempts, WorkingMaskGrowsAndEndsWithLastFailure)
{
    struct Case
    {
        double factor;
        int attempts;
        QVariantList lastSize;
    };
    // 100 × 50 of ink on a 2:1 mask gives a first working mask of 100 × 50.
    const Case cases[] = {{1.2, 6, {247, 123}}, {1.0, 20, {100, 50}}};
    // No allowed pixel, so even the largest word can never be placed.
    const QImage neverFits = blackRectMask(200, 100, 0, 0, 0, 0);
    for (const Case &c : cases) {
        TessivoxParams params;
        params.method = QStringLiteral("greedy");
        params.scale_factor = c.factor;
        params.max_attempts = c.attempts;
        params.mask = neverFits;
        auto engine = makeEngine({{"w", 1}}, params);
        engine->putGlyphMask("w", 10, solidGlyph(100, 50));
        const std::vector<WordBox> base = {syntheticBox("w", 100, 50)};
        EXPECT_EQ(engine->_estimate_initial_mask_size(base, neverFits), QSize(100, 50));
        Result<std::vector<WordBox>> placed = engine->_layout_with_attempts(base, neverFits);
        ASSERT_TRUE(placed.ok());
        EXPECT_TRUE(placed->empty());
        ASSERT_TRUE(engine->failure().has_value());
        const QVariantMap &failure = *engine->failure();
        // Attempts are counted from zero, so the last of six is attempt 5.
        EXPECT_EQ(failure.value("attempt").toInt(), c.attempts - 1);
        EXPECT_EQ(failure.value("mask_size").toList(), c.lastSize);
        EXPECT_EQ(failure.value("reason").toString(),
                  QStringLiteral("largest_word_no_position_found"));
        EXPECT_EQ(engine->lastAttempts(), c.attempts);
    }
}

TEST(TessivoxAttempts, NoWordPlacedGivesMessageCanvasAndFailedStats)
{
    TessivoxParams params;
    params.method = QStringLiteral("square");
    params.mask = blackRectMask(120, 80, 0, 0, 0, 0);
    // A factor of 1.0 keeps the working mask the same size, so all 20 attempts run and fail.
    params.scale_factor = 1.0;
    auto engine = makeEngine({{"nothing", 1}}, params);
    Result<std::pair<QImage, TessivoxStats>> result = engine->generate_with_stats();
    ASSERT_TRUE(result.ok());
    // Even with nothing placed, the result is a canvas the size of the mask.
    EXPECT_EQ(result->first.size(), QSize(120, 80));
    EXPECT_EQ(result->second.placed_words, 0);
    EXPECT_FALSE(result->second.success);
    EXPECT_EQ(result->second.attempts, 20);
    ASSERT_TRUE(result->second.failure.has_value());
    // The grey message is drawn near (10, 10).
    bool grey = false;
    for (int y = 0; y < 40 && !grey; ++y)
        for (int x = 0; x < 120 && !grey; ++x)
            grey = result->first.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(grey);
}

TEST(TessivoxDistanceTransform, CandidatesKeepHalfTheSmallerSideFromForbiddenPixels)
{
    // A 40 × 10 box whose ink is its middle row: it would fit anywhere, but
    // only pixels at least 5 from a forbidden pixel are candidates.
    struct Case
    {
        int height;
        bool placed;
    };
    // The top and bottom rows are forbidden. With height 9 the middle row 4 lies 4 from row 0,
    // short of the 5 needed, so there are no candidates. With height 11, row 5 lies 5 from both
    // forbidden rows.
    for (const Case c : {Case{9, false}, Case{11, true}}) {
        auto engine = makeEngine({{"w", 1}});
        GlyphMask ink;
        ink.width = 40;
        ink.height = 10;
        ink.ink.assign(400, 0);
        for (int x = 0; x < 40; ++x)
            ink.ink[5 * 40 + size_t(x)] = 1;
        engine->putGlyphMask("w", 10, ink);
        BoolGrid grid;
        grid.width = 60;
        grid.height = c.height;
        grid.cells.assign(size_t(60 * c.height), 1);
        for (int x = 0; x < 60; ++x) {
            grid.cells[size_t(x)] = 0;
            grid.cells[size_t((c.height - 1) * 60 + x)] = 0;
        }
        Result<std::vector<WordBox>> placed =
            engine->_layout_distance_transform_on_mask({syntheticBox("w", 40, 10)}, grid);
        ASSERT_TRUE(placed.ok());
        if (!c.placed) {
            EXPECT_TRUE(placed->empty());
            ASSERT_TRUE(engine->failure().has_value());
            EXPECT_EQ(engine->failure()->value("reason").toString(),
                      QStringLiteral("no_candidates"));
            continue;
        }
        ASSERT_EQ(placed->size(), 1u);
        // Row 5 is the only candidate row; its first pixel in row order
        // where the box lies inside the grid is column 20.
        EXPECT_EQ((*placed)[0].x, -10.0);
        EXPECT_EQ((*placed)[0].y, 0.0);
    }
}

TEST(TessivoxRaster, DistanceTransformIsExactAndLoweringMatchesRecomputing)
{
    // A fixed seed gives the same cells on every run; about one cell in 19 becomes a source.
    std::mt19937 rng(3);
    const int w = 37, h = 23;
    std::vector<uint8_t> sources(size_t(w * h));
    for (auto &cell : sources)
        cell = rng() % 19 == 0;
    const std::vector<int32_t> dist = squaredDistanceTransform(w, h, sources);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A brute-force search over every source for the nearest squared distance; a pixel
            // with no source stays at kFarSquared.
            int64_t best = kFarSquared;
            for (int sy = 0; sy < h; ++sy)
                for (int sx = 0; sx < w; ++sx)
                    if (sources[size_t(sy * w + sx)])
                        best = std::min<int64_t>(best, (sx - x) * (sx - x) + (sy - y) * (sy - y));
            ASSERT_EQ(dist[size_t(y * w + x)], best) << x << "," << y;
        }
    std::vector<uint8_t> added(sources.size(), 0);
    added[size_t(11 * w + 30)] = added[size_t(12 * w + 30)] = 1;
    std::vector<int32_t> lowered = dist;
    // Lowers the old distances in place for two new sources over the whole grid, and must then
    // equal a full recompute with them added.
    lowerDistances(lowered, w, h, added, 0, 0, w, h);
    for (size_t i = 0; i < sources.size(); ++i)
        sources[i] = sources[i] || added[i];
    EXPECT_EQ(lowered, squaredDistanceTransform(w, h, sources));
    // Without any source every pixel is far.
    EXPECT_EQ(squaredDistanceTransform(2, 2, {0, 0, 0, 0}), std::vector<int32_t>(4, kFarSquared));
}

TEST(TessivoxDrawing, OutlineWidthAndTransparentBackground)
{
    // An allowed square 100 × 100 in the middle of a 200 × 200 mask; the
    // outline is red; one small word keeps clear of the mask's left edge.
    const QImage mask = blackRectMask(200, 200, 50, 50, 150, 150);
    struct Case
    {
        int width;
        bool outsideRed, insideRed;
    };
    for (const Case c : {Case{1, false, false}, Case{2, true, true}}) {
        TessivoxParams params;
        params.method = QStringLiteral("greedy");
        params.mask = mask;
        params.base_font_size = 12;
        params.show_mask_outline = true;
        params.mask_outline_color = QStringLiteral("#f00");
        params.mask_outline_width = c.width;
        params.use_transparent_background = true;
        auto engine = makeEngine({{"x", 1}}, params);
        Result<QImage> image = engine->generate();
        ASSERT_TRUE(image.ok());
        ASSERT_EQ(image->format(), QImage::Format_RGBA8888);
        // Width 1 gives pad 22, and only that column of the middle row is red. Width 2 gives pad
        // 23, and the columns on both sides are red as well.
        const int pad = 20 + c.width / 2 + 2;
        const int row = image->height() / 2;
        EXPECT_EQ(image->pixelColor(pad, row), QColor(255, 0, 0)) << c.width;
        EXPECT_EQ(image->pixelColor(pad - 1, row) == QColor(255, 0, 0), c.outsideRed) << c.width;
        EXPECT_EQ(image->pixelColor(pad + 1, row) == QColor(255, 0, 0), c.insideRed) << c.width;
        // Between words the canvas stays fully transparent.
        EXPECT_EQ(image->pixelColor(0, 0), QColor(0, 0, 0, 0));
        // Ten pixels inside the allowed square's corner, away from the single small word.
        EXPECT_EQ(image->pixelColor(pad + 10, pad + 10), QColor(0, 0, 0, 0));
    }
}

TEST(TessivoxDrawing, OneSeedGivesTheSameImage)
{
    WordValues values;
    for (int i = 1; i <= 40; ++i)
        values.emplace_back(QStringLiteral("word%1").arg(i), 100.0 / i);
    for (const char *method : {"square", "greedy", "distance_transform"}) {
        TessivoxParams params;
        params.method = QString::fromLatin1(method);
        params.seed = 42;
        params.min_font_size = 8;
        params.base_font_size = 40;
        Result<QImage> first = makeEngine(values, params)->generate();
        // Two separate engines with one seed must give images equal pixel for pixel, for every
        // method.
        Result<QImage> second = makeEngine(values, params)->generate();
        ASSERT_TRUE(first.ok() && second.ok());
        EXPECT_EQ(*first, *second) << method;
    }
}

TEST(TessivoxLimits, ImpossibleSizesAndStopsAreErrors)
{
    TessivoxParams huge;
    // A font this large must end in an error and not an image.
    huge.base_font_size = 200000;
    huge.method = QStringLiteral("greedy");
    Result<QImage> image = makeEngine({{"enormous", 1}}, huge)->generate();
    ASSERT_FALSE(image.ok());
    EXPECT_FALSE(image.error().message.isEmpty());

    TessivoxParams zero;
    zero.min_font_size = 0;
    // With minimum 0, the value 0.001 gets 1000 × 0.001 / 1000, truncated to size 0, and generate
    // fails.
    EXPECT_FALSE(makeEngine({{"a", 0.001}, {"b", 1000}}, zero)->generate().ok());

    // A stop flag already set before generate makes it return an error.
    std::atomic<bool> stop{true};
    TessivoxParams stopped;
    stopped.stop = &stop;
    EXPECT_FALSE(makeEngine({{"a", 1}, {"b", 2}}, stopped)->generate().ok());
}

TEST(TessivoxMasks, MaskColoursAreMediansOfTheInkedAllowedPixels)
{
    // A transparent mask whose opaque part is red on the left half and blue
    // on the right: a word laid out on it takes the colour under its ink.
    QImage mask(200, 100, QImage::Format_RGBA8888);
    mask.fill(QColor(0, 0, 0, 0));
    for (int y = 10; y < 90; ++y)
        for (int x = 10; x < 190; ++x)
            mask.setPixelColor(x, y, x < 100 ? QColor(200, 10, 10) : QColor(10, 10, 200));
    TessivoxParams params;
    params.method = QStringLiteral("greedy");
    params.mask = mask;
    params.mask_shape_transparency = true;
    params.use_mask_colors = true;
    params.min_font_size = 12;
    auto engine = makeEngine({{"AAAA", 2}}, params);
    ASSERT_TRUE(engine->generate().ok());
    const WordBox &word = engine->words().at(0);
    // A word whose centre lies left of the mask centre sits over red.
    const Color expected = word.x < 0 ? Color::rgb(200, 10, 10) : Color::rgb(10, 10, 200);
    // Only a word wholly on one side gets a single colour. One that spans the middle may also get
    // the midpoint colour, (200 + 10) / 2 = 105 for red and blue.
    if (std::abs(word.x) > word.width) {
        EXPECT_EQ(word.color, expected);
    }
    EXPECT_TRUE(word.color == Color::rgb(200, 10, 10) || word.color == Color::rgb(10, 10, 200) ||
                word.color == Color::rgb(105, 10, 105));
}

TEST(TessivoxFonts, DefaultFontCandidatesPerSystem)
{
    // Only WINDIR is set, so the Windows candidate is built from it. Without WINDIR the path falls
    // back to C:\Windows, and Linux candidates ignore the environment.
    const EnvLookup env = [](const QString &name) {
        return name == QLatin1String("WINDIR") ? QStringLiteral("D:\\Win") : QString();
    };
    EXPECT_EQ(defaultFontCandidates(OsKind::Windows, env).first(),
              QStringLiteral("D:\\Win/Fonts/arial.ttf"));
    EXPECT_EQ(
        defaultFontCandidates(OsKind::Windows, [](const QString &) { return QString(); }).first(),
        QStringLiteral("C:\\Windows/Fonts/arial.ttf"));
    EXPECT_EQ(defaultFontCandidates(OsKind::Linux, env).first(),
              QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    // A family name must resolve to some font file on the machine running the test.
    EXPECT_FALSE(bestFontFile(QStringLiteral("DejaVu Sans")).isEmpty());
}

} // namespace
} // namespace lexmera::tessivox
