// Another program that commits to one corpus in a loop, for the benchmarks
// that run beside one (the tests' commit-loop writer, whose path the build
// gives as LEXMERA_COMMIT_LOOP_WRITER): started, it holds the lock of its
// first transaction; stopped, it has committed its last. A writer still
// running when this object goes is killed.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace lexmera::bench {

class LoopWriterProcess
{
public:
    // Each transaction on DB holds the lock HOLD_MS, then leaves it free
    // GAP_MS. False when the writer did not start or take its first lock.
    bool start(const QString &db, int holdMs, int gapMs)
    {
        m_process.start(QStringLiteral(LEXMERA_COMMIT_LOOP_WRITER),
                        {db, QString::number(holdMs), QString::number(gapMs)});
        if (!m_process.waitForStarted(30000))
            return false;
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine().trimmed() == "ready";
    }
    // The transactions committed, or -1 when the writer did not end well.
    int stop()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000) || m_process.exitCode() != 0)
            return -1;
        for (const QByteArray &line : m_process.readAllStandardOutput().split('\n')) {
            if (line.startsWith("committed "))
                return line.mid(10).toInt();
        }
        return -1;
    }
    ~LoopWriterProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

private:
    QProcess m_process;
};

} // namespace lexmera::bench
