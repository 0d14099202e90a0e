// Entry of the interface test programs: per-user places of their own
// (test_environment.h), then a QApplication (offscreen under ctest) made as
// the program's start-up makes it: the OpenGL sharing that Qt WebEngine
// needs, and for root the web engine without its sandbox, both set before it
// exists.
#include "test_environment.h"
#include "widgets/web_engine_sandbox.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const lexmera::testing::TestEnvironment environment;
    lexmera::disableWebEngineSandboxForRoot(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
