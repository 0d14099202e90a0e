// A program that writes to a database all the time, for tests (see
// commit_loop_writer.h): it opens an existing database in rollback-journal
// mode and commits one row after another into the table writer_note (made
// when missing), each in a transaction that holds the exclusive lock for
// HOLD_MS (no other connection may read meanwhile) and then leaves the file
// free for GAP_MS, until its standard input ends. It prints "ready" once it
// holds the lock of its first transaction, and at the end "committed N".
// Only SQLite's C API, as any other program would write.
//
//   lexmera_commit_loop_writer DATABASE HOLD_MS GAP_MS
//
// A hold as long as a test (HOLD_MS far beyond any wait of the program)
// keeps the database busy until standard input ends; the transaction is
// committed then.
#include <sqlite3.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::printf("failed: %s: %s\n", sql, error ? error : sqlite3_errmsg(db));
    std::fflush(stdout);
    sqlite3_free(error);
    return false;
}

// Waits up to MS for standard input to end (any text that comes is taken);
// true when it has ended.
bool inputEnds(long ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const long left = long(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   until - std::chrono::steady_clock::now())
                                   .count());
        if (left <= 0)
            return false;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, int(left)) > 0) {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return true;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::printf("usage: lexmera_commit_loop_writer DATABASE HOLD_MS GAP_MS\n");
        return 2;
    }
    const long holdMs = std::strtol(argv[2], nullptr, 10);
    const long gapMs = std::strtol(argv[3], nullptr, 10);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("failed: open: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
        return 1;
    }
    // The program's reads are short: the writer waits for them.
    sqlite3_busy_timeout(db, 60000);
    // In WAL mode a writer keeps no reader out.
    sqlite3_stmt *mode = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr);
    const bool wal =
        mode && sqlite3_step(mode) == SQLITE_ROW &&
        std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    if (wal) {
        std::printf("failed: the database is not in rollback-journal mode\n");
        return 1;
    }
    if (!exec(db, "CREATE TABLE IF NOT EXISTS writer_note (n INTEGER)"))
        return 1;
    long committed = 0;
    for (bool ended = false; !ended;) {
        if (!exec(db, "BEGIN EXCLUSIVE") || !exec(db, "INSERT INTO writer_note VALUES (1)"))
            return 1;
        if (committed == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        ended = inputEnds(holdMs);
        if (!exec(db, "COMMIT"))
            return 1;
        ++committed;
        ended = ended || inputEnds(gapMs);
    }
    sqlite3_close(db);
    std::printf("committed %ld\n", committed);
    return 0;
}
