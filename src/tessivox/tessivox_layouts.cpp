// Tessivox layouts: the attempts loop and the greedy, square and
// distance-transform layouts. Positions follow the layout rules exactly; the
// placed-box index and the tiled candidate order only avoid work that cannot
// change the outcome.
#include "tessivox/tessivox.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace lexmera {
namespace tessivox {

namespace {

// Working masks stay within this side so that every squared distance fits
// the distance field (see raster_ops.h).
const int kMaxWorkingMaskSide = 32768;

// int(V) clamped to LO … HI; NaN gives LO.
int clampedStep(double v, int lo, int hi)
{
    // A NaN fails both comparisons and so falls to LO; for example, with the spiral's bounds 5 to
    // 30, a value of 4.2 gives 5, 90 gives 30, and 17.9 gives 17.
    if (!(v >= lo))
        return lo;
    if (v >= hi)
        return hi;
    return int(v);
}

// One spiral direction: the cosine and sine of its angle, computed once per search rather than per
// radius.
struct Direction
{
    double c, s;
};

// cos and sin of 0, STEP, 2 × STEP, … below 360 degrees.
std::vector<Direction> directions(int step)
{
    // The callers pass steps from clampedStep, at least 3; a step of 30 gives 12 directions and a
    // step of 15 gives 24, starting along +x and turning toward +y.
    std::vector<Direction> out;
    for (int a = 0; a < 360; a += step) {
        const double radians = a * M_PI / 180.0;
        out.push_back({std::cos(radians), std::sin(radians)});
    }
    return out;
}

// A uniform integer in [0, N) from RNG, without modulo bias.
uint64_t uniformBelow(std::mt19937_64 &rng, uint64_t n)
{
    // LIMIT is the largest multiple of N not above the generator's maximum, so [0, LIMIT) holds
    // each remainder equally often; draws at or above it are redrawn. N must be above zero; both
    // callers pass at least 1.
    const uint64_t limit =
        std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
    uint64_t x = rng();
    while (x >= limit)
        x = rng();
    return x % n;
}

// The two-element list the failure records use for a width and height.
QVariantList sizePair(int a, int b)
{
    return {a, b};
}

} // namespace

// Overwrites any earlier record; the attempts loop resets m_failure before each layout, copies
// this record, and adds "attempt" and "mask_size" to it.
void Tessivox::recordFailure(int wordIndex, const WordBox &box, const QString &reason)
{
    QVariantMap record;
    record[QStringLiteral("method")] = m_params.method;
    record[QStringLiteral("word_index")] = wordIndex;
    record[QStringLiteral("word")] = box.word;
    record[QStringLiteral("font_size")] = box.font_size;
    record[QStringLiteral("box_size")] = sizePair(box.width, box.height);
    record[QStringLiteral("reason")] = reason;
    m_failure = record;
}

// Without a mask, greedy and square run once on the unbounded plane. Otherwise each attempt builds
// a working mask, lays out a fresh copy of the boxes, and on failure grows the mask by
// scale_factor. For example, 500 × 400 at 1.2 becomes 600 × 480, then 720 × 576. This repeats
// until every word is placed, the attempts run out, or the size bound is reached.
Result<std::vector<WordBox>> Tessivox::_layout_with_attempts(const std::vector<WordBox> &base,
                                                             const QImage &mask)
{
    const QString &method = m_params.method;
    if (mask.isNull() && method != QLatin1String("distance_transform")) {
        m_failure.reset();
        std::vector<WordBox> boxes = _clone_word_boxes(base);
        return method == QLatin1String("greedy") ? _layout_greedy(std::move(boxes), nullptr)
                                                 : _layout_square(std::move(boxes), nullptr);
    }

    const QSize initial = _estimate_initial_mask_size(base, mask);
    int64_t w = initial.width(), h = initial.height();
    std::optional<QVariantMap> lastFailure;
    std::vector<WordBox> lastPartial;
    // Ends without success: it returns the partial placement of the last attempt made and that
    // attempt's failure record. The colours come from m_mask, which is still the working mask that
    // produced that placement.
    const auto finish = [&](int attempts) {
        m_lastAttempts = attempts;
        m_failure = lastFailure;
        if (m_params.use_mask_colors && m_mask && m_mask->hasColors)
            _apply_colors_from_mask(lastPartial, m_mask->colors, m_mask->allowed);
        return lastPartial;
    };
    for (int attempt = 0; attempt < m_params.max_attempts; ++attempt) {
        // The working mask stops growing at a bound on its size; the attempts
        // then end with the failure of the last one made.
        if (w * h > kMaxWorkingMaskPixels || w > kMaxWorkingMaskSide || h > kMaxWorkingMaskSide) {
            // No layout has run yet, so there is no partial result to return.
            if (attempt == 0)
                return makeError(QStringLiteral("The working canvas would be too large."),
                                 QStringLiteral("%1 × %2 pixels").arg(w).arg(h));
            // ATTEMPT counts the layouts actually made before the bound.
            return finish(attempt);
        }
        std::vector<WordBox> boxes = _clone_word_boxes(base);
        // Grid allocation failure ends generation at once, with no partial result.
        Result<WorkingMask> working = _make_working_mask(mask, int(w), int(h));
        if (!working)
            return working.error();
        m_mask = std::move(working.value());
        // Cleared here so that the success test below sees only this attempt's record.
        m_failure.reset();
        std::vector<WordBox> placed;
        if (method == QLatin1String("greedy")) {
            placed = _layout_greedy(std::move(boxes), &m_mask->allowed);
        } else if (method == QLatin1String("square")) {
            placed = _layout_square(std::move(boxes), &m_mask->allowed);
        } else {
            Result<std::vector<WordBox>> laid =
                _layout_distance_transform_on_mask(std::move(boxes), m_mask->allowed);
            if (!laid)
                return laid.error();
            placed = std::move(laid.value());
        }
        // A stop returns what was placed, with no failure record or growth; stopped() has
        // remembered the stop for generate.
        if (m_stopped)
            return placed;
        // Success needs every word placed and no record written by the layout.
        if (placed.size() == base.size() && !m_failure) {
            if (m_params.use_mask_colors && m_mask->hasColors)
                _apply_colors_from_mask(placed, m_mask->colors, m_mask->allowed);
            m_lastAttempts = attempt + 1;
            return placed;
        }
        QVariantMap record;
        // A layout that returned short without recording gets a generic record naming the first
        // word not placed.
        if (m_failure) {
            record = *m_failure;
        } else {
            record[QStringLiteral("method")] = method;
            record[QStringLiteral("word_index")] = int(placed.size());
            record[QStringLiteral("word")] =
                placed.size() < base.size() ? QVariant(base[placed.size()].word) : QVariant();
            record[QStringLiteral("reason")] = QStringLiteral("not_all_words_placed");
        }
        record[QStringLiteral("attempt")] = attempt;
        record[QStringLiteral("mask_size")] = sizePair(int(w), int(h));
        lastFailure = record;
        lastPartial = std::move(placed);
        // Each side is truncated and kept at least 1; for example, 333 × 1.2 = 399.6 becomes 399.
        w = std::max<int64_t>(1, int64_t(std::trunc(double(w) * m_params.scale_factor)));
        h = std::max<int64_t>(1, int64_t(std::trunc(double(h) * m_params.scale_factor)));
    }
    // A max_attempts of zero or below reports 0 attempts, no failure and an empty placement.
    return finish(std::max(0, m_params.max_attempts));
}

// Words go in order, largest first. The first word goes at the origin when it fits; each later
// word goes to the first free spiral point. The first word that finds no spot ends the layout, so
// later words are never tried.
std::vector<WordBox> Tessivox::_layout_greedy(std::vector<WordBox> boxes, const BoolGrid *grid)
{
    std::vector<WordBox> placed;
    if (boxes.empty())
        return placed;
    PlacedIndex index(m_params.margin);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (stopped())
            return placed;
        WordBox &box = boxes[i];
        std::optional<std::pair<double, double>> position;
        // With no grid, the first word always takes the origin, since nothing is placed yet.
        if (i == 0 && (!grid || _glyph_fits_mask(box, 0.0, 0.0, *grid)))
            position = std::make_pair(0.0, 0.0);
        else if (grid)
            position = _find_position_spiral_with_mask(box, index, *grid);
        else
            position = _find_position_spiral(box, index);
        if (!position) {
            recordFailure(int(i), box,
                          i == 0 ? QStringLiteral("largest_word_no_position_found")
                                 : QStringLiteral("no_position_found"));
            return placed;
        }
        box.x = position->first;
        box.y = position->second;
        index.add(box.x, box.y, box.width, box.height);
        placed.push_back(box);
    }
    return placed;
}

std::optional<std::pair<double, double>> Tessivox::_find_position_spiral(const WordBox &box,
                                                                         const PlacedIndex &placed)
{
    // S is the geometric mean of the box sides. The angle step is S / angle_divisor within 5…30
    // degrees; a 120 × 30 box at divisor 3 gives S = 60, a step of 20, and 18 directions.
    const double s = std::sqrt(double(box.width) * double(box.height));
    const std::vector<Direction> dirs = directions(clampedStep(s / m_params.angle_divisor, 5, 30));
    if (!placed.overlapsAny(0.0, 0.0, box.width, box.height))
        return std::make_pair(0.0, 0.0);
    // Rings every 5 pixels out to radius 1995; each ring is tried direction by direction, and the
    // first point clear of every placed box wins.
    for (int r = 5; r < 2000; r += 5)
        for (const Direction &d : dirs) {
            const double x = r * d.c, y = r * d.s;
            if (!placed.overlapsAny(x, y, box.width, box.height))
                return std::make_pair(x, y);
        }
    return std::nullopt;
}

std::optional<std::pair<double, double>>
Tessivox::_find_position_spiral_with_mask(const WordBox &box, const PlacedIndex &placed,
                                          const BoolGrid &grid)
{
    const double s = std::sqrt(double(box.width) * double(box.height));
    // The search radius is three quarters of the larger grid side; an 800 × 600 grid searches out
    // to 600.
    const int maxRadius = int(0.75 * std::max(grid.width, grid.height));
    // Larger words take coarser rings: the ring step is S / 80 within 1…5 pixels, and the angle
    // step is S / angle_divisor within 3…15. A 120 × 30 box at divisor 3 gets 1-pixel rings and 24
    // directions.
    const int radiusStep = clampedStep(s / 80.0, 1, 5);
    const std::vector<Direction> dirs = directions(clampedStep(s / m_params.angle_divisor, 3, 15));
    // A point must clear the placed boxes and must also have the glyph's ink inside the allowed
    // pixels. The cheaper overlap test runs first.
    const auto free = [&](double x, double y) {
        return !placed.overlapsAny(x, y, box.width, box.height) &&
               _glyph_fits_mask(box, x, y, grid);
    };
    // At radius 0 every angle names the same point.
    if (maxRadius > 0 && free(0.0, 0.0))
        return std::make_pair(0.0, 0.0);
    for (int r = radiusStep; r < maxRadius; r += radiusStep)
        for (const Direction &d : dirs) {
            const double x = r * d.c, y = r * d.s;
            if (free(x, y))
                return std::make_pair(x, y);
        }
    return std::nullopt;
}

std::optional<std::pair<double, double>>
Tessivox::_find_non_overlapping_position(const WordBox &box, double x, double y,
                                         const PlacedIndex &placed, const BoolGrid *grid)
{
    // Twelve fixed directions, 30 degrees apart, built once and shared by every call.
    static const std::vector<Direction> dirs = directions(30);
    const auto free = [&](double px, double py) {
        return !placed.overlapsAny(px, py, box.width, box.height) &&
               (!grid || _glyph_fits_mask(box, px, py, *grid));
    };
    if (free(x, y))
        return std::make_pair(x, y);
    // Nine rings of radius 5 to 45 around the given point: 108 probes after the point itself.
    for (int r = 5; r <= 45; r += 5)
        for (const Direction &d : dirs) {
            const double px = x + r * d.c, py = y + r * d.s;
            if (free(px, py))
                return std::make_pair(px, py);
        }
    return std::nullopt;
}

// Each later word gathers candidate spots from a grid over the current bounding box and from lines
// just outside its four edges. It keeps those that leave the box nearest to square, then those
// nearest the origin, and picks one at random with m_rng. So the outcome depends on the seed.
std::vector<WordBox> Tessivox::_layout_square(std::vector<WordBox> boxes, const BoolGrid *grid)
{
    std::vector<WordBox> placed;
    if (boxes.empty())
        return placed;
    const int margin = m_params.margin;
    PlacedIndex index(margin);
    // The bounds of all placed boxes, margins included, kept up to date by place.
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const auto place = [&](WordBox &box, double x, double y) {
        box.x = x;
        box.y = y;
        index.add(x, y, box.width, box.height);
        const double l = x - box.width / 2.0 - margin, r = x + box.width / 2.0 + margin;
        const double t = y - box.height / 2.0 - margin, b = y + box.height / 2.0 + margin;
        if (placed.empty()) {
            minX = l, maxX = r, minY = t, maxY = b;
        } else {
            minX = std::min(minX, l), maxX = std::max(maxX, r);
            minY = std::min(minY, t), maxY = std::max(maxY, b);
        }
        placed.push_back(box);
    };

    WordBox &first = boxes[0];
    std::optional<std::pair<double, double>> start;
    if (!grid || _glyph_fits_mask(first, 0.0, 0.0, *grid))
        start = std::make_pair(0.0, 0.0);
    else
        start = _find_position_spiral_with_mask(first, index, *grid);
    if (!start) {
        recordFailure(0, first, QStringLiteral("largest_word_no_position_found"));
        return placed;
    }
    place(first, start->first, start->second);

    std::vector<std::pair<double, double>> candidates;
    for (size_t i = 1; i < boxes.size(); ++i) {
        if (stopped())
            return placed;
        WordBox &box = boxes[i];
        const double w = box.width, h = box.height;
        candidates.clear();
        const auto collect = [&](double x, double y) {
            if (auto found = _find_non_overlapping_position(box, x, y, index, grid))
                candidates.push_back(*found);
        };
        // The probe spacing is half the word's width, but at least 20; a 100-wide word over a box
        // from −60 to 60 probes x = −60, −10 and 40.
        const int64_t x0 = int64_t(std::trunc(minX)), x1 = int64_t(std::trunc(maxX));
        const int64_t y0 = int64_t(std::trunc(minY)), y1 = int64_t(std::trunc(maxY));
        const int64_t step = std::max<int64_t>(20, int64_t(std::trunc(w / 2)));
        for (int64_t x = x0; x <= x1; x += step)
            for (int64_t y = y0; y <= y1; y += step)
                collect(double(x), double(y));
        // Probes every 20 pixels just beyond the right, left, bottom and top edges, so a word can
        // extend the cloud in any direction.
        for (int64_t y = y0; y <= y1; y += 20)
            collect(maxX + w / 2 + margin, double(y));
        for (int64_t y = y0; y <= y1; y += 20)
            collect(minX - w / 2 - margin, double(y));
        for (int64_t x = x0; x <= x1; x += 20)
            collect(double(x), maxY + h / 2 + margin);
        for (int64_t x = x0; x <= x1; x += 20)
            collect(double(x), minY - h / 2 - margin);

        // Fisher–Yates shuffle: position k − 1 swaps with a uniform index below k.
        for (size_t k = candidates.size(); k > 1; --k)
            std::swap(candidates[k - 1], candidates[size_t(uniformBelow(m_rng, k))]);
        if (candidates.empty()) {
            recordFailure(int(i), box, QStringLiteral("no_position_found"));
            return placed;
        }

        // For each candidate: how far the grown bounding box is from square (|width − height|),
        // and the candidate's distance from the origin.
        std::vector<double> squareness(candidates.size()), distance(candidates.size());
        double bestSquare = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < candidates.size(); ++k) {
            const auto [x, y] = candidates[k];
            const double newW =
                std::max(maxX, x + w / 2 + margin) - std::min(minX, x - w / 2 - margin);
            const double newH =
                std::max(maxY, y + h / 2 + margin) - std::min(minY, y - h / 2 - margin);
            squareness[k] = std::fabs(newW - newH);
            distance[k] = std::sqrt(x * x + y * y);
            bestSquare = std::min(bestSquare, squareness[k]);
        }
        std::vector<size_t> kept;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < candidates.size(); ++k)
            if (squareness[k] - bestSquare <= bestSquare * 0.05 + 1.0) {
                kept.push_back(k);
                bestDistance = std::min(bestDistance, distance[k]);
            }
        // Same tolerance on distance, among the kept candidates only. The kept candidate at
        // bestDistance always passes, so closest is never empty.
        std::vector<size_t> closest;
        for (size_t k : kept)
            if (distance[k] - bestDistance <= bestDistance * 0.05 + 1.0)
                closest.push_back(k);
        const size_t chosen = closest[size_t(uniformBelow(m_rng, closest.size()))];
        place(box, candidates[chosen].first, candidates[chosen].second);
    }
    return placed;
}

namespace {

// Candidates of the distance-transform layout in the order of decreasing
// distance, equal distances by row-major pixel index. The field is cut into
// tiles whose largest value is kept; a tile is only scanned and sorted when
// its largest value comes up, so a word that fits at one of the first
// candidates costs a few tiles rather than a sort of the whole grid.
class CandidateOrder
{
public:
    // Side of a square tile in pixels; edge tiles are cut at the grid border.
    static const int kTile = 16;

    // Tile counts round up: a width of 100 gives 7 tile columns, the last 4 pixels wide.
    CandidateOrder(const std::vector<int32_t> &dist, int width, int height)
        : m_dist(dist), m_width(width), m_height(height), m_tilesX((width + kTile - 1) / kTile),
          m_tilesY((height + kTile - 1) / kTile), m_tileMax(size_t(m_tilesX) * size_t(m_tilesY), 0),
          m_lists(m_tileMax.size())
    {
        refreshTiles(0, 0, width, height);
    }

    // Recomputes the tile maxima of every tile touching [x0, x1) × [y0, y1).
    void refreshTiles(int x0, int y0, int x1, int y1)
    {
        // X1 and Y1 are exclusive, hence the − 1; [0, 100) covers tiles 0…6.
        const int tx0 = std::max(0, x0 / kTile), ty0 = std::max(0, y0 / kTile);
        const int tx1 = std::min(m_tilesX - 1, (x1 - 1) / kTile);
        const int ty1 = std::min(m_tilesY - 1, (y1 - 1) / kTile);
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                // Squared distances are never negative, so 0 is a neutral start.
                int32_t best = 0;
                const int ex = std::min(m_width, (tx + 1) * kTile);
                const int ey = std::min(m_height, (ty + 1) * kTile);
                for (int y = ty * kTile; y < ey; ++y) {
                    const int32_t *row = &m_dist[size_t(y) * size_t(m_width)];
                    for (int x = tx * kTile; x < ex; ++x)
                        best = std::max(best, row[x]);
                }
                m_tileMax[size_t(ty) * size_t(m_tilesX) + size_t(tx)] = best;
            }
    }

    // The largest squared distance in the field, exact as long as every change to the field has
    // been followed by refreshTiles over the changed area.
    int32_t largest() const { return *std::max_element(m_tileMax.begin(), m_tileMax.end()); }

    // Starts the order over the pixels whose squared distance D satisfies
    // 4 D >= SIDE² (distance at least SIDE / 2).
    void begin(int side)
    {
        // Only the tiles expanded for the previous word need their lists cleared. Each tile whose
        // maximum qualifies goes in as a placeholder; for example, side 30 needs a squared
        // distance of at least 225 (distance 15).
        m_side2 = int64_t(side) * side;
        for (int t : m_touched)
            m_lists[size_t(t)].clear();
        m_touched.clear();
        m_heap = {};
        for (size_t t = 0; t < m_tileMax.size(); ++t)
            if (qualifies(m_tileMax[t]))
                m_heap.push({m_tileMax[t], -1, int(t)});
    }

    // The next candidate pixel index, or -1 when none is left.
    int64_t next()
    {
        // Placeholders rank at their tile's maximum, and no pixel of an unscanned tile exceeds it.
        // So pixels leave in non-increasing distance, and equal distances come out in row-major
        // order across tiles.
        while (!m_heap.empty()) {
            const Entry top = m_heap.top();
            m_heap.pop();
            if (top.index >= 0) {
                std::vector<Item> &list = m_lists[size_t(top.tile)];
                // The cursor names the tile's next item not yet in the heap; only one item per
                // tile sits in the heap at a time.
                const size_t following = size_t(m_cursor[size_t(top.tile)]++);
                if (following < list.size())
                    m_heap.push({list[following].d2, list[following].index, top.tile});
                return top.index;
            }
            expand(top.tile);
        }
        return -1;
    }

private:
    struct Item
    {
        int32_t d2;
        int64_t index;
    };
    // index -1: a tile not yet scanned, standing for values up to d2.
    struct Entry
    {
        int32_t d2;
        int64_t index;
        int tile;
        // The queue's top is the greatest entry. At equal distance a placeholder beats any pixel,
        // so its tile is scanned before a pixel of that distance is returned, and smaller pixel
        // indices beat larger ones.
        bool operator<(const Entry &o) const // priority: larger d2, tiles, smaller index
        {
            if (d2 != o.d2)
                return d2 < o.d2;
            if ((index < 0) != (o.index < 0))
                return index >= 0;
            return index > o.index;
        }
    };

    // 4 D ≥ SIDE² is the integer form of √D ≥ SIDE / 2; the 64-bit product keeps 4 D and SIDE²
    // from overflowing.
    bool qualifies(int32_t d2) const { return 4 * int64_t(d2) >= m_side2; }

    // Scans one tile for qualifying pixels, sorts them by the same rule the heap uses, and pushes
    // the first; the cursor starts at 1 for that reason.
    void expand(int tile)
    {
        const int tx = tile % m_tilesX, ty = tile / m_tilesX;
        std::vector<Item> &list = m_lists[size_t(tile)];
        list.clear();
        const int ex = std::min(m_width, (tx + 1) * kTile),
                  ey = std::min(m_height, (ty + 1) * kTile);
        for (int y = ty * kTile; y < ey; ++y)
            for (int x = tx * kTile; x < ex; ++x) {
                const int64_t index = int64_t(y) * m_width + x;
                if (qualifies(m_dist[size_t(index)]))
                    list.push_back({m_dist[size_t(index)], index});
            }
        std::sort(list.begin(), list.end(), [](const Item &a, const Item &b) {
            return a.d2 != b.d2 ? a.d2 > b.d2 : a.index < b.index;
        });
        m_touched.push_back(tile);
        // The cursor array is sized lazily, on the first expansion.
        if (m_cursor.size() != m_lists.size())
            m_cursor.assign(m_lists.size(), 0);
        m_cursor[size_t(tile)] = 1;
        if (!list.empty())
            m_heap.push({list[0].d2, list[0].index, tile});
    }

    const std::vector<int32_t> &m_dist;
    int m_width, m_height, m_tilesX, m_tilesY;
    std::vector<int32_t> m_tileMax;
    std::vector<std::vector<Item>> m_lists;
    std::vector<int> m_cursor;
    std::vector<int> m_touched;
    std::priority_queue<Entry> m_heap;
    int64_t m_side2 = 0;
};

} // namespace

Result<std::vector<WordBox>>
Tessivox::_layout_distance_transform_on_mask(std::vector<WordBox> boxes, const BoolGrid &grid)
{
    std::vector<WordBox> placed;
    if (boxes.empty())
        return placed;
    // Stamping writes to this copy; the caller's grid (the working mask's allowed pixels) is left
    // unchanged.
    BoolGrid working = grid;
    const int W = working.width, H = working.height;
    const size_t pixels = size_t(W) * size_t(H);

    // While no pixel is forbidden (no mask, or a mask that forbids nothing,
    // before the first word is stamped) there is nothing to measure from; the
    // distance used then is that to the pixels just outside the grid, so the
    // first word goes to the middle. From the first forbidden pixel on, the
    // grid's border no longer counts.
    bool anyForbidden =
        std::find(working.cells.begin(), working.cells.end(), 0) != working.cells.end();
    // Each pixel holds the squared distance to the nearest forbidden pixel, or to the border
    // before any pixel is forbidden.
    std::vector<int32_t> dist;
    std::vector<uint8_t> isSource(pixels);
    const auto fullTransform = [&] {
        for (size_t i = 0; i < pixels; ++i)
            isSource[i] = working.cells[i] == 0;
        dist = squaredDistanceTransform(W, H, isSource);
    };
    if (anyForbidden) {
        fullTransform();
    } else {
        dist.resize(pixels);
        for (int r = 0; r < H; ++r)
            for (int c = 0; c < W; ++c) {
                // The distance to the ring of pixels just outside the grid: for W = 5, column 0
                // gets 1 and column 2 gets 3, so the middle is deepest.
                const int64_t d = std::min({c + 1, W - c, r + 1, H - r});
                dist[size_t(r) * size_t(W) + size_t(c)] = int32_t(d * d);
            }
    }
    CandidateOrder order(dist, W, H);
    // From here on, isSource marks only a newly stamped word's ink, for the local update.
    std::fill(isSource.begin(), isSource.end(), 0);
    PlacedIndex index(m_params.margin);

    for (size_t i = 0; i < boxes.size(); ++i) {
        if (stopped())
            return placed;
        WordBox &box = boxes[i];
        const int side = std::min(box.width, box.height);
        // No pixel anywhere is SIDE / 2 deep, so no candidate can qualify and the scan is skipped.
        if (4 * int64_t(order.largest()) < int64_t(side) * side) {
            recordFailure(int(i), box, QStringLiteral("no_candidates"));
            return placed;
        }
        order.begin(side);
        bool done = false;
        for (int64_t at = order.next(); at >= 0; at = order.next()) {
            const int c = int(at % W), r = int(at / W);
            // Pixel to centre-relative coordinates, the convention the other layouts use; W / 2 is
            // integer division, so for W = 801, column 400 gives x = 0.
            const double x = c - W / 2, y = r - H / 2;
            if (index.overlapsAny(x, y, box.width, box.height) ||
                !_glyph_fits_mask_px(box, c, r, working))
                continue;
            box.x = x;
            box.y = y;
            index.add(x, y, box.width, box.height);
            placed.push_back(box);
            done = true;

            // Stamp the ink, then lower the distances near it.
            const int left = int(std::trunc(c - box.width / 2.0));
            const int top = int(std::trunc(r - box.height / 2.0));
            const GlyphMask &mask = _get_glyph_mask(box);
            // A word with no ink stamps nothing and leaves the distances unchanged.
            if (mask.inkPixels.empty())
                break;
            // A pixel's distance can only fall if new ink lies nearer than its current distance,
            // which is at most √largest. So only pixels within REACH of the box can change.
            const int64_t reach = int64_t(std::ceil(std::sqrt(double(order.largest())))) + 1;
            _stamp_word_on_mask_px(box, c, r, working);
            // The first stamp in a grid with nothing forbidden replaces the border-based field
            // with a true transform from the forbidden pixels, and every tile is refreshed.
            if (!anyForbidden) {
                anyForbidden = true;
                fullTransform();
                std::fill(isSource.begin(), isSource.end(), 0);
                order.refreshTiles(0, 0, W, H);
                break;
            }
            // The new ink becomes the only sources for lowerDistances, which updates just the
            // window around the box; the tiles it touched are refreshed, and the marks are cleared
            // for the next word.
            for (size_t k = 0; k < mask.inkPixels.size(); k += 2)
                isSource[size_t(top + mask.inkPixels[k + 1]) * size_t(W) +
                         size_t(left + mask.inkPixels[k])] = 1;
            const int x0 = int(std::max<int64_t>(0, left - reach));
            const int y0 = int(std::max<int64_t>(0, top - reach));
            const int x1 = int(std::min<int64_t>(W, left + box.width + reach));
            const int y1 = int(std::min<int64_t>(H, top + box.height + reach));
            lowerDistances(dist, W, H, isSource, x0, y0, x1, y1);
            order.refreshTiles(x0, y0, x1, y1);
            for (size_t k = 0; k < mask.inkPixels.size(); k += 2)
                isSource[size_t(top + mask.inkPixels[k + 1]) * size_t(W) +
                         size_t(left + mask.inkPixels[k])] = 0;
            // One placement per word; the next word starts a fresh candidate order over the
            // updated field.
            break;
        }
        // Every qualifying pixel was tried and none was free.
        if (!done) {
            recordFailure(int(i), box, QStringLiteral("no_position_found"));
            return placed;
        }
    }
    return placed;
}

} // namespace tessivox
} // namespace lexmera
