// Checking SQL search terms against the corpus before they join a search; see
// sql_term_guard.h. The authorizer is set only while the user's text is
// prepared and removed on every path.
#include "search/sql_term_guard.h"

#include "corpus/store/sqlite_db.h"

#include <sqlite3.h>

namespace lexmera {

namespace {

// The functions a condition may call: SQLite's core scalar, date, math and
// JSON functions, the plain aggregates, LIKE, GLOB and the program's REGEXP.
// Left out are those that read or change the connection's state
// (changes(), last_insert_rowid(), sqlite_*), load code (load_extension) or
// allocate on request (zeroblob, randomblob), and every function the program
// or an extension registers for its own use.
bool isAllowedFunction(const char *name)
{
    static const char *const allowed[] = {
        "abs",          "acos",        "acosh",        "asin",       "asinh",
        "atan",         "atan2",       "atanh",        "avg",        "ceil",
        "ceiling",      "char",        "coalesce",     "cos",        "cosh",
        "count",        "date",        "datetime",     "degrees",    "exp",
        "floor",        "glob",        "group_concat", "hex",        "ifnull",
        "iif",          "instr",       "json",         "json_array", "json_array_length",
        "json_extract", "json_object", "json_type",    "json_valid", "julianday",
        "length",       "like",        "likelihood",   "likely",     "ln",
        "log",          "log10",       "log2",         "lower",      "ltrim",
        "max",          "min",         "mod",          "nullif",     "pi",
        "pow",          "power",       "quote",        "radians",    "regexp",
        "replace",      "round",       "rtrim",        "sign",       "sin",
        "sinh",         "sqrt",        "strftime",     "substr",     "substring",
        "sum",          "tan",         "tanh",         "time",       "total",
        "trim",         "trunc",       "typeof",       "unicode",    "unixepoch",
        "unlikely",     "upper"};
    if (!name)
        return false;
    for (const char *a : allowed) {
        if (sqlite3_stricmp(name, a) == 0)
            return true;
    }
    return false;
}

// Reading corpus tables, SELECT and the functions above only. The
// table-valued PRAGMA functions and SQLite's own tables are refused too: a
// term filters corpus rows and has no business with the database's settings
// or schema. The guard loads the schema before it sets the authorizer, so
// SQLite's own reads of sqlite_master do not pass through here.
int readOnlyAuthorizer(void *, int action, const char *table, const char *function, const char *,
                       const char *)
{
    switch (action) {
    case SQLITE_READ:
        if (table && (sqlite3_strnicmp(table, "pragma_", 7) == 0 ||
                      sqlite3_strnicmp(table, "sqlite_", 7) == 0))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return isAllowedFunction(function) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

class ReadOnlyAuthorizer
{
public:
    explicit ReadOnlyAuthorizer(sqlite3 *db) : m_db(db)
    {
        sqlite3_set_authorizer(m_db, readOnlyAuthorizer, nullptr);
    }
    ~ReadOnlyAuthorizer() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    ReadOnlyAuthorizer(const ReadOnlyAuthorizer &) = delete;
    ReadOnlyAuthorizer &operator=(const ReadOnlyAuthorizer &) = delete;

private:
    sqlite3 *m_db;
};

// The first column of SQL's first row as NAME (empty when there is no row);
// the database's error text, or an empty text.
QString lookUp(SqliteDb &db, const QString &sql, const QVariantList &values, QString &name)
{
    auto found = db.scalar(sql, values);
    if (!found)
        return found.error().text();
    name = found->isNull() ? QString() : found->toString();
    return QString();
}

// The stored spelling of a user table or view named NAME, compared as SQLite
// compares names. SQLite's own tables are not corpus data.
QString schemaTable(SqliteDb &db, const QString &name, QString &stored)
{
    return lookUp(db,
                  QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                 "AND name = ? COLLATE NOCASE AND name NOT LIKE 'sqlite\\_%' "
                                 "ESCAPE '\\'"),
                  {name}, stored);
}

QString tableColumn(SqliteDb &db, const QString &table, const QString &column, QString &stored)
{
    return lookUp(
        db, QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"),
        {table, column}, stored);
}

// Prepares SQL alone under the read-only authorizer; the reason for a refusal,
// or an empty text.
QString prepareAlone(SqliteDb &db, const QString &sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    int rc;
    {
        ReadOnlyAuthorizer authorizer(db.handle());
        rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), utf8.size() + 1, &stmt, &tail);
    }
    QString reason;
    if (rc != SQLITE_OK)
        reason = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    else if (tail && !QString::fromUtf8(tail).trimmed().isEmpty())
        reason = QStringLiteral("The condition holds more than one statement.");
    sqlite3_finalize(stmt);
    return reason;
}

QString refusal(const QString &piece, const QString &reason)
{
    return QStringLiteral("The SQL search term %1 was left out of the search.\n\n%2")
        .arg(piece, reason);
}

// Why TERM cannot join a search with the alias ALIAS, or an empty text; on
// success TABLE and COLUMN hold the names as the schema spells them.
QString checkTerm(SqliteDb &db, const SqlSearchTerm &term, const QString &alias,
                  const QString &mainAlias, const QString &mainTable, QString &table,
                  QString &column)
{
    QString error = schemaTable(db, term.table, table);
    if (!error.isEmpty())
        return error;
    if (table.isEmpty())
        return QStringLiteral("The corpus has no table named %1.").arg(term.table);
    error = tableColumn(db, table, term.join_column, column);
    if (!error.isEmpty())
        return error;
    if (column.isEmpty())
        return QStringLiteral("The table %1 has no column named %2.").arg(table, term.join_column);
    if (!mainTable.isEmpty()) {
        QString mainColumn;
        error = tableColumn(db, mainTable, column, mainColumn);
        if (!error.isEmpty())
            return error;
        if (mainColumn.isEmpty())
            return QStringLiteral("The table %1 has no column named %2.").arg(mainTable, column);
    }
    if (!sqlConditionIsConfined(term.condition))
        return QStringLiteral("The condition must be one expression: its parentheses, quotes "
                              "and comments must be closed, and it may hold no \";\".");
    // Alone, every name of the condition must belong to the term's table;
    // then the term is tried in the form the search runs it in.
    const QString condition = QLatin1Char('(') + alias + QLatin1Char('.') + term.condition + ')';
    QString reason = prepareAlone(db, QStringLiteral("SELECT 1 FROM %1 AS %2 WHERE %3")
                                          .arg(quoteIdentifier(table), alias, condition));
    if (reason.isEmpty() && !mainTable.isEmpty())
        reason =
            prepareAlone(db, QStringLiteral("SELECT 1 FROM %1 AS %2 WHERE %3")
                                 .arg(quoteIdentifier(mainTable), mainAlias,
                                      sqlTermRestriction(quoteIdentifier(table), alias, condition,
                                                         quoteIdentifier(column), mainAlias)));
    return reason;
}

} // namespace

bool sqlConditionIsConfined(const QString &condition)
{
    int depth = 0;
    const int n = condition.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = condition.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
            c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const int end = condition.indexOf(close, i + 1);
            if (end < 0)
                return false;
            // A doubled quote inside the text stands for the quote itself and
            // is read as two adjacent quoted texts here, which is equivalent.
            i = end;
        } else if (c == QLatin1Char('-') && i + 1 < n && condition.at(i + 1) == QLatin1Char('-')) {
            const int end = condition.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                return false; // the comment would hide the closing parenthesis
            i = end;
        } else if (c == QLatin1Char('/') && i + 1 < n && condition.at(i + 1) == QLatin1Char('*')) {
            const int end = condition.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return false;
        } else if (c == QLatin1Char(';')) {
            return false;
        }
    }
    return depth == 0;
}

GuardedSqlTerms guardSqlSearchTerms(SqliteDb &db, const QString &searchQuery,
                                    const QString &mainAlias, const QString &mainTable)
{
    GuardedSqlTerms out;
    if (searchQuery.trimmed().isEmpty())
        return out;
    for (const SqlTermPiece &piece : parseSqlSearchTermPieces(searchQuery)) {
        if (piece.text.isEmpty())
            continue;
        if (!piece.ok()) {
            out.warnings << refusal(piece.text, piece.detail);
            continue;
        }
        const QString alias = QStringLiteral("META%1").arg(out.terms.size());
        QString table, column;
        const QString reason =
            checkTerm(db, piece.term, alias, mainAlias, mainTable, table, column);
        if (!reason.isEmpty()) {
            out.warnings << refusal(piece.text, reason);
            continue;
        }
        const QString quotedTable = quoteIdentifier(table);
        const QString condition =
            QLatin1Char('(') + alias + QLatin1Char('.') + piece.term.condition + QLatin1Char(')');
        const QString quotedColumn = quoteIdentifier(column);
        out.terms << SqlSearchTerm{table, piece.term.condition, column};
        out.fragments.fromElements << quotedTable + QLatin1String(" AS ") + alias;
        out.fragments.joins << QStringLiteral("INNER JOIN %1 AS %2 ON 1=1").arg(quotedTable, alias);
        out.fragments.conditions << condition;
        out.fragments.conditions
            << QStringLiteral("%1.%2 = %3.%2").arg(alias, quotedColumn, mainAlias);
        out.fragments.restrictions
            << sqlTermRestriction(quotedTable, alias, condition, quotedColumn, mainAlias);
    }
    return out;
}

} // namespace lexmera
