// A writer for tests to kill in the middle of its write (see killed_writer.h):
// it opens an existing database, begins one transaction that empties every
// table and adds ballast through a page cache so small that changed pages go
// to the database file before the commit, and once the file itself has
// changed prints "ready" and waits to be killed. Only SQLite's C API, so that
// the file is written as any other program would write it.
//
//   lexmera_killed_writer DATABASE [wal] [add]
//
// With "wal" the database is switched to write-ahead logging first; the
// unfinished transaction's pages then go to the log instead of the file.
// With "add" the tables are left as they are and only the ballast is added,
// as a run that stores its result in the file does: the journal then holds
// few of the file's pages (the first, the pointer maps) instead of all.
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The whole file read through FD. The file is only ever read through one
// descriptor that stays open: closing any descriptor of the file would drop
// the process's POSIX locks on it, those of SQLite's connection included, and
// the writer would no longer hold its write.
std::string readFile(int fd)
{
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            return bytes;
        bytes.append(buffer, size_t(n));
        at += n;
    }
}

bool exec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::printf("failed: %s: %s\n", sql.c_str(), error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    return false;
}

std::string quoted(const std::string &name)
{
    std::string out = "\"";
    for (char c : name)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::vector<std::string> ordinaryTables(sqlite3 *db)
{
    std::vector<std::string> names;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite\\_%' ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL%'",
                       -1, &stmt, nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

bool emptyTables(sqlite3 *db, const std::vector<std::string> &tables)
{
    for (const std::string &table : tables) {
        if (!exec(db, "DELETE FROM " + quoted(table)))
            return false;
    }
    return true;
}

long long fileSize(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::printf("failed: no database named\n");
        return 2;
    }
    const std::string path = argv[1];
    bool wal = false;
    bool addOnly = false;
    for (int i = 2; i < argc; ++i) {
        wal = wal || std::strcmp(argv[i], "wal") == 0;
        addOnly = addOnly || std::strcmp(argv[i], "add") == 0;
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::printf("failed: the database cannot be read\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("failed: open: %s\n", sqlite3_errmsg(db));
        return 2;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    const std::vector<std::string> tables = ordinaryTables(db);
    if (tables.empty()) {
        std::printf("failed: the database has no tables\n");
        return 2;
    }
    if (wal && !exec(db, "PRAGMA journal_mode = WAL"))
        return 2;
    const std::string before = readFile(fd);
    const std::string sideFile = path + (wal ? "-wal" : "-journal");
    const long long logBefore = wal ? fileSize(sideFile) : 0;
    // Ten pages of cache: the ballast pushes the changed pages out to the
    // file (after the journal has been synced) long before the commit.
    if (!exec(db, "PRAGMA cache_size = 10") || !exec(db, "BEGIN IMMEDIATE"))
        return 2;
    if (!addOnly && !emptyTables(db, tables))
        return 2;
    if (!exec(db, "CREATE TABLE killed_writer_ballast (b BLOB)"))
        return 2;
    for (int round = 0; round < 200; ++round) {
        if (!exec(db, "INSERT INTO killed_writer_ballast SELECT randomblob(3000) FROM "
                      "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 20) SELECT i FROM n)"))
            return 2;
        // A rollback journal is hot once the file's own pages were
        // overwritten; the log once it holds pages of this transaction.
        const std::string now = readFile(fd);
        const bool changed =
            wal ? fileSize(sideFile) > logBefore
                : now.size() >= before.size() && now.compare(0, before.size(), before) != 0;
        if (changed && fileSize(sideFile) > 0) {
            std::printf("ready\n");
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
    }
    std::printf("failed: the database file did not change before the commit\n");
    return 2;
}
