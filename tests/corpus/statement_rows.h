// Test helper: the rows a prepared statement gives, as text, so that tests can
// compare a table's contents with a literal list.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QStringList>
#include <QVector>

namespace lexmera {

// Steps STMT to its end; every cell as SQLite's text of it, "NULL" for null.
inline QVector<QStringList> statementRows(Statement &stmt)
{
    QVector<QStringList> out;
    while (stmt.step() == Statement::Step::Row) {
        QStringList row;
        for (int i = 0; i < stmt.columnCount(); ++i)
            row.append(stmt.isNull(i) ? QStringLiteral("NULL") : stmt.text(i));
        out.append(row);
    }
    return out;
}

} // namespace lexmera
