// A read of a corpus file that the calling thread keeps open while it reads
// the same file again through other connections: the main window's read of a
// corpus picked for a role, while the tabs read it. SQLite's locks on a file
// belong to the whole process, so while this read holds the file's shared
// lock, every other connection of the process reads the file under that lock
// without asking for it again, and so without meeting another program's
// writer (which waits meanwhile, as it waits for any read). A pick that reads
// a corpus some twenty times then meets such a writer once.
//
// A wait for a lock on a held file by a connection of the same thread ends
// the hold first (the busy handler of connection.cpp calls
// endHeldCorpusReadsOf): such a wait is for a writer of this program (a tab's
// search writing its tables), which the hold would keep out until the wait
// gave up. The reads then take their own locks, as without a hold.
//
// Where locks belong to each connection (Windows) the hold changes nothing
// but its own read. Not the CorpusUseHold of corpus_use_lock.h, which keeps
// other programs from replacing a file and leaves its reads and writes alone.
#pragma once

#include "base/result.h"

#include <QString>

#include <memory>

namespace lexmera {

class HeldCorpusRead
{
public:
    // Opens the existing file at PATH read-only with connect_with_busy_timeout
    // and takes its shared lock, waiting for a writer's lock within the busy
    // timeout (counted to the thread's BusyWaitRun) as every read does. Fails
    // as the open fails, or with SQLite's text as the message and PATH as the
    // detail ("database is locked" once the wait has given up); nothing is
    // held then. The calling thread owns the hold and ends it.
    static Result<HeldCorpusRead> begin(const QString &path);

    HeldCorpusRead();
    ~HeldCorpusRead();
    HeldCorpusRead(HeldCorpusRead &&other) noexcept;
    HeldCorpusRead &operator=(HeldCorpusRead &&other) noexcept;
    HeldCorpusRead(const HeldCorpusRead &) = delete;
    HeldCorpusRead &operator=(const HeldCorpusRead &) = delete;

    // False once ended (also by a wait of this thread for the same file).
    bool isHeld() const;
    // Gives the lock back and closes the connection; nothing when not held.
    void end();

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Ends every hold of the calling thread on the file at PATH (the same file
// under any of its names). For the busy handler, when a wait of this thread
// for a lock on PATH begins.
void endHeldCorpusReadsOf(const QString &path);

} // namespace lexmera
