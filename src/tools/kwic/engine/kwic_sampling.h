// Random sets of a KWIC search: the fixed hash by which the hit query draws
// its deterministic sample, and the true random draws of the Full Regex fill
// and the collocate view (reservoir sampling and a shuffle, seeded by the
// record). Pure functions, any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <random>

namespace lexmera {
namespace kwic {

// The hash of a hit, from its first token's corpus row id:
// abs(R0.id * 1103515245 + 12345) % 100000. A random set of N is the N hits
// with the smallest hashes (ties by corpus id), so the same query on the same
// corpus always gives the same set, and a set is never smaller than N while
// more hits exist.
QString sampledHashExpression();

// The engine behind the true random draws: seeded with SEED, or from the
// system's entropy when SEED is 0.
std::mt19937_64 makeRandomEngine(uint64_t seed);

// Reservoir sampling of N items out of a stream, every N-subset equally
// likely. The caller keeps the items: offer() says where the next item goes
// in the caller's vector (its current size: append; a smaller index: replace
// that item) or -1 when it is not kept. Memory grows with N only.
class ReservoirSampler
{
public:
    ReservoirSampler(int64_t setSize, uint64_t seed);
    int64_t offer();

private:
    int64_t m_size;
    int64_t m_seen = 0;
    std::mt19937_64 m_engine;
};

} // namespace kwic
} // namespace lexmera
