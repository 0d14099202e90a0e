// The busy wait's measure, shared by the two waits of this folder: the
// connections' busy handler (connection.h) and the holds' wait for another
// program's replacement (corpus_use_lock.h). The default timeout of a wait
// for a lock, the steps it sleeps in between its tries (any thread), and
// the sum of waits at once (CoveredTime).
//
// The steps are short and drawn at random. A writer that commits in a loop
// (a program that logs into a database) leaves the file free for a few
// milliseconds of every period. A wait at a fixed cadence that is a multiple
// of that period (SQLite's own steps settle at 100 ms, five periods of a
// writer that holds 15 ms and pauses 5 ms) meets the writer's hold at every
// try once it has met it, and can wait out its whole timeout beside a file
// that is free a quarter of the time. Steps of 1 to 8 ms at random fall into
// a free gap of 5 ms six times in seven, at every gap, whatever the writer's
// period, and keep a long wait at about 220 tries a second, each a few
// system calls: no spinning.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <random>

namespace lexmera {

inline constexpr double DEFAULT_DB_LOCK_TIMEOUT_SECONDS = 5.0;

// The bounds of a step after the first.
inline constexpr std::chrono::microseconds kBusyWaitShortestStep{1000};
inline constexpr std::chrono::microseconds kBusyWaitLongestStep{8000};

// How long to sleep before attempt ATTEMPT + 1 of a wait (ATTEMPT counts from
// 0), before the time that is left cuts it: 1 ms after the first try (a lock
// about to be given back), then a step drawn at random, evenly, from
// kBusyWaitShortestStep to kBusyWaitLongestStep, by a generator of the
// calling thread's own.
inline std::chrono::microseconds busyWaitStep(int attempt)
{
    if (attempt <= 0)
        return kBusyWaitShortestStep;
    thread_local std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<std::chrono::microseconds::rep> step(
        kBusyWaitShortestStep.count(), kBusyWaitLongestStep.count());
    return std::chrono::microseconds(step(generator));
}

// The time that at least one of several waits covered: a run's waits on
// several threads at once count once, as the user waited them. The waits
// give their parts in any order (a thread can be held up between the end of
// a step and its report), so the parts counted are kept as disjoint spans
// that each new part joins. Not thread-safe: its owner locks.
template <typename TimePoint>
class CoveredTime
{
public:
    using Duration = typename TimePoint::duration;

    // Adds [FROM, TO]; gives the part of it that no earlier part covered.
    Duration add(TimePoint from, TimePoint to)
    {
        if (!(from < to))
            return Duration::zero();
        auto it = m_spans.upper_bound(from);
        if (it != m_spans.begin() && !(std::prev(it)->second < from))
            --it;
        Duration covered = Duration::zero();
        TimePoint joinedFrom = from;
        TimePoint joinedTo = to;
        while (it != m_spans.end() && !(to < it->first)) {
            covered += std::max(Duration::zero(),
                                std::min(it->second, to) - std::max(it->first, from));
            joinedFrom = std::min(joinedFrom, it->first);
            joinedTo = std::max(joinedTo, it->second);
            it = m_spans.erase(it);
        }
        m_spans.emplace(joinedFrom, joinedTo);
        return (to - from) - covered;
    }

private:
    std::map<TimePoint, TimePoint> m_spans; // start -> end, disjoint
};

} // namespace lexmera
