// Test helper: one of the tests' own small programs run as a real child
// process, which a test starts, waits for until it says "ready" (its first
// line), and kills with SIGKILL as a crash or a power cut would end it, or
// lets end by closing its standard input. What the child says is its
// standard output alone: what the libraries it uses print (Qt's warnings
// about the environment, SQLite's log) goes to its standard error, which
// failures give apart. Every wait has a bound (kChildWaitMsecs): a child
// that hangs fails its test with what it said and is killed, instead of
// holding the test until the test runner's limit. A child still running when
// this object goes is killed then. killed_writer.h, killed_replacement.h and
// corpus_lock_holder.h build their children on it.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace lexmera {

// How long a child gets for each step: to start, to say it is ready, to end
// once its input is closed or it is killed, to bring about what a test waits
// for. The tests' children need a few seconds at most for any of them, also
// on a loaded machine; one that has not done it after this hangs.
inline constexpr int kChildWaitMsecs = 30000;

class ChildProgram
{
public:
    // PROGRAM run with ARGS; failures call it NAME ("the writer"). WAIT_MSECS
    // bounds each wait (the helper's own test gives a short one).
    ChildProgram(QString program, QStringList args, std::string name,
                 int waitMsecs = kChildWaitMsecs)
        : m_program(std::move(program)), m_args(std::move(args)), m_name(std::move(name)),
          m_waitMsecs(waitMsecs)
    {
    }
    // The child runs with ENVIRONMENT instead of this process's; call before
    // start().
    void setEnvironment(const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
    }
    // A child still running is killed; one that has ended by itself meanwhile
    // (its exit not yet seen here) is fine too. Only a child that does not end
    // fails the test.
    ~ChildProgram()
    {
        const ::testing::AssertionResult killed = kill();
        if (!killed && m_process.state() != QProcess::NotRunning)
            ADD_FAILURE() << killed.message();
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // Starts the child; returns once it runs.
    ::testing::AssertionResult start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(m_program, m_args);
        if (!m_process.waitForStarted(m_waitMsecs))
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
        if (!m_said.contains('\n')) {
            if (running())
                return hung("say it was ready");
            return ::testing::AssertionFailure()
                   << m_name << " ended before it was ready: " << output().toStdString()
                   << errors();
        }
        if (!said.startsWith("ready"))
            return ::testing::AssertionFailure()
                   << m_name << ": " << said.toStdString() << errors();
        return ::testing::AssertionSuccess();
    }

    // All the child has said so far on its standard output.
    QByteArray output()
    {
        m_said += m_process.readAllStandardOutput();
        return m_said;
    }

    // All the child has written to its standard error so far.
    QByteArray errorOutput()
    {
        m_errors += m_process.readAllStandardError();
        return m_errors;
    }

    // Waits up to the bound for the child to end by itself; fails with what
    // it said when it has not (it is killed then).
    ::testing::AssertionResult waitForEnd()
    {
        if (!m_process.waitForFinished(m_waitMsecs) && running())
            return hung("end");
        return ::testing::AssertionSuccess();
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // Writes TEXT to the child's standard input and waits until it is
    // written.
    ::testing::AssertionResult write(const QByteArray &text)
    {
        bool written = m_process.write(text) == text.size();
        while (written && m_process.bytesToWrite() > 0)
            written = m_process.waitForBytesWritten(m_waitMsecs);
        if (!written)
            return ::testing::AssertionFailure()
                   << m_name
                   << " did not take its input: " << m_process.errorString().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Waits up to MSECS for the child to end; true when it has ended.
    bool waitForEnd(int msecs) { return m_process.waitForFinished(msecs); }

    // Waits, looking every few milliseconds while the child runs, until DONE
    // gives true. Fails with the child's output when the child ends first,
    // or when DONE is still false after the bound: the child "did not WHAT"
    // then, and is killed.
    ::testing::AssertionResult waitUntil(const std::function<bool()> &done, const char *what)
    {
        const QDeadlineTimer deadline(m_waitMsecs);
        while (!waitForEnd(5)) {
            if (done())
                return ::testing::AssertionSuccess();
            if (deadline.hasExpired())
                return hung(what);
        }
        return ::testing::AssertionFailure()
               << m_name << " ended first: " << output().toStdString() << errors();
    }

    // Ends the child with SIGKILL and waits for it; a child that has ended
    // already is left as it is.
    ::testing::AssertionResult kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        const pid_t pid = pid_t(m_process.processId());
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return ::testing::AssertionFailure() << m_name << " could not be killed";
        if (!m_process.waitForFinished(m_waitMsecs))
            return ::testing::AssertionFailure()
                   << m_name << " did not end within " << seconds()
                   << " s of SIGKILL; it said: " << output().toStdString() << errors();
        if (m_process.exitStatus() != QProcess::CrashExit)
            return ::testing::AssertionFailure() << m_name << " was not killed by the signal";
        return ::testing::AssertionSuccess();
    }

    // Closes the child's standard input and waits for it to end, which it
    // must do with exit code 0. A child that has not ended within the bound
    // is killed.
    ::testing::AssertionResult closeInputAndWait()
    {
        if (m_process.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(m_waitMsecs))
            return hung("end after its input was closed");
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << m_name << " did not end well: " << output().toStdString() << errors();
        return ::testing::AssertionSuccess();
    }

private:
    // Waits up to the bound until the child has said its first line or
    // ended; gives that line (all it said when it ended or fell silent
    // without one).
    QByteArray firstLine()
    {
        const QDeadlineTimer deadline(m_waitMsecs);
        while (!m_said.contains('\n') &&
               m_process.waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime()))))
            m_said += m_process.readAllStandardOutput();
        return m_said.left(m_said.indexOf('\n'));
    }

    // The failure of a child that did not do WHAT within the bound: it is
    // killed, and the failure gives all it said.
    ::testing::AssertionResult hung(const char *what)
    {
        const ::testing::AssertionResult killed = kill();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << m_name << " did not " << what << " within " << seconds() << " s and was killed";
        if (!killed)
            failure << " (" << killed.message() << ")";
        return failure << "; it said: " << output().toStdString() << errors();
    }

    // What the child wrote to its standard error, for a failure message;
    // nothing when it wrote nothing there.
    std::string errors()
    {
        const QByteArray written = errorOutput();
        return written.isEmpty() ? std::string()
                                 : "\n(on its standard error: " + written.toStdString() + ")";
    }

    double seconds() const { return m_waitMsecs / 1000.0; }

    QString m_program;
    QStringList m_args;
    std::string m_name;
    int m_waitMsecs;
    QProcess m_process;
    QByteArray m_said;
    QByteArray m_errors;
};

} // namespace lexmera
