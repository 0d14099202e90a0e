// Test helper: turns a corpus built by the current creator into one of an
// older release (version 1.9, without token positions in the lexicon), which
// the main window offers to upgrade.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <gtest/gtest.h>

namespace lexmera {

// Runs SQL on the corpus at PATH; a failure fails the test.
inline void execSql(const QString &path, const QString &sql)
{
    auto db = SqliteDb::open(path);
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->exec(sql).ok()) << sql.toStdString();
}

// Gives the corpus at PATH the layout of version 1.9; returns PATH.
inline QString makeOlderCorpus(const QString &path)
{
    execSql(path, "ALTER TABLE corpus DROP COLUMN doc_lex_token_id");
    execSql(path, "UPDATE corpus_info SET db_version = '1.9'");
    return path;
}

} // namespace lexmera
