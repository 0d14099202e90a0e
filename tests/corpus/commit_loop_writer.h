// Test helper: another program that writes to a corpus all the time
// (commit_loop_writer_child.cpp). It commits one row after another, each
// transaction holding the corpus's exclusive lock for a while and then
// leaving the file free for a moment, as a program that logs into a SQLite
// database does; every read of the corpus meanwhile meets a busy database
// unless it waits. start() returns once the writer holds the lock of its
// first transaction; stop() ends the loop and waits for the writer to end
// (its last transaction committed). A writer still running when this object
// goes is stopped then.
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as
// LEXMERA_COMMIT_LOOP_WRITER.
#pragma once

#include "../child_program.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace lexmera {

class CommitLoopWriter
{
public:
    // Each transaction on DB_PATH holds the lock HOLD_MS and then leaves the
    // file free GAP_MS.
    CommitLoopWriter(const QString &dbPath, int holdMs, int gapMs)
        : m_child(QStringLiteral(LEXMERA_COMMIT_LOOP_WRITER),
                  {dbPath, QString::number(holdMs), QString::number(gapMs)}, "the writer")
    {
    }
    ~CommitLoopWriter()
    {
        if (m_started) {
            EXPECT_TRUE(stop());
        }
    }
    CommitLoopWriter(const CommitLoopWriter &) = delete;
    CommitLoopWriter &operator=(const CommitLoopWriter &) = delete;

    ::testing::AssertionResult start()
    {
        const ::testing::AssertionResult started = m_child.startUntilReady();
        m_started = bool(started);
        return started;
    }

    // Ends the loop and waits for the writer to end well.
    ::testing::AssertionResult stop()
    {
        m_started = false;
        return m_child.closeInputAndWait();
    }

    // How many transactions the writer has committed, once it has ended.
    int committed()
    {
        for (const QByteArray &line : m_child.output().split('\n')) {
            if (line.startsWith("committed "))
                return line.mid(10).toInt();
        }
        return -1;
    }

private:
    ChildProgram m_child;
    bool m_started = false;
};

} // namespace lexmera
