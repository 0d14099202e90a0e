// Test helper: another process that holds a corpus's exclusive lock for as
// long as a test needs (corpus_lock_holder_child.cpp), so that every
// statement of the program on that corpus meets a busy database. start()
// returns once the child holds the lock; release() closes its standard input,
// and the child rolls back (the file stays as it was) and ends. A child still
// running when this object goes is released then, and one that does not end
// fails the test. As a reader (Reader), it keeps a read transaction open
// instead, which in WAL mode keeps no writer out; released, it writes one row
// (reader_note: "kept") and ends.
//
// With a PATTERN ("3000,0,12000": hold 3 s, let go, hold 12 s) the child
// holds and lets go in turn from start(). A hold "gN" lasts until go() and N
// ms more, "end" until release(). A time of letting go "N" lasts until
// another connection has been seen taking the lock and N ms more, so that
// the program's wait surely ends there; "wN" until one has been seen writing
// and N ms more. The lock is then taken back as soon as the other's
// transaction allows. After the last hold the lock stays free until
// release(). A reader with a PATTERN ("1500,c,end") holds its read until
// another connection waits to commit and N ms more, lets go until that
// commit is through ("c"; "tNAME": each commit until the table NAME holds a
// row), reads again, and writes nothing when released. The child's own file
// says more; the times it tells (times()) are those of monotonicSeconds().
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as
// LEXMERA_CORPUS_LOCK_HOLDER.
#pragma once

#include "../../../child_program.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <gtest/gtest.h>

#include <chrono>

namespace lexmera {

// The time of the monotonic clock that every process of the machine shares,
// in seconds: the clock of the holder's times.
inline double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class CorpusLockHolder
{
public:
    enum Mode { Writer, Reader };

    // A writer holds the exclusive lock (in turn by PATTERN when given); a
    // reader keeps a read transaction (in turn by PATTERN when given).
    explicit CorpusLockHolder(const QString &dbPath, Mode mode = Writer,
                              const QString &pattern = QString())
        : m_child(QStringLiteral(LEXMERA_CORPUS_LOCK_HOLDER),
                  (mode == Reader ? QStringList{"--read"} : QStringList()) + QStringList{dbPath} +
                      (pattern.isEmpty() ? QStringList() : QStringList{pattern}),
                  "the lock holder")
    {
    }
    // A holder that never got its lock (start failed, as a test may expect)
    // has nothing to release: it is only ended.
    ~CorpusLockHolder()
    {
        if (m_ready) {
            EXPECT_TRUE(release());
        }
    }

    ::testing::AssertionResult start()
    {
        const ::testing::AssertionResult started = m_child.startUntilReady();
        m_ready = bool(started);
        return started;
    }

    // Lets the lock go and waits for the child to end (a reader's write must
    // succeed).
    ::testing::AssertionResult release() { return m_child.closeInputAndWait(); }

    // Ends a hold "gN" of the pattern: N ms from now.
    ::testing::AssertionResult go() { return m_child.write("go\n"); }

    // All the child has said so far ("ready", "released MS at US", "held MS
    // at US", ...).
    QByteArray output() { return m_child.output(); }

    // The times (monotonicSeconds) at which the child said WHAT ("released",
    // "held", "taken", "waiting"), in order.
    QVector<double> times(const QByteArray &what)
    {
        QVector<double> at;
        for (const QByteArray &line : output().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 4 && words[0] == what && words[2] == "at")
                at << words[3].toLongLong() / 1e6;
        }
        return at;
    }

private:
    ChildProgram m_child;
    bool m_ready = false;
};

} // namespace lexmera
