// Entry of the engine test programs: a QCoreApplication, so that Qt's event
// loop, signals across threads and QTemporaryDir work as in the program.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
