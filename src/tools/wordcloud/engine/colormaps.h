// Named colour maps of the word cloud: the published perceptually uniform maps,
// the ColorBrewer sequential schemes (256 entries) and qualitative palettes,
// and the category palettes tab10, tab20, tab20b and tab20c. The tables are
// data converted once by scripts/convert-colormaps; this module only looks
// them up and samples them. The generator colours words with them; the
// colour page and the preview strips (to_include/colormaps) list them.
//
// Threads: read-only data, any thread.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace lexmera {
namespace colormaps {

// One entry: red, green and blue as int(255 × component) of the published
// component (0 to 1).
struct Rgb8
{
    uint8_t r, g, b;
};

struct ColorMapTable
{
    const char *name;   // "viridis", "Greys", "tab20c", ...
    const char *family; // "Perceptually Uniform Sequential", "Sequential" or "Qualitative"
    const Rgb8 *entries;
    int count; // 256 for the sequential maps, the palette's own size otherwise
};

// Every map, families in the order above and names in their family's order.
const std::vector<ColorMapTable> &tables();

// The family names in order, and the map names of one family in order.
QStringList familyNames();
QStringList mapNames(const QString &family);

// The map of that exact name, or nullptr.
const ColorMapTable *find(const QString &name);

// The entry at position P (0 to 1) of a map of N entries:
// min(int(P × N), N − 1); below 0 the first entry, above 1 the last.
Rgb8 sample(const ColorMapTable &map, double position);

} // namespace colormaps
} // namespace lexmera
