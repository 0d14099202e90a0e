// A program that keeps a database's write lock for tests (corpus_lock_holder.h):
// it opens an existing database in rollback-journal mode, takes the exclusive
// lock (BEGIN EXCLUSIVE: no other connection may read or write), prints
// "ready" and holds the lock until its standard input ends, then rolls back
// and ends. Nothing of the file changes. Only SQLite's C API, as any other
// program would hold it.
//
//   lexmera_corpus_lock_holder DATABASE
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::printf("usage: lexmera_corpus_lock_holder DATABASE\n");
        return 2;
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
    char *error = nullptr;
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("failed: BEGIN EXCLUSIVE: %s\n", error ? error : sqlite3_errmsg(db));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::printf("released\n");
    return 0;
}
