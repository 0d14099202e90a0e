// BatchInsert: writes many rows into one table through prepared statements
// of many rows each ("INSERT INTO t (...) VALUES (...), (...), ..."), so a
// bulk fill pays one statement step per batch instead of one per row. The
// caller holds the transaction. Used by the n-gram cache and statistics and
// the cluster rows. The thread that owns the connection.
#pragma once

#include "base/result.h"
#include "corpus/store/sqlite_db.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace lexmera {

class BatchInsert
{
public:
    // TABLE and COLUMNS come from the program's own names.
    BatchInsert(SqliteDb &db, const QString &table, const QStringList &columns);

    // Values of the current row, one per column in order. A text is bound
    // without a copy: it must stay valid until the next flush().
    void bindInt(int64_t value);
    void bindDouble(double value);
    void bindText(const char *utf8, int bytes);
    void bindNull();
    // Ends the row; a full batch is written.
    Status endRow();
    // Writes the rows still held.
    Status flush();

private:
    struct Value
    {
        enum Kind : char { Null, Int, Real, Text } kind = Null;
        int bytes = 0;
        union {
            int64_t integer;
            double real;
            const char *text;
        };
    };
    Status ensure(Statement &statement, int rows);
    Status write(Statement &statement);

    SqliteDb &m_db;
    QString m_prefix;
    QString m_row;
    int m_columns;
    int m_batch;
    Statement m_full;
    Statement m_tail;
    int m_tailRows = 0;
    int m_rows = 0;
    std::vector<Value> m_values; // the rows held, row by row
};

} // namespace lexmera
