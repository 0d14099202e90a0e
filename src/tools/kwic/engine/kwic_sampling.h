// Random sets of a KWIC search. The hit query keeps the hits whose first
// token's corpus row id passes a fixed hash test, so the same query on the
// same corpus always gives the same sample; the pass rate comes from the
// match count and a list of oversampling factors. The true random draws of
// the Full Regex fill and the collocate view (reservoir sampling and a
// shuffle, seeded by the record) are here too. Pure functions, any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <random>

namespace lexmera {
namespace kwic {

// The hash test on R0.id with one bound threshold: the hash is
// abs(R0.id * 1103515245 + 12345) % 100000 and a hit passes below T.
QString sampledHashCondition();

// The threshold for a set size N, factor F and match count M:
// ceil(100000 * ceil(N * F) / max(M, 1)), clamped to 1..100000.
int64_t sampledHashThreshold(int64_t setSize, double factor, int64_t matchCount);

// True when COMPONENT holds an unescaped "#", "?", "*", "+", "[", "," or "]"
// (a backslash escapes the next character).
bool _component_uses_pattern_matching(const QString &component);

// The oversampling factors for Q non-wildcard components: 1.2, 2.0, 4.0 for
// one; else 2.0 (1.5 without patterns), r and 2r with
// r = min(15, (patterns ? 5 : 3) * log2(Q + 1)) and 2r at most 15.
QVector<double> _get_sample_oversample_factors(int nonWildcardCount, bool usesPatterns);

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
