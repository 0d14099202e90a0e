// Test helper: runs this test program once more under a real X server with a
// window manager (Xvfb and openbox), filtered to the cases that need them, and
// tells those cases from the outer run by an environment variable. Skips when
// a tool is missing.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace lexmera {

inline constexpr char kWindowManagerRunVariable[] = "LEXMERA_TEST_UNDER_WINDOW_MANAGER";

// True in the run under the window manager.
inline bool insideWindowManagerRun()
{
    return qEnvironmentVariableIsSet(kWindowManagerRunVariable);
}

// Runs the cases FILTER (a --gtest_filter pattern) of this program under Xvfb
// with openbox and expects COUNT of them to pass. Call it from a test of the
// outer run; it skips when the tools are not installed.
inline void expectPassingUnderWindowManager(const QString &filter, int count)
{
    if (insideWindowManagerRun())
        GTEST_SKIP() << "this is the run under the window manager";
    for (const char *tool : {"xvfb-run", "Xvfb", "openbox", "xprop"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    const QString script = QStringLiteral(
        "openbox --sm-disable >/dev/null 2>&1 & wm=$!\n"
        "for i in $(seq 100); do\n"
        "  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break\n"
        "  sleep 0.05\n"
        "done\n"
        "\"$0\" --gtest_filter=\"$1\"\n"
        "rc=$?; kill $wm; exit $rc\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kWindowManagerRunVariable, "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcess run;
    run.setProcessEnvironment(env);
    run.setWorkingDirectory(scratch.path());
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The first free display from one of its own, away from the usual :99.
    const QString firstDisplay = QString::number(100 + QCoreApplication::applicationPid() % 800);
    run.start("xvfb-run", {"-a", "-n", firstDisplay, "-s", "-screen 0 1600x900x24", "bash", "-c",
                           script, QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(run.waitForStarted(10000));
    const bool ended = run.waitForFinished(300000);
    if (!ended)
        run.kill();
    const std::string output = run.readAll().toStdString();
    ASSERT_TRUE(ended) << "the run under the window manager hung\n" << output;
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(run.exitCode(), 0) << output;
    const std::string passed = "[  PASSED  ] " + std::to_string(count) + " test";
    EXPECT_NE(output.find(passed), std::string::npos) << output;
}

} // namespace lexmera
