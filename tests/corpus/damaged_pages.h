// Test helper: a corpus damaged on disk the way a failing disk or a copy cut
// short leaves it, with no journal and no record of it: a page of the file
// overwritten with bytes that mean nothing.
#pragma once

#include "corpus/store/sqlite_db.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace lexmera {

// What of the corpus the damage hits.
enum class DamagedPart {
    Schema,     // the first page, but for the file header: the schema's root
    CorpusInfo, // the page of the corpus_info table
    // The root page of the corpus table: every read of the corpus's rows
    // fails, while the schema, the other tables and the indexes (the search
    // indexes on corpus among them) stay readable, so that the open and the
    // corpus panes find nothing wrong and a search meets the damage in the
    // middle of its run.
    CorpusRows,
};

inline const char *damagedPartName(DamagedPart part)
{
    switch (part) {
    case DamagedPart::Schema:
        return "the schema page";
    case DamagedPart::CorpusInfo:
        return "the corpus_info page";
    case DamagedPart::CorpusRows:
        return "the corpus table's root page";
    }
    return "";
}

// Overwrites PART of the corpus at DB_PATH.
inline void damageCorpusPages(const QString &dbPath, DamagedPart part)
{
    constexpr qint64 kFileHeader = 100; // SQLite's file header on the first page
    qint64 pageSize = 0;
    qint64 page = 1;
    {
        auto db = SqliteDb::open(dbPath, SqliteDb::Mode::ReadOnly);
        ASSERT_TRUE(db) << db.error().text().toStdString();
        pageSize = db->scalar("PRAGMA page_size")->toLongLong();
        if (part != DamagedPart::Schema)
            page = db->scalar("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND "
                              "name = ?",
                              {part == DamagedPart::CorpusInfo ? "corpus_info" : "corpus"})
                       ->toLongLong();
    }
    ASSERT_GT(page, 0);
    const qint64 from = page == 1 ? kFileHeader : (page - 1) * pageSize;
    const qint64 to = page * pageSize;
    QFile file(dbPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(from));
    ASSERT_EQ(file.write(QByteArray(int(to - from), 'Z')), to - from);
}

} // namespace lexmera
