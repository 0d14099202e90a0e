// TestWatchdog: ends the test program with a message naming the test when
// one test runs longer than a bound. The waits a test writes itself fail
// sooner with their own message; this catches a wait inside the program under
// test (a thread joined by a destructor) that never returns, so a hang ends
// in seconds instead of at the test runner's limit. Make one per test, as the
// first member of the fixture, so that it outlives the fixture's other parts.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace lexmera::testing {

class TestWatchdog
{
public:
    explicit TestWatchdog(std::chrono::seconds limit)
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            info ? std::string(info->test_suite_name()) + "." + info->name() : "a test";
        m_thread = std::thread([this, limit, name] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_ended.wait_for(lock, limit, [this] { return m_done; }))
                return;
            std::fprintf(stderr, "%s still ran after %lld s: a wait did not end. Stopped.\n",
                         name.c_str(), static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        });
    }
    ~TestWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        m_thread.join();
    }
    TestWatchdog(const TestWatchdog &) = delete;
    TestWatchdog &operator=(const TestWatchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace lexmera::testing
