// A program that keeps a database's write lock for tests (corpus_lock_holder.h):
// it opens an existing database in rollback-journal mode, takes the exclusive
// lock (BEGIN EXCLUSIVE: no other connection may read or write), prints
// "ready" and holds the lock until its standard input ends, then rolls back
// and ends. Nothing of the file changes. Only SQLite's C API, as any other
// program would hold it.
//
// With --read it is a reader instead, in any journal mode: it opens a read
// transaction (BEGIN and a read), prints "ready" and keeps it until its
// standard input ends; then it ends the transaction, writes one row (the
// text "kept" into the table reader_note, made when missing) and ends, with
// exit code 0 when that write succeeded.
//
//   lexmera_corpus_lock_holder [--read] DATABASE
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

void waitForEndOfInput()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
    }
}

int read(sqlite3 *db)
{
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) !=
        SQLITE_OK) {
        std::printf("failed: read: %s\n", error ? error : sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    waitForEndOfInput();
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
    const bool reader = argc == 3 && std::strcmp(argv[1], "--read") == 0;
    if (argc != 2 && !reader) {
        std::printf("usage: lexmera_corpus_lock_holder [--read] DATABASE\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[argc - 1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("failed: open: %s\n", db ? sqlite3_errmsg(db) : "out of memory");
        return 1;
    }
    if (reader)
        return read(db);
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
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("failed: BEGIN EXCLUSIVE: %s\n", error ? error : sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    waitForEndOfInput();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::printf("released\n");
    return 0;
}
