// Hash sampling thresholds, oversampling factors and the seeded random draws.
#include "tools/kwic/engine/kwic_sampling.h"

#include <algorithm>
#include <cmath>

namespace lexmera {
namespace kwic {

QString sampledHashCondition()
{
    return QStringLiteral("(abs(R0.id * 1103515245 + 12345) % 100000) < ?");
}

int64_t sampledHashThreshold(int64_t setSize, double factor, int64_t matchCount)
{
    const double target = std::ceil(double(setSize) * factor);
    const double t = std::ceil(100000.0 * target / double(std::max<int64_t>(matchCount, 1)));
    return std::clamp<int64_t>(int64_t(t), 1, 100000);
}

bool _component_uses_pattern_matching(const QString &component)
{
    static const QString patternChars = QStringLiteral("#?*+[,]");
    for (int i = 0; i < component.size(); ++i) {
        const QChar c = component.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (patternChars.contains(c))
            return true;
    }
    return false;
}

QVector<double> _get_sample_oversample_factors(int nonWildcardCount, bool usesPatterns)
{
    if (nonWildcardCount <= 1)
        return {1.2, 2.0, 4.0};
    const double base = usesPatterns ? 5.0 : 3.0;
    const double r = std::min(15.0, base * std::log2(double(nonWildcardCount) + 1.0));
    const double r2 = std::min(15.0, 2.0 * r);
    return {usesPatterns ? 2.0 : 1.5, r, r2};
}

std::mt19937_64 makeRandomEngine(uint64_t seed)
{
    if (seed != 0)
        return std::mt19937_64(seed);
    std::random_device device;
    return std::mt19937_64((uint64_t(device()) << 32) ^ device());
}

ReservoirSampler::ReservoirSampler(int64_t setSize, uint64_t seed)
    : m_size(std::max<int64_t>(setSize, 0)), m_engine(makeRandomEngine(seed))
{
}

int64_t ReservoirSampler::offer()
{
    ++m_seen;
    if (m_seen <= m_size)
        return m_seen - 1;
    std::uniform_int_distribution<int64_t> pick(0, m_seen - 1);
    const int64_t j = pick(m_engine);
    return j < m_size ? j : -1;
}

} // namespace kwic
} // namespace lexmera
