// Look-up and sampling of the named colour maps; the tables themselves are in
// colormap_tables.cpp.
#include "tools/wordcloud/engine/colormaps.h"

#include <cmath>

namespace lexmera {
namespace colormaps {

// Each family appears once, in the order it first appears in tables().
QStringList familyNames()
{
    QStringList names;
    for (const ColorMapTable &map : tables()) {
        const QString family = QString::fromLatin1(map.family);
        if (!names.contains(family))
            names.append(family);
    }
    return names;
}

// Names come in table order; a family no map has gives an empty list.
QStringList mapNames(const QString &family)
{
    QStringList names;
    for (const ColorMapTable &map : tables())
        if (family == QLatin1String(map.family))
            names.append(QString::fromLatin1(map.name));
    return names;
}

// The match is exact and case-sensitive; the first map with that name is returned.
const ColorMapTable *find(const QString &name)
{
    for (const ColorMapTable &map : tables())
        if (name == QLatin1String(map.name))
            return &map;
    return nullptr;
}

Rgb8 sample(const ColorMapTable &map, double position)
{
    if (!(position >= 0.0)) // below 0, and NaN
        return map.entries[0];
    if (position > 1.0)
        return map.entries[map.count - 1];
    // Example: 10 entries at position 0.55 gives floor 5.5 = 5, so entry 5. Position 1.0 gives 10,
    // which is clamped to entry 9.
    const double scaled = std::floor(position * map.count);
    const int index = scaled >= map.count - 1 ? map.count - 1 : int(scaled);
    return map.entries[index];
}

} // namespace colormaps
} // namespace lexmera
