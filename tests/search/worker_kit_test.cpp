// A stop of a worker that runs another inside its run reaches the inner one.
#include "search/worker_kit.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

class Probe : public SearchWorker
{
public:
    using SearchWorker::InnerRun;

protected:
    void execute() override {}
};

TEST(SearchWorkerInnerRun, StopReachesTheInnerWorkerOnlyWhileItRuns)
{
    Probe outer, inner, later;
    {
        const Probe::InnerRun running(outer, inner);
        EXPECT_FALSE(inner.stopRequested());
        outer.requestStop();
        EXPECT_TRUE(inner.stopRequested());
    }
    // A stop that came before the inner run starts reaches it at once.
    {
        const Probe::InnerRun running(outer, later);
        EXPECT_TRUE(later.stopRequested());
    }
    // After the inner run, a stop touches only the outer worker.
    Probe fresh, gone;
    {
        const Probe::InnerRun running(fresh, gone);
    }
    fresh.requestStop();
    EXPECT_TRUE(fresh.stopRequested());
    EXPECT_FALSE(gone.stopRequested());
}

} // namespace
} // namespace lexmera
