// Test helper: a table's column declarations as text, so that tests can
// compare a schema with a literal list.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace lexmera {

// "name type[ NN][ =default][ PKn]" per column of TABLE, from PRAGMA table_info.
inline QStringList tableInfo(SqliteDb &db, const QString &table)
{
    QStringList rows;
    auto stmt =
        db.prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)");
    EXPECT_TRUE(stmt.ok());
    if (!stmt)
        return rows;
    stmt->bind(1, table);
    while (stmt->step() == Statement::Step::Row) {
        QString row = stmt->text(0) + ' ' + stmt->text(1);
        if (stmt->integer(2))
            row += " NN";
        if (!stmt->isNull(3))
            row += " =" + stmt->text(3);
        if (stmt->integer(4))
            row += " PK" + QString::number(stmt->integer(4));
        rows << row;
    }
    return rows;
}

} // namespace lexmera
