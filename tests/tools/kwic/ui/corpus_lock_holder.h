// Test helper: another process that holds a corpus's exclusive lock for as
// long as a test needs (corpus_lock_holder_child.cpp), so that every
// statement of the program on that corpus meets a busy database. start()
// returns once the child holds the lock; release() closes its standard input,
// and the child rolls back (the file stays as it was) and ends. A child still
// running when this object goes is released then.
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as
// LEXMERA_CORPUS_LOCK_HOLDER.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace lexmera {

class CorpusLockHolder
{
public:
    explicit CorpusLockHolder(QString dbPath) : m_dbPath(std::move(dbPath)) {}
    ~CorpusLockHolder() { release(); }
    CorpusLockHolder(const CorpusLockHolder &) = delete;
    CorpusLockHolder &operator=(const CorpusLockHolder &) = delete;

    ::testing::AssertionResult start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(LEXMERA_CORPUS_LOCK_HOLDER), {m_dbPath});
        if (!m_process.waitForStarted(30000))
            return ::testing::AssertionFailure()
                   << "the lock holder did not start: " << m_process.errorString().toStdString();
        QByteArray said;
        // No time limit of its own (the test's time-out holds): the child
        // either says "ready" or fails and ends.
        while (!said.contains('\n')) {
            if (!m_process.waitForReadyRead(-1))
                return ::testing::AssertionFailure()
                       << "the lock holder ended before it held the lock: "
                       << (said + m_process.readAll()).toStdString();
            said += m_process.readAll();
        }
        if (!said.startsWith("ready"))
            return ::testing::AssertionFailure() << "the lock holder: " << said.toStdString();
        return ::testing::AssertionSuccess();
    }

    // Lets the lock go and waits for the child to end.
    ::testing::AssertionResult release()
    {
        if (m_process.state() == QProcess::NotRunning)
            return ::testing::AssertionSuccess();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(-1) || m_process.exitCode() != 0)
            return ::testing::AssertionFailure()
                   << "the lock holder did not end well: " << m_process.readAll().toStdString();
        return ::testing::AssertionSuccess();
    }

private:
    QString m_dbPath;
    QProcess m_process;
};

} // namespace lexmera
