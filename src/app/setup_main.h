// Start-up of the interface: the application object with its identity and
// interface-font style sheet, the main window shown, then its post-show
// set-up. The entry (main.cpp) calls it once and runs the event loop.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QApplication;

namespace lexmera {

class MainWindow;

struct StartupInfo
{
    QString org_name;
    QString org_domain;
    QString app_name;
    QString icon_resource; // window icon, relative to the resource tree
    QString version;
    QString releaseDate;
    QString releaseYear;
    QString description;
    QStringList acknowledgments;
    bool override_default_font = true;
};

struct StartedApplication
{
    std::unique_ptr<QApplication> app;
    std::unique_ptr<MainWindow> window;
    // False when the post-show set-up failed (its warning has been shown);
    // the program then ends without running the event loop.
    bool ready = false;
};

// Sets the OpenGL sharing Qt WebEngine needs (and, for root, starts it
// without its sandbox unless the user set its switches), makes the application object
// from argc/argv (both must outlive it), styles it, builds and shows the main
// window and runs its post-show set-up. Main thread, once per process.
StartedApplication setupMain(int &argc, char **argv, const StartupInfo &info);

} // namespace lexmera
