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
//   lexmera_corpus_lock_holder --read DATABASE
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
// which ends the program at any point. A time of letting go, "N", lasts until
// another connection has been seen taking the lock and N ms more (0.15 s at
// most when none is seen: longer than the steps in which a waiting program
// tries again, so that it surely gets the lock); "wN" lasts until another
// connection has been seen writing (holding the reserved lock) and N ms more.
// The lock is then taken back as soon as the other's transaction allows.
// "r" lets go of the exclusive lock and at once keeps a read transaction
// instead, for the next hold's time: the other connection reads and writes
// its own transaction, but its commit waits for that reader, with no race
// between the two (the exclusive lock is never taken back).
// Each change is printed as it happens ("released" and "held", with the
// milliseconds since "ready").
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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long a time of letting go waits at most to see another connection
// take the lock, or write.
constexpr long kLongestUnseenMs = 150;
constexpr long kLongestUnwrittenMs = 10000;

// The bytes of the file that SQLite's unix locking uses: the pending byte,
// the reserved byte and the 510 shared bytes after them.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kLockBytes = 512;

struct LetGo
{
    bool untilWrite = false;
    bool reading = false; // "r": a read transaction in place of the lock
    long afterMs = 0;
};

// Whether another process holds a lock on LENGTH bytes from START of the
// file open as FD.
bool anotherHolds(int fd, off_t start, off_t length)
{
    struct flock probe;
    std::memset(&probe, 0, sizeof probe);
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    return fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

long msSince(Clock::time_point start)
{
    return long(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Waits until no other process holds the reserved byte and takes it (a
// write lock of this process, which its connection's BEGIN EXCLUSIVE then
// holds as its own), so that another connection in a write transaction
// cannot begin its next one before the lock is taken back.
void reserve(int fd)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = 1;
    while (fcntl(fd, F_SETLKW, &lock) != 0 && errno == EINTR) {
    }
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

// Waits up to MS (forever when negative) for standard input to end; true
// when it has ended.
bool inputEnds(long ms)
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        int wait = -1;
        if (ms >= 0) {
            const long left =
                long(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now())
                         .count());
            if (left <= 0)
                return false;
            wait = int(left);
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, wait) <= 0)
            continue;
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            return true;
    }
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

// Lets go as LETGO says (the lock is free) and takes the lock back, or with
// "r" holds a read transaction at once.
bool letGoAndTakeBack(sqlite3 *db, int fd, const LetGo &letGo)
{
    if (letGo.reading) {
        char *error = nullptr;
        if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                         &error) != SQLITE_OK) {
            std::printf("failed: read: %s\n", error ? error : sqlite3_errmsg(db));
            std::fflush(stdout);
            return false;
        }
        return true;
    }
    const Clock::time_point start = Clock::now();
    const long longest = letGo.untilWrite ? kLongestUnwrittenMs : kLongestUnseenMs;
    bool seen = false;
    while (!seen && msSince(start) < longest)
        seen = letGo.untilWrite ? anotherHolds(fd, kReservedByte, 1)
                                : anotherHolds(fd, kPendingByte, kLockBytes);
    if (seen) {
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

// The --read mode (see the top of the file).
int holdARead(sqlite3 *db)
{
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) !=
        SQLITE_OK) {
        std::printf("failed: read: %s\n", error ? error : sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    inputEnds(-1);
    sqlite3_busy_timeout(db, 5000);
    const int rc = sqlite3_exec(db,
                                "COMMIT; CREATE TABLE IF NOT EXISTS reader_note (x);"
                                "INSERT INTO reader_note VALUES ('kept')",
                                nullptr, nullptr, &error);
    std::printf("%s: %s\n", rc == SQLITE_OK ? "wrote" : "failed",
                rc == SQLITE_OK ? "kept" : (error ? error : sqlite3_errmsg(db)));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            std::printf("failed: open: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
            return 1;
        }
        return holdARead(db);
    }
    if (argc != 2 && argc != 3) {
        std::printf("usage: lexmera_corpus_lock_holder DATABASE [PATTERN] | --read DATABASE\n");
        return 2;
    }
    std::vector<long> holds;
    std::vector<LetGo> letGos;
    if (argc == 3) {
        bool hold = true;
        for (char *part = std::strtok(argv[2], ","); part; part = std::strtok(nullptr, ",")) {
            if (hold) {
                holds.push_back(std::strtol(part, nullptr, 10));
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
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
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
        // In WAL mode an exclusive transaction keeps no reader out.
        std::printf("failed: the database is not in rollback-journal mode\n");
        return 1;
    }
    // Kept open to the end: closing a descriptor of the file would drop the
    // locks of this process's connection.
    const int fd = open(argv[1], O_RDWR);
    if (fd < 0) {
        std::printf("failed: open for the lock bytes\n");
        return 1;
    }
    if (!take(db))
        return 1;
    sqlite3_busy_handler(db, retrySoon, nullptr);
    const Clock::time_point ready = Clock::now();
    std::printf("ready\n");
    std::fflush(stdout);

    for (size_t i = 0; i < holds.size(); ++i) {
        if (inputEnds(holds[i]))
            break;
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        std::printf("released %ld\n", msSince(ready));
        std::fflush(stdout);
        if (i >= letGos.size())
            break;
        if (!letGoAndTakeBack(db, fd, letGos[i]))
            return 1;
        std::printf("held %ld\n", msSince(ready));
        std::fflush(stdout);
    }
    // The lock is held, or free after the last hold, until the input ends.
    inputEnds(-1);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    close(fd);
    std::printf("released\n");
    return 0;
}
