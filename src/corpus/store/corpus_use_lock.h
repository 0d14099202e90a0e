// Which corpus files a running program uses, told to every program that can
// reach the same files, so that no program replaces a corpus file under
// another. A use is a hold: the target and reference roles of a main window
// (Role) and every connection to an existing corpus file (Work: a search, an
// indexing run, a write, a short read) hold the file for as long as they
// last. A replacement (replaceCorpusFile) locks the file against holds
// before it takes SQLite's own lock, and is refused while any program holds
// it.
//
// The holds are kept on the corpus file itself, as record locks on bytes
// that SQLite never locks: they are keyed by the file (not by its path), no
// other place is involved that a user or a cleaner could take, change or
// remove, programs started in any environment see them, and they end with
// the process however it ends, leaving nothing behind. Where a file cannot
// be locked (a file system without locks) a hold counts in its own program
// only, and a replacement is refused in words. Any thread; no widgets. Used
// by SqliteDb::open, the main window's roles, corpus_files.cpp, and the
// library's listing (which never waits) and deletion.
#pragma once

#include "base/result.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace lexmera {

enum class CorpusUseKind {
    Role, // the target or reference corpus of a main window
    Work, // a connection reads or writes it (a search, a write, a read)
};

// The sentence that refuses to ACTION ("replaced", "overwritten", "deleted")
// the corpus file named NAME because of a use of KIND, in this program or,
// with OTHER_PROGRAM, in another running program of the user.
QString corpusUseRefusal(CorpusUseKind kind, bool otherProgram, const QString &name,
                         const QString &action);

// The sentence that refuses to ACTION the corpus file named NAME because
// its file cannot be locked, so that no program can tell whether another
// uses it; REASON is the system's.
QString corpusUnlockableRefusal(const QString &name, const QString &action, const QString &reason);

// True when ERROR is one of these refusals (as replaceCorpusFile and
// check_corpus_not_in_use give them), which a caller shows as it shows the
// refusals it words itself.
bool isCorpusUseRefusal(const Error &error);

// How many waits for a replacement of their file the takes of holds have
// begun in this process, whatever the take (a tryTake's too, which should
// never wait), counted where each wait begins. Any thread.
quint64 corpusUseWaitsBegun();

// Tests only: every lock of a corpus file fails with the system error ERROR
// from now on, as on a file system that keeps no locks; 0 ends that.
void setCorpusFileLockErrorForTesting(int error);

// One use of one corpus file; move-only, released when it goes.
class CorpusUseHold
{
public:
    // Holds the file now at PATH for a use of KIND; an empty hold when there
    // is no file there, and on Windows, where a file that is open cannot be
    // renamed over anyway. Where the file cannot be opened or locked it holds
    // the file in this program only. Blocks
    // while a replacement of that file runs (its busy wait and the rename):
    // one of this program until it ends, one of another program for up to
    // twice DEFAULT_DB_LOCK_TIMEOUT_SECONDS, after which the hold counts in
    // this program only. Then holds the file that has taken the path.
    static CorpusUseHold take(const QString &path, CorpusUseKind kind);

    // As take, for a use that must count in every program or not at all (a
    // role): where take would go on holding the file in this program only
    // because another program's replacement kept it beyond the wait, this
    // fails, holding nothing, with a sentence saying that the corpus is
    // busy: another running Lexmera is replacing it or another program
    // locks its file (as tryTake says it), and how long it waited. Once the
    // replacement has ended within the wait, it holds the file that has
    // taken the path.
    static Result<CorpusUseHold> takeOrFail(const QString &path, CorpusUseKind kind);

    // As take, for a use that must never wait for a replacement (the library
    // listing on the interface thread): while a replacement of the file runs,
    // in this program or in another, this fails at once, holding nothing,
    // with a sentence saying that the corpus is busy: this program is
    // replacing it, or, for a lock of another program, another running
    // Lexmera is replacing it or another program locks its file (any program
    // that locks the file's bytes up to its end locks the replacement's
    // byte too). A hold of this program of the
    // same kind already on the file, and any hold taken while this one
    // lives, counts at once: a connection opened under it does not wait.
    static Result<CorpusUseHold> tryTake(const QString &path, CorpusUseKind kind);

    CorpusUseHold() = default;
    ~CorpusUseHold();
    CorpusUseHold(CorpusUseHold &&other) noexcept;
    CorpusUseHold &operator=(CorpusUseHold &&other) noexcept;
    CorpusUseHold(const CorpusUseHold &) = delete;
    CorpusUseHold &operator=(const CorpusUseHold &) = delete;

    bool isHeld() const { return m_held; }
    void release();

private:
    // What a take does while a replacement of the file runs.
    enum class WhenReplaced {
        WaitThenHoldHere, // take: waits; beyond the wait, holds in this program only
        WaitThenFail,     // takeOrFail: waits; beyond the wait, holds nothing
        FailAtOnce,       // tryTake: holds nothing, without waiting
    };
    // Takes into HOLD; false, HOLD empty, when WHEN_REPLACED gave up: then
    // OTHER_PROGRAM tells whose replacement it was.
    static bool takeInto(CorpusUseHold &hold, const QString &path, CorpusUseKind kind,
                         WhenReplaced whenReplaced, bool *otherProgram = nullptr);

    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    CorpusUseKind m_kind = CorpusUseKind::Work;
    bool m_held = false;
};

// Opens the corpus file at PATH for reading its bytes outside SQLite (a copy
// of the file as it is); the descriptor, at the file's start, or -1 with
// errno set. A descriptor of the file that closeCorpusFileDescriptor keeps
// open is given again, so that they do not pile up. Close it with
// closeCorpusFileDescriptor only.
int openCorpusFileDescriptor(const QString &path);

// Closes FD, a descriptor of a corpus file opened outside SQLite, without
// dropping the locks of this program's connections to that file: on POSIX
// systems closing any descriptor of a file drops every fcntl lock that the
// process holds on it, SQLite's included. While this program holds the file
// (a CorpusUseHold; every connection holds its file for its life) the
// descriptor stays open, and it is closed with the last hold. Any thread.
void closeCorpusFileDescriptor(int fd);

// The lock of one replacement of the corpus file at TARGET by the file
// SOURCE: no program takes a new hold on TARGET's file while it lives, and
// no other thread of this program takes one on SOURCE's file (which becomes
// TARGET) before it ends, so a descriptor of SOURCE that the caller closes
// right after the rename drops no lock of a connection of this program.
// Connections that the locking thread itself opens on TARGET meanwhile (the
// replacement's own SQLite lock) take no hold.
class CorpusReplacementLock
{
public:
    // Locks TARGET's file (nothing to lock when there is none). Fails with
    // corpusUseRefusal's sentence (ACTION: "replaced", or "deleted" for a
    // deletion that holds this lock while it removes the file) when a
    // program holds the file as a role (at once) or for work (after waiting
    // up to TIMEOUT_SECONDS for that work to end); the sentence tells this
    // program from another. Fails with corpusUnlockableRefusal's sentence
    // when the file cannot be opened or locked.
    static Result<CorpusReplacementLock>
    acquire(const QString &target, const QString &source, double timeoutSeconds,
            const QString &action = QStringLiteral("replaced"));

    CorpusReplacementLock();
    ~CorpusReplacementLock();
    CorpusReplacementLock(CorpusReplacementLock &&other) noexcept;
    CorpusReplacementLock &operator=(CorpusReplacementLock &&other) noexcept;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lexmera
