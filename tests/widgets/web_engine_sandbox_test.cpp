// The start-up choice of the web engine's sandbox: off for root, unless the
// user named a sandbox switch of the web engine's own.
#include "widgets/web_engine_sandbox.h"

#include <gtest/gtest.h>

namespace lexmera {
namespace {

TEST(WebEngineSandboxTest, OffOnlyForRootWithoutTheUsersOwnSwitches)
{
    // Each case holds the state fields for webEngineNeedsNoSandbox and its expected answer; the
    // name is printed when a case fails.
    struct Case
    {
        const char *name;
        bool root;
        bool disableSet;
        QByteArray flags;
        QStringList arguments;
        bool expected;
    };
    // The sandbox goes off only for root when no disable variable is set and no sandbox switch
    // appears in the flags or the arguments; "no-sandbox.txt" shows that an argument must be the
    // switch itself, and a double space between flags changes nothing.
    const Case cases[] = {
        {"root, nothing set", true, false, "", {}, true},
        {"not root", false, false, "", {}, false},
        {"root who set QTWEBENGINE_DISABLE_SANDBOX", true, true, "", {}, false},
        {"root with --no-sandbox among other flags",
         true,
         false,
         "--enable-logging --no-sandbox --v=1",
         {},
         false},
        {"root with another sandbox switch", true, false, "--disable-setuid-sandbox", {}, false},
        {"root with flags that name no sandbox", true, false, "--enable-logging  --v=1", {}, true},
        {"root with --no-sandbox on the command line", true, false, "", {"--no-sandbox"}, false},
        {"root with a file named like a switch", true, false, "", {"no-sandbox.txt"}, true},
    };
    for (const Case &c : cases) {
        // A new state for each case, so no field carries over from the case before.
        WebEngineSandboxState state;
        state.runningAsRoot = c.root;
        state.disableSandboxSet = c.disableSet;
        state.chromiumFlags = c.flags;
        state.arguments = c.arguments;
        EXPECT_EQ(webEngineNeedsNoSandbox(state), c.expected) << c.name;
    }
}

} // namespace
} // namespace lexmera
