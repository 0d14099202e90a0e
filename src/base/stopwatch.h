// Elapsed time on the steady clock, for the figures of where a long job's
// time goes (the corpus build's timings, the benchmarks).
#pragma once

#include <chrono>
#include <cstdint>

namespace lexmera {

class Stopwatch
{
public:
    double seconds() const { return std::chrono::duration<double>(elapsed()).count(); }
    std::int64_t nanoseconds() const
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed()).count();
    }
    void restart() { m_start = std::chrono::steady_clock::now(); }

private:
    std::chrono::steady_clock::duration elapsed() const
    {
        return std::chrono::steady_clock::now() - m_start;
    }

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace lexmera
