// The tests' child-process helper (tests/child_program.h) on children that
// hang: each wait ends at its bound with a failure that gives what the child
// said, and the child is killed, so that nothing of it outlives the test; and
// on children whose libraries print: their answers stay apart from that.
#include "../child_program.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace lexmera {
namespace {

// A short bound: these children never do what is waited for, so every case
// runs into it; still long enough for sh to start and say "ready" on a loaded
// machine.
constexpr int kShortWaitMsecs = 1000;

TEST(ChildProgram, AChildThatHangsFailsTheWaitWithWhatItSaidAndIsKilled)
{
    const struct
    {
        const char *name;
        const char *script; // run by sh; `exec sleep` leaves one process to kill
        std::function<::testing::AssertionResult(ChildProgram &)> wait;
        const char *failure;
    } cases[] = {
        {"silent before ready", "printf 'starting up'; exec sleep 60",
         [](ChildProgram &child) { return child.startUntilReady(); },
         "the child did not say it was ready within 1 s and was killed; it said: starting up"},
        {"deaf to the end of its input", "echo ready; echo holding on; exec sleep 60",
         [](ChildProgram &child) {
             const ::testing::AssertionResult ready = child.startUntilReady();
             return ready ? child.closeInputAndWait() : ready;
         },
         "the child did not end after its input was closed within 1 s and was killed; it "
         "said: ready\nholding on\n"},
        {"never brings about what is awaited", "echo ready; echo working; exec sleep 60",
         [](ChildProgram &child) {
             const ::testing::AssertionResult ready = child.startUntilReady();
             return ready ? child.waitUntil([] { return false; }, "make a file") : ready;
         },
         "the child did not make a file within 1 s and was killed; it said: ready\nworking\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChildProgram child("sh", {"-c", c.script}, "the child", kShortWaitMsecs);
        const ::testing::AssertionResult waited = c.wait(child);
        EXPECT_FALSE(waited);
        EXPECT_EQ(std::string(waited.message()), c.failure);
        EXPECT_FALSE(child.running());
    }
}

// What the libraries of a child print (Qt's warning about the environment)
// goes to its standard error: it is neither the child's first line nor part
// of its answers, and a failure gives it apart.
TEST(ChildProgram, WhatAChildsLibrariesPrintIsNotItsAnswer)
{
    ChildProgram child("sh",
                       {"-c", "echo 'QStandardPaths: XDG_RUNTIME_DIR not set' >&2; echo ready; "
                              "read line; echo 'ended: ok'"},
                       "the child");
    ASSERT_TRUE(child.startUntilReady());
    ASSERT_TRUE(child.closeInputAndWait());
    EXPECT_EQ(child.output(), "ready\nended: ok\n");
    EXPECT_EQ(child.errorOutput(), "QStandardPaths: XDG_RUNTIME_DIR not set\n");

    ChildProgram failing("sh", {"-c", "echo 'a library warning' >&2; echo 'failed: usage'"},
                         "the child");
    const ::testing::AssertionResult ready = failing.startUntilReady();
    EXPECT_FALSE(ready);
    EXPECT_EQ(std::string(ready.message()),
              "the child: failed: usage\n(on its standard error: a library warning\n)");
}

} // namespace
} // namespace lexmera
