// The sample hash and the seeded random draws.
#include "tools/kwic/engine/kwic_sampling.h"

#include <algorithm>

namespace lexmera {
namespace kwic {

// No overview here; this expression is embedded in SQL text as is, so it must refer to the hit
// query's alias R0.
QString sampledHashExpression()
{
    return QStringLiteral("(abs(R0.id * 1103515245 + 12345) % 100000)");
}

std::mt19937_64 makeRandomEngine(uint64_t seed)
{
    if (seed != 0)
        return std::mt19937_64(seed);
    std::random_device device;
    // Two 32-bit draws from random_device are combined into one 64-bit seed.
    return std::mt19937_64((uint64_t(device()) << 32) ^ device());
}

ReservoirSampler::ReservoirSampler(int64_t setSize, uint64_t seed)
    : m_size(std::max<int64_t>(setSize, 0)), m_engine(makeRandomEngine(seed))
{
}

int64_t ReservoirSampler::offer()
{
    ++m_seen;
    // The first N offers fill slots 0..N-1 in order. A negative set size was clamped to 0, so
    // every offer is then refused with -1.
    if (m_seen <= m_size)
        return m_seen - 1;
    // The k-th item is kept with chance N/k by drawing j from 0..k-1. For example, with N=3 the
    // 5th item replaces slot j when j<3 (3 of 5 draws).
    std::uniform_int_distribution<int64_t> pick(0, m_seen - 1);
    const int64_t j = pick(m_engine);
    return j < m_size ? j : -1;
}

} // namespace kwic
} // namespace lexmera
