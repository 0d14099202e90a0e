// The steps of the busy wait beside another program that commits in a loop,
// holding the file for most of each period and leaving it free 5 ms: a wait
// that meets the hold anywhere gets in within a few periods, whatever the
// period (steps at a fixed cadence that is a multiple of the period keep
// meeting the hold until the timeout), and a long wait neither spins nor
// stops trying. The writer is simulated on a clock of whole microseconds.
#include "corpus/store/busy_wait_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

using namespace lexmera;
using std::chrono::microseconds;

TEST(BusyWaitSteps, AWaitGetsInWithinAFewPeriodsOfAWriterOfAnyPeriod)
{
    constexpr int64_t kGap = 5000;
    // Far more than it takes (at most about five periods in thousands of
    // waits), far less than a wait in step with the writer lasts.
    constexpr int64_t kPeriodsAtMost = 20;
    for (int64_t period = 10000; period <= 200000; period += 500) {
        const int64_t hold = period - kGap;
        for (int k = 0; k < 8; ++k) {
            const int64_t met = k * hold / 8; // where in the hold the first try falls
            int64_t now = met;
            for (int attempt = 0; now % period < hold && now - met <= kPeriodsAtMost * period;
                 ++attempt)
                now += busyWaitStep(attempt).count();
            EXPECT_LE(now - met, kPeriodsAtMost * period)
                << "a writer of period " << period << " us met " << met << " us into its hold";
        }
    }
}

// Every step sleeps at least 1 ms (a wait of 5 s tries at most 5,000 times)
// and at most 10 ms (it tries at least 500 times, so a lock given back for a
// few milliseconds is not slept through for long).
TEST(BusyWaitSteps, ALongWaitNeitherSpinsNorStopsTrying)
{
    EXPECT_EQ(busyWaitStep(0), microseconds(1000)); // a lock about to be given back
    int64_t waited = 0;
    for (int attempt = 1; waited < 5000000; ++attempt) {
        const microseconds step = busyWaitStep(attempt);
        ASSERT_GE(step, microseconds(1000)) << attempt;
        ASSERT_LE(step, microseconds(10000)) << attempt;
        waited += step.count();
    }
}

// Waits on several threads at once count once, whatever the order in which
// their parts are reported: a thread held up between the end of a long step
// and its report still has the part of that step that no other wait covered
// counted (beside a first step of 1 ms that another wait reported before).
TEST(BusyWaitSteps, WaitsAtOnceCountOnceInWhateverOrderTheirPartsCome)
{
    using Clock = std::chrono::steady_clock;
    const struct
    {
        std::vector<std::pair<int, int>> parts; // in ms, in the order reported
        int covered;
    } cases[] = {
        {{{17, 18}, {10, 19}}, 9},
        {{{0, 5}, {5, 9}}, 9},
        {{{0, 5}, {2, 4}}, 5},
        {{{10, 20}, {0, 5}, {3, 12}}, 20},
        {{{0, 3}, {6, 9}, {2, 7}}, 9},
        {{{0, 3}, {6, 9}, {12, 14}}, 8},
        {{{4, 4}, {5, 3}}, 0},
    };
    const Clock::time_point start = Clock::now();
    for (const auto &c : cases) {
        CoveredTime<Clock::time_point> time;
        Clock::duration sum{};
        for (const auto &[from, to] : c.parts)
            sum += time.add(start + std::chrono::milliseconds(from),
                            start + std::chrono::milliseconds(to));
        EXPECT_EQ(std::chrono::duration_cast<microseconds>(sum).count(), c.covered * 1000)
            << "parts from " << c.parts.front().first << " ms";
    }
}
