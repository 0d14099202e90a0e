// Test helper: a real child program (killed_replacement_child.cpp) that runs
// a library export or a corpus Save, or holds a temporary file, so that a
// test can kill it with SIGKILL in the middle and look at what it leaves, or
// keep it running as a writer whose file must stay.
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as
// LEXMERA_KILLED_REPLACEMENT.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

namespace lexmera {

class ReplacementChild
{
public:
    explicit ReplacementChild(QStringList args) : m_args(std::move(args)) {}
    ~ReplacementChild() { kill(); }
    ReplacementChild(const ReplacementChild &) = delete;
    ReplacementChild &operator=(const ReplacementChild &) = delete;

    ::testing::AssertionResult start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(LEXMERA_KILLED_REPLACEMENT), m_args);
        if (!m_process.waitForStarted(30000))
            return ::testing::AssertionFailure()
                   << "the child did not start: " << m_process.errorString().toStdString();
        return ::testing::AssertionSuccess();
    }

    // Waits, with no time limit of its own (the test's holds), until the
    // child has said its first line; gives it.
    QByteArray firstLine()
    {
        while (!m_said.contains('\n') && m_process.waitForReadyRead(-1))
            m_said += m_process.readAll();
        return m_said.left(m_said.indexOf('\n'));
    }

    // Waits until FOLDER holds COUNT files that were not in BEFORE, the child
    // still running; fails with the child's words when it ends first.
    ::testing::AssertionResult waitForNewFiles(const QString &folder, const QStringList &before,
                                               int count)
    {
        while (!m_process.waitForFinished(5)) {
            if (newFiles(folder, before).size() >= count)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the child ended first: " << (m_said + m_process.readAll()).toStdString();
    }

    // Files of FOLDER (hidden ones included) that are not in BEFORE.
    static QStringList newFiles(const QString &folder, const QStringList &before)
    {
        QStringList added;
        for (const QString &name :
             QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            if (!before.contains(name))
                added << name;
        }
        return added;
    }

    ::testing::AssertionResult kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        const pid_t pid = pid_t(m_process.processId());
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return ::testing::AssertionFailure() << "the child could not be killed";
        if (!m_process.waitForFinished(-1) || m_process.exitStatus() != QProcess::CrashExit)
            return ::testing::AssertionFailure() << "the child was not killed by the signal";
        return ::testing::AssertionSuccess();
    }

private:
    QStringList m_args;
    QProcess m_process;
    QByteArray m_said;
};

} // namespace lexmera
