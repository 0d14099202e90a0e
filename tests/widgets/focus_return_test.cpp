// Where the keyboard focus goes when a window of the program closes: to the
// nearest shown window it belongs to, else the main window, and nowhere when
// another window of the program has it. (The way keys reach the program
// afterwards, through a real X server with no window manager, is tested with
// the real main window in the box placement test.)
#include "widgets/focus_return.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace lexmera {
namespace {

// The window-system events so far (activations among them) are delivered:
// the interface's event dispatcher sends them on each pass.
void settle()
{
    QCoreApplication::processEvents();
}

TEST(FocusReturnTest, TheClosedWindowsOwnWindowElseTheMainWindowTakesTheFocus)
{
    enum class Window { Main, Other, None };
    const struct
    {
        const char *name;
        Window closingParent;  // the window the closing one hangs on
        bool otherClosesFirst; // that window closes before it
        Window focusedAtClose; // Main: the closing window itself has the focus
        Window expected;
    } cases[] = {
        {"a box over another window gives the focus to that window", Window::Other, false,
         Window::Main, Window::Other},
        {"a dialog without a parent gives it to the main window", Window::None, false, Window::Main,
         Window::Main},
        {"a box whose window closed first gives it to that window's own", Window::Other, true,
         Window::Main, Window::Main},
        {"another window that has the focus keeps it", Window::Main, false, Window::Other,
         Window::Other},
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.name);
        QWidget main;
        returnKeyboardFocusOnClose(&main);
        main.show();
        QWidget other(&main, Qt::Window);
        other.show();
        QWidget *parent = each.closingParent == Window::Main    ? &main
                          : each.closingParent == Window::Other ? &other
                                                                : nullptr;
        QDialog closing(parent);
        closing.show();
        if (each.otherClosesFirst)
            other.hide();
        QWidget *focused = each.focusedAtClose == Window::Other ? &other : &closing;
        focused->activateWindow();
        settle();
        ASSERT_EQ(QApplication::activeWindow(), focused);

        closing.hide();
        settle();
        EXPECT_EQ(QApplication::activeWindow(), each.expected == Window::Main ? &main : &other);
    }
}

} // namespace
} // namespace lexmera
