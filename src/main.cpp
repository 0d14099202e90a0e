// Entry of Lexmera: builds the application object and the main window.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Lexmera");
    window.show();
    return app.exec();
}
