// Test helper: runs this test program once more under a real X server (Xvfb),
// with openbox as window manager or with none, at a given screen size,
// filtered to the cases that need it, and tells those cases from the outer
// run by an environment variable that names the window manager. Skips when a
// tool is missing. Also a fixture's cases as they start under X, and keys
// typed through the X server.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace lexmera {

inline constexpr char kWindowManagerRunVariable[] = "LEXMERA_TEST_UNDER_WINDOW_MANAGER";

// True in the run under X.
inline bool insideWindowManagerRun()
{
    return qEnvironmentVariableIsSet(kWindowManagerRunVariable);
}

// In the run under X, its window manager: "openbox" or "none"; empty outside.
inline QString windowManagerOfRun()
{
    return qEnvironmentVariable(kWindowManagerRunVariable);
}

// One run of this program under X.
struct RunUnderX
{
    QString filter;  // a --gtest_filter pattern: the cases to run
    int passing = 0; // how many of them must pass
    QSize screen{1600, 900};
    bool openbox = true; // false: no window manager at all
    QStringList tools{}; // programs the cases call, beyond the X server's own
};

// Runs RUN and expects its cases to pass. Call it from a test of the outer
// run; it skips there when the tools are not installed, and in the run under
// X.
inline void expectPassingUnderWindowManager(const RunUnderX &run)
{
    if (insideWindowManagerRun())
        GTEST_SKIP() << "this is the run under X";
    QStringList tools{"setsid", "xvfb-run", "Xvfb"};
    if (run.openbox)
        tools << "openbox"
              << "xprop";
    for (const QString &tool : tools + run.tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed";
    }
    // openbox is waited for until it has taken the screen; a run where it
    // ended or never took it stops there, named, instead of going on without
    // a window manager.
    const QString startOpenbox = QStringLiteral(
        "openbox --sm-disable >/dev/null 2>&1 & wm=$!\n"
        "taken() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }\n"
        "for i in $(seq 100); do\n"
        "  taken && break\n"
        "  kill -0 $wm 2>/dev/null || break\n"
        "  sleep 0.05\n"
        "done\n"
        "taken || { echo 'openbox did not take the screen'; exit 1; }\n");
    // openbox is waited for when it has been ended: it writes its log into
    // the HOME of this test program's scratch folder (test_environment.h)
    // until it is gone.
    const QString script = (run.openbox ? startOpenbox : QString()) +
                           QStringLiteral("\"$0\" --gtest_filter=\"$1\"\n"
                                          "rc=$?; [ -n \"$wm\" ] && kill $wm && wait $wm\n"
                                          "exit $rc\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kWindowManagerRunVariable, run.openbox ? "openbox" : "none");
    env.insert("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(scratch.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The first free display from one of its own, away from the usual :99.
    const QString firstDisplay = QString::number(100 + QCoreApplication::applicationPid() % 800);
    // -noreset: by default the X server resets when its last client leaves
    // and drops a client that connects meanwhile; openbox connects while the
    // first xprops above come and go, and would then fail to open the display.
    const QString screen = QStringLiteral("-screen 0 %1x%2x24 -noreset")
                               .arg(run.screen.width())
                               .arg(run.screen.height());
    // In a session of its own, so that a run that hangs is ended whole: the
    // X server, openbox and the test program with xvfb-run.
    process.start("setsid", {"xvfb-run", "-a", "-n", firstDisplay, "-s", screen, "bash", "-c",
                             script, QCoreApplication::applicationFilePath(), run.filter});
    ASSERT_TRUE(process.waitForStarted(10000));
    const bool ended = process.waitForFinished(300000);
    if (!ended) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
    }
    const std::string output = process.readAll().toStdString();
    ASSERT_TRUE(ended) << "the run under X hung\n" << output;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(process.exitCode(), 0) << output;
    const std::string passed = "[  PASSED  ] " + std::to_string(run.passing) + " test";
    EXPECT_NE(output.find(passed), std::string::npos) << output;
}

// The cases of FIXTURE (a test fixture whose main window is its member
// `window`) as they run under X: skipped in the outer run; the window at the
// size a user's window has at start, and active.
template <class Fixture> class UnderWindowManager : public Fixture
{
protected:
    void SetUp() override
    {
        if (!insideWindowManagerRun())
            GTEST_SKIP() << "runs only in the run under X";
        Fixture::SetUp();
        if (::testing::Test::HasFatalFailure())
            return;
        this->window->showNormal();
        ASSERT_TRUE(QTest::qWaitForWindowActive(this->window.get()));
    }
};

// In the run under X: KEY (an xdotool key name, e.g. "Return") typed through
// the X server into whatever window has the focus. The run lists "xdotool"
// among its tools.
inline void typeKeyThroughX(const QString &key)
{
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--clearmodifiers", key});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    EXPECT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
}

// With LEXMERA_TEST_SHOTS naming a folder, inside a run under X, the whole
// screen as NAME_{window manager}_{width}x{height}.png there.
inline void saveScreenShot(const QString &name)
{
    const QString folder = qEnvironmentVariable("LEXMERA_TEST_SHOTS");
    if (folder.isEmpty() || !insideWindowManagerRun())
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    screen->grabWindow(0).save(QStringLiteral("%1/%2_%3_%4x%5.png")
                                   .arg(folder, name, windowManagerOfRun())
                                   .arg(size.width())
                                   .arg(size.height()));
}

} // namespace lexmera
