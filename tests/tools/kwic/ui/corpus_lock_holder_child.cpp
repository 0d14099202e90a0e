// A program that keeps a database's write lock for tests (corpus_lock_holder.h):
// it opens an existing database in rollback-journal mode, takes the exclusive
// lock (BEGIN EXCLUSIVE: no other connection may read or write), prints
// "ready" and holds the lock until its standard input ends, then rolls back
// and ends. Nothing of the file changes. SQLite's C API holds the lock, as
// any other program would; to see another program's lock and to take the
// lock back before that program's next write, the child also looks at and
// locks the bytes SQLite locks in the file.
//
//   lexmera_corpus_lock_holder DATABASE [PATTERN]
//   lexmera_corpus_lock_holder --read DATABASE [PATTERN]
//
// With --read it is a reader instead, in any journal mode: it opens a read
// transaction (BEGIN and a read), prints "ready" and keeps it until its
// standard input ends; then it ends the transaction, writes one row (the
// text "kept" into the table reader_note, made when missing) and ends, with
// exit code 0 when that write succeeded.
//
// PATTERN holds and lets go in turn, times in milliseconds separated by
// commas: "3000,0,12000" holds the lock 3 s, lets it go, and holds it again
// 12 s; after the last hold the lock stays free until standard input ends,
// which ends the program at any point. A hold "gN" lasts until a line comes
// on standard input and N ms more; a hold "end" lasts until standard input
// ends. A time of letting go, "N", lasts until another connection has been
// seen taking the lock and N ms more (0.15 s at most when none is seen:
// longer than the steps in which a waiting program tries again, so that it
// surely gets the lock); "wN" lasts until another connection has been seen
// writing (holding the reserved lock) and N ms more. The lock is then taken
// back as soon as the other's transaction allows. "r" lets go of the
// exclusive lock and at once keeps a read transaction instead, for the next
// hold: the other connection reads and writes its own transaction, but its
// commit waits for that reader, with no race between the two (the exclusive
// lock is never taken back). That hold's time counts from when another
// connection has been seen taking a lock.
//
// A reader's PATTERN holds its read and lets go in turn: a hold "N" lasts
// until another connection has been seen waiting to commit (holding the
// pending lock, which it keeps while it waits) and N ms more; "end" lasts
// until standard input ends. A time of letting go "c" lasts until that
// connection's commit is through: the reader asks for its read again at
// once and gets it the moment the commit has ended, well before the other
// can have written and committed its next transaction, which then waits.
// "tNAME" lets the other's commits through so, one at a time, until the
// table NAME holds a row. A reader with a PATTERN writes nothing when it
// ends.
//
// Each change is printed as it happens, with the milliseconds since "ready"
// and, after "at", the time of the monotonic clock in microseconds (the
// clock of std::chrono::steady_clock, which every process of the machine
// shares): "released" (read before letting go, so no later than the lock
// was free), "held" (read once the lock is held again), "taken" (another
// connection seen with the lock after a letting go, or while "r" reads) and
// "waiting" (a reader has seen another connection waiting to commit).
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long a time of letting go waits at most to see another connection
// take the lock, or write.
constexpr long kLongestUnseenMs = 150;
constexpr long kLongestUnwrittenMs = 10000;
// How often a hold looks for another connection, when it looks.
constexpr int kLookEveryMs = 1;

// The bytes of the file that SQLite's unix locking uses: the pending byte,
// the reserved byte and the 510 shared bytes after them.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kLockBytes = 512;

struct Hold
{
    long ms = 0;
    bool afterLine = false; // "gN"
    bool untilEnd = false;  // "end"
};

struct LetGo
{
    bool untilWrite = false;
    bool reading = false; // "r": a read transaction in place of the lock
    long afterMs = 0;
    const char *untilTable = nullptr; // a reader's "tNAME"
};

Clock::time_point g_ready;

long msSince(Clock::time_point start)
{
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Prints "WHAT MS at US" for the time AT.
void say(const char *what, Clock::time_point at)
{
    std::printf(
        "%s %lld at %lld\n", what,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(at - g_ready).count()),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count()));
    std::fflush(stdout);
}

// A POSIX record lock of TYPE on LENGTH bytes from START.
struct flock byteRange(short type, off_t start, off_t length)
{
    struct flock range;
    std::memset(&range, 0, sizeof range);
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
}

// Takes a lock of TYPE on the byte at BYTE of the file open as FD, waiting
// for as long as another process holds one that conflicts.
void waitAndLock(int fd, short type, off_t byte)
{
    struct flock lock = byteRange(type, byte, 1);
    while (fcntl(fd, F_SETLKW, &lock) != 0 && errno == EINTR) {
    }
}

// Whether another process holds a lock on LENGTH bytes from START of the
// file open as FD; with WRITE only a write lock counts.
bool anotherHolds(int fd, off_t start, off_t length, bool write = false)
{
    // A probe for a write lock meets every lock, one for a read lock only
    // write locks.
    struct flock probe = byteRange(write ? F_RDLCK : F_WRLCK, start, length);
    return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Waits until no other process holds the reserved byte and takes it (a
// write lock of this process, which its connection's BEGIN EXCLUSIVE then
// holds as its own), so that another connection in a write transaction
// cannot begin its next one before the lock is taken back.
void reserve(int fd)
{
    waitAndLock(fd, F_WRLCK, kReservedByte);
}

// When the lock was last asked for.
Clock::time_point g_asked;

// Retries a busy lock at once, so that the lock is taken back at the first
// moment it is free; gives up after a minute.
int retrySoon(void *, int)
{
    sched_yield();
    return msSince(g_asked) < 60000;
}

enum class Input { Ended, Line, Quiet };

// Waits up to MS (forever when negative) for standard input: its end, a
// line (any text), or nothing within MS. It looks at least once.
Input waitForInput(long ms)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        int wait = -1;
        if (ms >= 0)
            wait = int(std::max<long>(
                0, long(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                            .count())));
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, wait) > 0) {
            char buffer[256];
            return read(STDIN_FILENO, buffer, sizeof buffer) <= 0 ? Input::Ended : Input::Line;
        }
        if (ms >= 0 && Clock::now() >= until)
            return Input::Quiet;
    }
}

// Waits up to MS (forever when negative) for standard input to end, taking
// any text that comes before; true when it has ended.
bool inputEnds(long ms)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        long left = -1;
        if (ms >= 0) {
            left = long(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                            .count());
            if (left <= 0)
                return false;
        }
        if (waitForInput(left) == Input::Ended)
            return true;
    }
}

// Keeps what is held as HOLD says; true when standard input ended meanwhile.
// LOOK, when given, is asked every millisecond until it gives true (it
// prints what it saw), and the hold's time counts from then.
bool keep(const Hold &hold, const std::function<bool()> &look)
{
    if (hold.afterLine && waitForInput(-1) == Input::Ended)
        return true;
    if (look) {
        while (!look())
            if (waitForInput(kLookEveryMs) == Input::Ended)
                return true;
    }
    return inputEnds(hold.untilEnd ? -1 : hold.ms);
}

bool take(sqlite3 *db)
{
    g_asked = Clock::now();
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("failed: BEGIN EXCLUSIVE: %s\n", error ? error : sqlite3_errmsg(db));
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool beginRead(sqlite3 *db)
{
    g_asked = Clock::now();
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) !=
        SQLITE_OK) {
        std::printf("failed: read: %s\n", error ? error : sqlite3_errmsg(db));
        std::fflush(stdout);
        return false;
    }
    return true;
}

// Lets go as LETGO says (the lock is free) and takes the lock back, or with
// "r" holds a read transaction at once.
bool letGoAndTakeBack(sqlite3 *db, int fd, const LetGo &letGo)
{
    if (letGo.reading)
        return beginRead(db);
    const Clock::time_point start = Clock::now();
    const long longest = letGo.untilWrite ? kLongestUnwrittenMs : kLongestUnseenMs;
    bool seen = false;
    while (!seen && msSince(start) < longest)
        seen = letGo.untilWrite ? anotherHolds(fd, kReservedByte, 1)
                                : anotherHolds(fd, kPendingByte, kLockBytes);
    if (seen) {
        say("taken", Clock::now());
        // Not in the middle of the other's own taking of the lock (a read
        // lock that becomes a write lock), which SQLite would count as one
        // wait with the one before.
        usleep(200);
        if (letGo.afterMs > 0)
            usleep(useconds_t(letGo.afterMs) * 1000);
    }
    reserve(fd);
    return take(db);
}

bool parseHold(const char *part, Hold &hold)
{
    if (std::strcmp(part, "end") == 0) {
        hold.untilEnd = true;
        return true;
    }
    hold.afterLine = *part == 'g';
    char *end = nullptr;
    hold.ms = std::strtol(part + (hold.afterLine ? 1 : 0), &end, 10);
    return end && *end == '\0';
}

// The --read mode (see the top of the file).
// Keeps what is held, or nothing after the last hold, until the input ends;
// then lets go of everything and says so.
int releaseWhenInputEnds(sqlite3 *db, int fd)
{
    inputEnds(-1);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    close(fd);
    std::printf("released\n");
    return 0;
}

int holdARead(sqlite3 *db)
{
    if (!beginRead(db))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    inputEnds(-1);
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    const int rc = sqlite3_exec(db,
                                "COMMIT; CREATE TABLE IF NOT EXISTS reader_note (x);"
                                "INSERT INTO reader_note VALUES ('kept')",
                                nullptr, nullptr, &error);
    std::printf("%s: %s\n", rc == SQLITE_OK ? "wrote" : "failed",
                rc == SQLITE_OK ? "kept" : (error ? error : sqlite3_errmsg(db)));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}

// Whether the database holds a table NAME with a row in it, read in DB's
// transaction.
bool tableHoldsARow(sqlite3 *db, const char *name)
{
    // %w quotes NAME as an identifier.
    char *sql = sqlite3_mprintf("SELECT 1 FROM \"%w\" LIMIT 1", name);
    sqlite3_stmt *find = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &find, nullptr);
    sqlite3_free(sql);
    const bool found = find && sqlite3_step(find) == SQLITE_ROW;
    sqlite3_finalize(find);
    return found;
}

enum class ReadAgain { Read, Failed, InputEnded };

// A reader's letting go as LETGO says (the read has ended), and its read
// again, or the end of standard input meanwhile. The read is taken back at
// the first moment the other's commit is through (it waits for no lock the
// other holds before its next commit); while the table of "tNAME" holds no
// row yet, each commit of the other is let through so.
ReadAgain readAgain(sqlite3 *db, int fd, const LetGo &letGo,
                    const std::function<bool()> &waiterSeen)
{
    for (;;) {
        // Woken the moment the other's commit lets go of the pending byte.
        // The read lock on it keeps the other's next commit out until the
        // read holds its own lock (SQLite's taking of it drops this one).
        waitAndLock(fd, F_RDLCK, kPendingByte);
        if (!beginRead(db))
            return ReadAgain::Failed;
        if (!letGo.untilTable || tableHoldsARow(db, letGo.untilTable))
            return ReadAgain::Read;
        while (!waiterSeen())
            if (waitForInput(kLookEveryMs) == Input::Ended)
                return ReadAgain::InputEnded;
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// The --read mode with a PATTERN of HOLDS and LETGOS (see the top of the
// file).
int holdReadsInTurn(sqlite3 *db, int fd, const std::vector<Hold> &holds,
                    const std::vector<LetGo> &letGos)
{
    sqlite3_busy_handler(db, retrySoon, nullptr);
    if (!beginRead(db))
        return 1;
    g_ready = Clock::now();
    std::printf("ready\n");
    std::fflush(stdout);
    // A connection that waits to commit holds a write lock on the pending
    // byte; one that takes a read lock holds a read lock on it for a moment.
    const auto waiterSeen = [fd] {
        if (!anotherHolds(fd, kPendingByte, 1, true))
            return false;
        say("waiting", Clock::now());
        return true;
    };
    for (size_t i = 0; i < holds.size(); ++i) {
        if (keep(holds[i], waiterSeen))
            break;
        say("released", Clock::now());
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (i >= letGos.size())
            break;
        const ReadAgain again = readAgain(db, fd, letGos[i], waiterSeen);
        if (again == ReadAgain::Failed)
            return 1;
        if (again == ReadAgain::InputEnded)
            break;
        say("held", Clock::now());
    }
    return releaseWhenInputEnds(db, fd);
}

} // namespace

int main(int argc, char **argv)
{
    const bool reader = argc >= 3 && std::strcmp(argv[1], "--read") == 0;
    if (reader && argc == 3) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::printf("failed: open: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
            return 1;
        }
        return holdARead(db);
    }
    const int first = reader ? 2 : 1;
    if (argc != first + 1 && argc != first + 2) {
        std::printf("usage: lexmera_corpus_lock_holder DATABASE [PATTERN] | --read DATABASE "
                    "[PATTERN]\n");
        return 2;
    }
    const char *path = argv[first];
    std::vector<Hold> holds;
    std::vector<LetGo> letGos;
    if (argc == first + 2) {
        bool hold = true;
        for (char *part = std::strtok(argv[first + 1], ","); part;
             part = std::strtok(nullptr, ",")) {
            if (hold) {
                Hold h;
                if (!parseHold(part, h)) {
                    std::printf("failed: a hold of the pattern: %s\n", part);
                    return 2;
                }
                holds.push_back(h);
            } else if (reader) {
                LetGo letGo;
                if (*part == 't')
                    letGo.untilTable = part + 1;
                letGos.push_back(letGo);
            } else {
                LetGo letGo;
                letGo.reading = *part == 'r';
                letGo.untilWrite = *part == 'w';
                letGo.afterMs = std::strtol(part + (letGo.untilWrite ? 1 : 0), nullptr, 10);
                letGos.push_back(letGo);
            }
            hold = !hold;
        }
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("failed: open: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
        return 1;
    }
    sqlite3_stmt *mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    const bool rollbackJournal =
        mode && sqlite3_step(mode) == SQLITE_ROW &&
        std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") != 0;
    sqlite3_finalize(mode);
    if (!rollbackJournal) {
        // In WAL mode an exclusive transaction keeps no reader out, and a
        // reader keeps no commit waiting.
        std::printf("failed: the database is not in rollback-journal mode\n");
        return 1;
    }
    // Kept open to the end: closing a descriptor of the file would drop the
    // locks of this process's connection.
    const int fd = open(path, O_RDWR);
    if (fd < 0) {
        std::printf("failed: open for the lock bytes\n");
        return 1;
    }
    if (reader)
        return holdReadsInTurn(db, fd, holds, letGos);
    if (!take(db))
        return 1;
    sqlite3_busy_handler(db, retrySoon, nullptr);
    g_ready = Clock::now();
    std::printf("ready\n");
    std::fflush(stdout);

    // While it reads after "r", the other connection is let in, and is
    // seen taking the lock.
    bool reading = false;
    const auto takenSeen = [fd] {
        if (!anotherHolds(fd, kPendingByte, kLockBytes))
            return false;
        say("taken", Clock::now());
        return true;
    };
    for (size_t i = 0; i < holds.size(); ++i) {
        if (keep(holds[i], reading ? std::function<bool()>(takenSeen) : nullptr))
            break;
        say("released", Clock::now());
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (i >= letGos.size())
            break;
        if (!letGoAndTakeBack(db, fd, letGos[i]))
            return 1;
        reading = letGos[i].reading;
        say("held", Clock::now());
    }
    return releaseWhenInputEnds(db, fd);
}
