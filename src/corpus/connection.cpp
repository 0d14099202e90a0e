// Worker connections to corpus databases and the busy and damaged-database
// messages; see connection.h.
#include "corpus/connection.h"

#include <algorithm>
#include <cmath>

namespace lexmera {

Result<SqliteDb> connect_with_busy_timeout(const QString &database_path, double timeout_seconds,
                                           SqliteDb::Mode mode)
{
    auto db = SqliteDb::open(database_path, mode);
    if (!db)
        return db.error();
    const double ms = std::trunc(timeout_seconds * 1000.0);
    const long long millis = ms > 0 ? static_cast<long long>(std::min(ms, 2147483647.0)) : 0;
    Status s = db->exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(millis));
    if (!s)
        return s.error();
    return db;
}

Result<int64_t> freeDroppedPages(SqliteDb &db)
{
    // 2 is INCREMENTAL; a file without auto-vacuum (0) cannot give pages back
    // without a VACUUM of the whole file, and FULL (1) gives them at commit.
    auto mode = db.scalar(QStringLiteral("PRAGMA auto_vacuum"));
    if (!mode)
        return mode.error();
    if (mode->toInt() != 2)
        return int64_t(0);
    auto freePages = db.scalar(QStringLiteral("PRAGMA freelist_count"));
    if (!freePages)
        return freePages.error();
    if (freePages->toLongLong() <= 0)
        return int64_t(0);
    auto before = db.scalar(QStringLiteral("PRAGMA page_count"));
    if (!before)
        return before.error();
    // The free pages go back at the commit of the switch to FULL, in one pass
    // from the end of the file that moves the pages in use there into free
    // ones. PRAGMA incremental_vacuum gives the same file, but takes each free
    // page at the end out of the free list by a search of that list, which
    // with a dropped result of some 100,000 pages took a minute instead of
    // under a second. The file then goes back to incremental mode, which
    // leaves the moment of giving pages back to the workers.
    Status s = db.exec(QStringLiteral("PRAGMA auto_vacuum = FULL"));
    const Status back = db.exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"));
    if (s && !back)
        s = back;
    if (!s)
        return s.error();
    auto after = db.scalar(QStringLiteral("PRAGMA page_count"));
    if (!after)
        return after.error();
    return std::max<int64_t>(0, before->toLongLong() - after->toLongLong());
}

bool is_database_locked_error(const QString &error_text)
{
    return error_text.toLower().contains(QLatin1String("database is locked"));
}

bool is_database_locked_error(const Error &error)
{
    return is_database_locked_error(error.text());
}

bool is_database_malformed_error(const QString &error_text)
{
    const QString lower = error_text.toLower();
    return lower.contains(QLatin1String("database disk image is malformed")) ||
           lower.contains(QLatin1String("malformed database schema"));
}

bool is_database_malformed_error(const Error &error)
{
    return is_database_malformed_error(error.text());
}

QString format_database_locked_message(const QString &tool_name, const QString &action,
                                       double timeout_seconds)
{
    return QStringLiteral("%1 could not %2 because the corpus database is busy.\n\n"
                          "Another tool is currently writing to this corpus. SQLite waited for "
                          "up to %3 seconds before giving up. Please wait and try again.")
        .arg(tool_name, action, QString::number(timeout_seconds, 'f', 1));
}

QString format_database_malformed_message(const QString &tool_name, const QString &action)
{
    return QStringLiteral(
               "%1 could not %2 because the corpus database appears to be corrupted or invalid."
               "\n\nSQLite reported that the database disk image is malformed. Please rebuild, "
               "reimport, or re-download the corpus and try again.")
        .arg(tool_name, action);
}

} // namespace lexmera
