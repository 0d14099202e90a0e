// Rows held in memory that SQL on one connection reads as a table: an
// eponymous, read-only virtual table whose cells a function gives. The
// in-memory KWIC fill joins the corpus to its windows and copies its ordered
// hits into `kwic` this way, one statement each, instead of one statement per
// row (each of which costs a reset, binds and a cursor of its own). Used on
// the thread that owns the connection.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QByteArray>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

struct sqlite3_context;

namespace lexmera {
namespace kwic {

class MemoryTable
{
public:
    // Puts the value of COLUMN of ROW (0 .. rows - 1) as the result of CONTEXT
    // (sqlite3_result_*). Text and blob values must stay valid until the
    // statement that reads them has moved on.
    using Cell = std::function<void(int64_t row, int column, sqlite3_context *context)>;

    // Makes NAME a table of ROWS rows with the columns COLUMNS (names without
    // types) on DB until this object is destroyed. Statements that read it
    // must be finished before that. NAME is one of the program's own names.
    MemoryTable(SqliteDb &db, const QString &name, const QStringList &columns, int64_t rows,
                Cell cell);
    ~MemoryTable();
    MemoryTable(const MemoryTable &) = delete;
    MemoryTable &operator=(const MemoryTable &) = delete;

    // Whether the table could be registered; SQLite's text otherwise.
    const Status &status() const { return m_status; }

    struct Source;

private:
    SqliteDb &m_db;
    QByteArray m_name;
    std::unique_ptr<Source> m_source;
    Status m_status = Status::success();
};

} // namespace kwic
} // namespace lexmera
