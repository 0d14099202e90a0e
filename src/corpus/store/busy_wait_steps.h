// The busy wait's measure, shared by the two waits of this folder: the
// connections' busy handler (connection.h) and the holds' wait for another
// program's replacement (corpus_use_lock.h). The default timeout of a wait
// for a lock, and the steps it sleeps in, as SQLite's own busy wait takes
// them: short ones first, then up to 100 ms. Pure; any thread.
#pragma once

#include <algorithm>
#include <iterator>

namespace lexmera {

inline constexpr double DEFAULT_DB_LOCK_TIMEOUT_SECONDS = 5.0;

// Milliseconds to sleep before attempt ATTEMPT + 1 of a wait (ATTEMPT counts
// from 0), before the time that is left cuts it.
inline int busyWaitStepMs(int attempt)
{
    static constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kStepCount = int(std::size(kSteps));
    return kSteps[std::clamp(attempt, 0, kStepCount - 1)];
}

} // namespace lexmera
