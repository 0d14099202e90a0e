// A small database for the tests of the store's connections: one table "t"
// (id, word) with kPagedDatabaseRows rows, enough to span several pages.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lexmera {

inline constexpr int kPagedDatabaseRows = 2001;

// Writes the database NAME into DIR; its path.
inline QString makePagedDatabase(const QTemporaryDir &dir, const char *name = "corpus.db")
{
    const QString path = dir.filePath(name);
    auto db = SqliteDb::open(path, SqliteDb::Mode::ReadWriteCreate);
    EXPECT_TRUE(db.ok());
    EXPECT_TRUE(db->exec("CREATE TABLE t (id INTEGER, word TEXT);"
                         "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                         "WHERE i < 2000) INSERT INTO t SELECT i, printf('word%05d', i) FROM n")
                    .ok());
    return path;
}

} // namespace lexmera
