// Entry of the interface test programs: a QApplication (offscreen under
// ctest) with the OpenGL sharing that Qt WebEngine needs set before it exists.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
