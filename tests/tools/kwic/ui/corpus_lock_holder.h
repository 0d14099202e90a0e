// Test helper: another process that holds a corpus's exclusive lock for as
// long as a test needs (corpus_lock_holder_child.cpp), so that every
// statement of the program on that corpus meets a busy database. start()
// returns once the child holds the lock; release() closes its standard input,
// and the child rolls back (the file stays as it was) and ends. A child still
// running when this object goes is released then.
//
// With a PATTERN ("3000,0,12000": hold 3 s, let go, hold 12 s) the child
// holds and lets go in turn from start(). A time of letting go "N" lasts
// until another connection has been seen taking the lock and N ms more, so
// that the program's wait surely ends there; "wN" until one has been seen
// writing and N ms more. The lock is then taken back as soon as the other's
// transaction allows. After the last hold the lock stays free until
// release(). The child's own file says more.
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as
// LEXMERA_CORPUS_LOCK_HOLDER.
#pragma once

#include "../../../child_program.h"

#include <QString>

#include <gtest/gtest.h>

namespace lexmera {

class CorpusLockHolder
{
public:
    explicit CorpusLockHolder(const QString &dbPath, const QString &pattern = QString())
        : m_child(QStringLiteral(LEXMERA_CORPUS_LOCK_HOLDER),
                  pattern.isEmpty() ? QStringList{dbPath} : QStringList{dbPath, pattern},
                  "the lock holder")
    {
    }
    ~CorpusLockHolder() { release(); }

    ::testing::AssertionResult start() { return m_child.startUntilReady(); }

    // Lets the lock go and waits for the child to end.
    ::testing::AssertionResult release() { return m_child.closeInputAndWait(); }

    // All the child has said so far ("ready", "released MS", "held MS").
    QByteArray output() { return m_child.output(); }

private:
    ChildProgram m_child;
};

} // namespace lexmera
