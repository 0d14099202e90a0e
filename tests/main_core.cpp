// Entry of the engine test programs: per-user places of their own
// (test_environment.h), then a QCoreApplication, so that Qt's event loop,
// signals across threads and QTemporaryDir work as in the program.
#include "test_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    const lexmera::testing::TestEnvironment environment;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
