// Test helper: one of the tests' own small programs run as a real child
// process, which a test starts, waits for until it says "ready" (its first
// line), and kills with SIGKILL as a crash or a power cut would end it, or
// lets end by closing its standard input. Its standard output and error come
// as one stream. A child still running when this object goes is killed then.
// killed_writer.h, killed_replacement.h and corpus_lock_holder.h build their
// children on it.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace lexmera {

class ChildProgram
{
public:
    // PROGRAM run with ARGS; failures call it NAME ("the writer").
    ChildProgram(QString program, QStringList args, std::string name)
        : m_program(std::move(program)), m_args(std::move(args)), m_name(std::move(name))
    {
    }
    ~ChildProgram() { kill(); }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // Starts the child; returns once it runs.
    ::testing::AssertionResult start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(m_program, m_args);
        if (!m_process.waitForStarted(30000))
            return ::testing::AssertionFailure()
                   << m_name << " did not start: " << m_process.errorString().toStdString();
        return ::testing::AssertionSuccess();
    }

    // start(), then waits until the child's first line, which must begin
    // with "ready".
    ::testing::AssertionResult startUntilReady()
    {
        const ::testing::AssertionResult started = start();
        if (!started)
            return started;
        const QByteArray said = firstLine();
        if (!m_said.contains('\n'))
            return ::testing::AssertionFailure()
                   << m_name << " ended before it was ready: " << output().toStdString();
        if (!said.startsWith("ready"))
            return ::testing::AssertionFailure() << m_name << ": " << said.toStdString();
        return ::testing::AssertionSuccess();
    }

    // All the child has said so far.
    QByteArray output()
    {
        m_said += m_process.readAll();
        return m_said;
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // Waits up to MSECS for the child to end; true when it has ended.
    bool waitForEnd(int msecs) { return m_process.waitForFinished(msecs); }

    // Ends the child with SIGKILL and waits for it; a child that has ended
    // already is left as it is.
    ::testing::AssertionResult kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        const pid_t pid = pid_t(m_process.processId());
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return ::testing::AssertionFailure() << m_name << " could not be killed";
        if (!m_process.waitForFinished(-1) || m_process.exitStatus() != QProcess::CrashExit)
            return ::testing::AssertionFailure() << m_name << " was not killed by the signal";
        return ::testing::AssertionSuccess();
    }

    // Closes the child's standard input and waits for it to end, which it
    // must do with exit code 0.
    ::testing::AssertionResult closeInputAndWait()
    {
        if (m_process.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(-1) || m_process.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << m_name << " did not end well: " << output().toStdString();
        return ::testing::AssertionSuccess();
    }

private:
    // Waits, with no time limit of its own (the test's time-out holds), until
    // the child has said its first line or ended; gives that line (all it
    // said when it ended without one).
    QByteArray firstLine()
    {
        while (!m_said.contains('\n') && m_process.waitForReadyRead(-1))
            m_said += m_process.readAll();
        return m_said.left(m_said.indexOf('\n'));
    }

    QString m_program;
    QStringList m_args;
    std::string m_name;
    QProcess m_process;
    QByteArray m_said;
};

} // namespace lexmera
