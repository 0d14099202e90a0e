// The `wordlist` and `wordlist_info` tables.
#include "tools/word/engine/wordlist_tables.h"

#include "base/json_writer.h"
#include "corpus/store/sqlite_db.h"

namespace lexmera {
namespace wordlist {

// recreateWordListTable runs this after dropping the old tables.
const char *const kWordListDdl = "CREATE TABLE wordlist (type TEXT, pos TEXT, headword TEXT, "
                                 "freq INTEGER, range INTEGER)";

namespace {

// Twenty-one columns, matching the twenty-one placeholders and the twenty-one bound values in
// writeWordListInfo. Adding a column means changing all three together.
const char *const kInfoDdl =
    "CREATE TABLE wordlist_info (search_query TEXT, search_with_words INTEGER NOT NULL, "
    "search_with_case INTEGER NOT NULL, search_with_regex INTEGER NOT NULL, "
    "min_freq INTEGER NOT NULL, min_range INTEGER NOT NULL, use_context INTEGER NOT NULL, "
    "use_sql INTEGER NOT NULL, context_search_query TEXT, context_search_with_words INTEGER, "
    "context_search_with_case INTEGER, context_search_with_regex INTEGER, "
    "context_span_left INTEGER, context_span_right INTEGER, context_not_in_context INTEGER, "
    "context_or_condition INTEGER, search_sql_query TEXT, type_count INTEGER, "
    "token_count INTEGER, file_count INTEGER, list_type TEXT NOT NULL)";

Error lastError(SqliteDb &db)
{
    return makeError(db.errorMessage());
}

// Two sort-key values (Statement::value) that RANK() counts as peers: both
// NULL, equal numbers, or equal texts or blobs.
bool sameKey(const QVariant &a, const QVariant &b)
{
    const auto numeric = [](const QVariant &v) {
        return v.userType() == QMetaType::LongLong || v.userType() == QMetaType::Double;
    };
    // NULL is a peer only of NULL, so a NULL key after a non-NULL one starts a new rank.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Two integers compare exactly, which matters above 2^53, where doubles lose precision. An
    // integer and a double compare as doubles, so 3 and 3.0 are peers.
    if (numeric(a) && numeric(b))
        return a.userType() == QMetaType::LongLong && b.userType() == QMetaType::LongLong
                   ? a.toLongLong() == b.toLongLong()
                   : a.toDouble() == b.toDouble();
    // Otherwise the types must match: the text "3" and the integer 3 are not peers.
    return a.userType() == b.userType() && a == b;
}

} // namespace

Status recreateWordListTable(SqliteDb &db)
{
    // wordlist_info is dropped too, so the info of an earlier list does not stay beside the new
    // table. Each step runs only if the one before it succeeded.
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS wordlist"));
    if (s)
        s = db.exec(QStringLiteral("DROP TABLE IF EXISTS wordlist_info"));
    if (s)
        s = db.exec(QString::fromLatin1(kWordListDdl));
    return s;
}

Status writeWordListInfo(SqliteDb &db, const WordListParams &params, const ContextParams &context,
                         const SQLParams &sql, const WordListResult &totals)
{
    // The info table is rebuilt on each call, so it holds just the row inserted below.
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS wordlist_info"));
    if (s)
        s = db.exec(QString::fromLatin1(kInfoDdl));
    if (!s)
        return s;
    Result<Statement> insert =
        db.prepare(QStringLiteral("INSERT INTO wordlist_info VALUES "
                                  "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    if (!insert)
        return insert.error();
    // Booleans are stored as 0 and 1 to fit the INTEGER columns.
    const auto flag = [](bool on) { return on ? 1 : 0; };
    insert->bindAll({params.search_query,
                     flag(params.search_with_words),
                     flag(params.search_with_case),
                     flag(params.search_with_regex),
                     params.min_freq,
                     params.min_range,
                     flag(params.use_context),
                     flag(params.use_sql),
                     context.search_query,
                     flag(context.search_with_words),
                     flag(context.search_with_case),
                     flag(context.search_with_regex),
                     context.span_left,
                     context.span_right,
                     flag(context.not_in_context),
                     flag(context.or_condition),
                     toJsonString(sql.search_query),
                     qlonglong(totals.total_type_count),
                     qlonglong(totals.total_token_count),
                     qlonglong(totals.total_file_count),
                     params.list_type});
    if (!insert->run())
        return lastError(db);
    return Status::success();
}

Result<QVector<WordListRow>> readRankedRows(SqliteDb &db, const ListTypeSpec &listType,
                                            const QString &sortKey, bool invert)
{
    const std::optional<QString> order = sortOrderSql(sortKey, invert);
    // An unknown key gives an error before any SQL is built.
    if (!order)
        return makeError(QStringLiteral("Unknown sort order."), sortKey);
    QStringList columns;
    for (const QString &c : listType.columns)
        columns << quoteIdentifier(c);
    // Rows in the order of RANK() OVER (ORDER BY key), ties in rowid order;
    // the rank is counted here: a row whose key equals the row before it
    // shares its rank, else its rank is its position. The key is the last
    // column (type_end compares the type, equal exactly when reversed
    // types are).
    const QString keyColumn = sortKey == QLatin1String("type_end") ? QStringLiteral("\"type\"")
                                                                   : quoteIdentifier(sortKey);
    // Example for list type "type+pos" and key "freq": SELECT "type", "pos", "freq", "range",
    // "freq" FROM wordlist ORDER BY "freq" DESC, rowid. The trailing rowid keeps equal keys in
    // storage order.
    const QString sql = QStringLiteral("SELECT %1, \"freq\", \"range\", %2 FROM wordlist "
                                       "ORDER BY %3, rowid")
                            .arg(columns.join(QStringLiteral(", ")), keyColumn, *order);
    Result<Statement> read = db.prepare(sql);
    if (!read)
        return read.error();
    QVector<WordListRow> rows;
    const int n = listType.columns.size();
    // The key follows the N text columns and freq and range, so its index is N+2.
    const int key = n + 2;
    QVariant lastKey;
    for (;;) {
        const Statement::Step step = read->step();
        if (step == Statement::Step::Done)
            break;
        // A step error ends the read and discards the rows collected so far.
        if (step == Statement::Step::Error)
            return lastError(db);
        WordListRow row;
        for (int i = 0; i < n; ++i) {
            const QString &column = listType.columns.at(i);
            QString value = read->text(i);
            if (column == QLatin1String("type"))
                row.type = std::move(value);
            else if (column == QLatin1String("pos"))
                row.pos = std::move(value);
            else
                row.headword = std::move(value);
        }
        row.freq = read->int64(n);
        row.range = read->int64(n + 1);
        QVariant keyValue = read->value(key);
        row.rank =
            !rows.isEmpty() && sameKey(keyValue, lastKey) ? rows.last().rank : rows.size() + 1;
        lastKey = std::move(keyValue);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace wordlist
} // namespace lexmera
