// Test helper: a real child program (killed_replacement_child.cpp) that runs
// a library export, a corpus Save, a Delete or a download, or holds a temporary file, so that a
// test can kill it with SIGKILL in the middle and look at what it leaves, or
// keep it running as a writer whose file must stay; or that uses a corpus as
// another running program does (its target corpus, a connection to it), or
// locks its file as a program other than Lexmera may.
//
// A test program that includes this header is listed in tests/CMakeLists.txt,
// which builds the child first and gives its path as
// LEXMERA_KILLED_REPLACEMENT.
#pragma once

#include "../child_program.h"
#include "corpus/store/sqlite_db.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

namespace lexmera {

class ReplacementChild : public ChildProgram
{
public:
    explicit ReplacementChild(QStringList args)
        : ChildProgram(QStringLiteral(LEXMERA_KILLED_REPLACEMENT), std::move(args), "the child")
    {
    }

    // Waits until FOLDER holds COUNT files that were not in BEFORE, the child
    // still running; fails with the child's words when it ends first or
    // has not made them within kChildWaitMsecs (it is killed then).
    ::testing::AssertionResult waitForNewFiles(const QString &folder, const QStringList &before,
                                               int count)
    {
        return waitUntil([&] { return newFiles(folder, before).size() >= count; },
                         "make the files waited for");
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
};

// Runs the child with ARGS while this process holds CORPUS's exclusive lock,
// so that the child's operation waits for the corpus, and kills the child once
// FOLDER holds COUNT files that were not in BEFORE (what it leaves); then
// lets the lock go.
inline ::testing::AssertionResult killWhileCorpusIsLocked(const QString &corpus,
                                                          const QStringList &args,
                                                          const QString &folder,
                                                          const QStringList &before, int count)
{
    auto holder = SqliteDb::open(corpus);
    if (!holder || !holder->exec("BEGIN EXCLUSIVE"))
        return ::testing::AssertionFailure() << "the corpus could not be locked";
    ReplacementChild child(args);
    ::testing::AssertionResult outcome = child.start();
    if (outcome)
        outcome = child.waitForNewFiles(folder, before, count);
    if (outcome)
        outcome = child.kill();
    holder->exec("ROLLBACK");
    return outcome;
}

} // namespace lexmera
