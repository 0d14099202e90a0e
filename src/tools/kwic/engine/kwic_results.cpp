// Frequency scores and the page read of stored KWIC hits.
#include "tools/kwic/engine/kwic_results.h"

#include "tools/kwic/engine/kwic_sort.h"

#include <QElapsedTimer>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace lexmera {
namespace kwic {

namespace {

bool integerEqualsReal(int64_t integer, double real)
{
    return real >= -9.2e18 && real <= 9.2e18 && double(integer) == real && int64_t(real) == integer;
}

// One sort key of the previous row of the sorted read. Keys compare as SQLite
// groups them: NULLs equal each other, numbers by value (1 equals 1.0), texts
// and blobs by their bytes, and a text never equals a blob or a number.
class StoredKey
{
public:
    bool sameAs(sqlite3_stmt *stmt, int column) const
    {
        const int type = sqlite3_column_type(stmt, column);
        if (isNumber(type) && isNumber(m_type)) {
            if (type == SQLITE_INTEGER && m_type == SQLITE_INTEGER)
                return sqlite3_column_int64(stmt, column) == m_integer;
            if (type == SQLITE_FLOAT && m_type == SQLITE_FLOAT)
                return sqlite3_column_double(stmt, column) == m_real;
            if (type == SQLITE_INTEGER)
                return integerEqualsReal(sqlite3_column_int64(stmt, column), m_real);
            return integerEqualsReal(m_integer, sqlite3_column_double(stmt, column));
        }
        if (type != m_type)
            return false;
        if (type == SQLITE_NULL)
            return true;
        const void *data = sqlite3_column_blob(stmt, column);
        const int n = sqlite3_column_bytes(stmt, column);
        return n == m_bytes.size() && (n == 0 || std::memcmp(data, m_bytes.constData(), n) == 0);
    }

    void take(sqlite3_stmt *stmt, int column)
    {
        m_type = sqlite3_column_type(stmt, column);
        if (m_type == SQLITE_INTEGER)
            m_integer = sqlite3_column_int64(stmt, column);
        else if (m_type == SQLITE_FLOAT)
            m_real = sqlite3_column_double(stmt, column);
        else if (m_type != SQLITE_NULL) {
            const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
            m_bytes = QByteArray(data, sqlite3_column_bytes(stmt, column));
        }
    }

private:
    static bool isNumber(int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }

    int m_type = -1;
    int64_t m_integer = 0;
    double m_real = 0;
    QByteArray m_bytes;
};

// The scores of the rows whose kwic_id lies in [first, first + size), filled
// by one pass over all hits in key order. Memory is bounded by the range, not
// by the number of hits.
struct ScoreRange
{
    int64_t first = 0;
    std::vector<std::array<uint32_t, 3>> scores;

    bool holds(int64_t kwicId) const
    {
        return kwicId >= first && kwicId - first < int64_t(scores.size());
    }
};

// SQL function kwic_score(kwic_id, level): the score of level 1..3 of a row of
// the current range, NULL outside it.
void kwicScoreFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *range = static_cast<const ScoreRange *>(sqlite3_user_data(context));
    const int64_t kwicId = sqlite3_value_int64(argv[0]);
    const int level = sqlite3_value_int(argv[1]);
    if (!range->holds(kwicId) || level < 1 || level > 3) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, range->scores[kwicId - range->first][level - 1]);
}

// Reads every hit in key order and sets the scores of the rows in RANGE.
Status scoreRange(SqliteDb &db, Statement &read, ScoreRange &range)
{
    sqlite3_stmt *stmt = read.handle();
    read.reset();
    // Positions in RANGE of the rows of the open level-1 group; the open
    // level-2 and level-3 groups are its tail from s2Start and s3Start.
    std::vector<uint32_t> held;
    size_t s2Start = 0, s3Start = 0;
    uint32_t n1 = 0, n2 = 0, n3 = 0; // all rows of the open groups
    auto close3 = [&] {
        for (size_t i = s3Start; i < held.size(); ++i)
            range.scores[held[i]][2] = n3;
        s3Start = held.size();
        n3 = 0;
    };
    auto close2 = [&] {
        close3();
        for (size_t i = s2Start; i < held.size(); ++i)
            range.scores[held[i]][1] = n2;
        s2Start = held.size();
        n2 = 0;
    };
    auto close1 = [&] {
        close2();
        for (uint32_t i : held)
            range.scores[i][0] = n1;
        held.clear();
        s2Start = s3Start = 0;
        n1 = 0;
    };
    StoredKey k1, k2, k3;
    bool first = true;
    for (;;) {
        const auto step = read.step();
        if (step == Statement::Step::Error)
            return dbError(db);
        if (step == Statement::Step::Done)
            break;
        int changed = first ? 1 : 0; // first level whose key differs, 0 for none
        if (!first) {
            if (!k1.sameAs(stmt, 1))
                changed = 1;
            else if (!k2.sameAs(stmt, 2))
                changed = 2;
            else if (!k3.sameAs(stmt, 3))
                changed = 3;
        }
        if (changed == 1 && !first)
            close1();
        else if (changed == 2)
            close2();
        else if (changed == 3)
            close3();
        if (changed == 1)
            k1.take(stmt, 1);
        if (changed >= 1 && changed <= 2)
            k2.take(stmt, 2);
        if (changed >= 1)
            k3.take(stmt, 3);
        first = false;
        ++n1;
        ++n2;
        ++n3;
        const int64_t kwicId = sqlite3_column_int64(stmt, 0);
        if (range.holds(kwicId))
            held.push_back(uint32_t(kwicId - range.first));
    }
    if (!first)
        close1();
    return Status::success();
}

// The SQL function kwic_score over one ScoreRange, registered on the
// connection for the lifetime of this object. Statements that use it must be
// finished before it is destroyed.
class ScoreFunction
{
public:
    ScoreFunction(SqliteDb &db, const ScoreRange *range) : m_db(db)
    {
        m_ok = sqlite3_create_function_v2(m_db.handle(), kName, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                          const_cast<ScoreRange *>(range), kwicScoreFunction,
                                          nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ScoreFunction()
    {
        if (m_ok)
            sqlite3_create_function_v2(m_db.handle(), kName, 2, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                       nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    ScoreFunction(const ScoreFunction &) = delete;
    ScoreFunction &operator=(const ScoreFunction &) = delete;
    bool ok() const { return m_ok; }

private:
    static constexpr const char *kName = "kwic_score";
    SqliteDb &m_db;
    bool m_ok = false;
};

// The table whose hits are scored, and its integer key.
struct ScoredTable
{
    QString table;
    QString id;
};

// Writes the scores of RANGE through kwic_score in one statement.
Status writeRange(SqliteDb &db, const ScoredTable &target, const ScoreRange &range)
{
    return execSql(db,
                   QStringLiteral("UPDATE %1 SET S1 = kwic_score(%2, 1), S2 = kwic_score(%2, 2), "
                                  "S3 = kwic_score(%2, 3) WHERE %2 >= ? AND %2 < ?")
                       .arg(target.table, target.id),
                   {QVariant::fromValue<qlonglong>(range.first),
                    QVariant::fromValue<qlonglong>(range.first + int64_t(range.scores.size()))});
}

// The smallest key from FROM on and the largest; nullopt when there is none.
Result<std::optional<std::pair<int64_t, int64_t>>>
kwicIdBounds(SqliteDb &db, const ScoredTable &target, int64_t from)
{
    auto bounds = db.prepare(QStringLiteral("SELECT MIN(%2), MAX(%2) FROM %1 WHERE %2 >= ?")
                                 .arg(target.table, target.id));
    if (!bounds)
        return bounds.error();
    bounds->bind(1, from);
    if (bounds->step() != Statement::Step::Row)
        return dbError(db);
    if (bounds->isNull(0))
        return std::optional<std::pair<int64_t, int64_t>>();
    return std::optional<std::pair<int64_t, int64_t>>({bounds->int64(0), bounds->int64(1)});
}

Status scoreAllRows(const KwicRunContext &ctx, const ScoredTable &target, int64_t rowsPerPass)
{
    ScoreRange range;
    ScoreFunction function(ctx.db, &range); // outlives the statements below
    if (!function.ok())
        return dbError(ctx.db);
    auto read = ctx.db.prepare(QStringLiteral("SELECT %2, sort_key_1, sort_key_2, sort_key_3 FROM "
                                              "%1 ORDER BY sort_key_1, sort_key_2, sort_key_3")
                                   .arg(target.table, target.id));
    if (!read)
        return read.error();
    // Usually one pass; a result with a wider kwic_id range than a pass holds
    // is read once per range, each starting at an existing kwic_id.
    int64_t from = std::numeric_limits<int64_t>::min();
    for (;;) {
        auto bounds = kwicIdBounds(ctx.db, target, from);
        if (!bounds)
            return bounds.error();
        if (!*bounds)
            return Status::success(); // every row scored, or no hits
        if (ctx.stopped())
            return makeError(QString::fromLatin1(kKwicRunStopped));
        const auto [first, last] = **bounds;
        range.first = first;
        range.scores.assign(size_t(std::min(rowsPerPass - 1, last - first) + 1), {0, 0, 0});
        Status s = scoreRange(ctx.db, *read, range);
        read->reset();
        if (s)
            s = writeRange(ctx.db, target, range);
        if (!s)
            return s;
        if (last - first < rowsPerPass)
            return Status::success();
        from = first + rowsPerPass;
    }
}

} // namespace

Status calculate_kwic_scores(const KwicRunContext &ctx)
{
    return calculateKwicScores(ctx, kScoreRowsPerPass);
}

Status calculateKwicScores(const KwicRunContext &ctx, int64_t rowsPerPass)
{
    return scoreTable(ctx, QStringLiteral("kwic"), QStringLiteral("kwic_id"), rowsPerPass);
}

Status scoreTable(const KwicRunContext &ctx, const QString &table, const QString &idColumn,
                  int64_t rowsPerPass)
{
    rowsPerPass = std::max<int64_t>(1, rowsPerPass);
    QElapsedTimer timer;
    timer.start();
    if (Status begun = beginIfNeeded(ctx.db); !begun)
        return begun;
    Status status = scoreAllRows(ctx, ScoredTable{table, idColumn}, rowsPerPass);
    commitStep(ctx);
    if (!status)
        return stepError(ctx,
                         QStringLiteral("Error calculating KWIC scores. Check that the database "
                                        "is correct. The error is shown below:"),
                         status.error());
    ctx.time(QStringLiteral("Time taken (calculate_kwic_scores):"), timer.nsecsElapsed() / 1e9);
    return Status::success();
}

const char *const kKwicStage = "temp.tmp_kwic_stage";

Status createKwicStage(const KwicRunContext &ctx)
{
    Status s = execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(kKwicStage));
    if (s)
        s = execSql(ctx.db,
                    QStringLiteral("CREATE TEMP TABLE tmp_kwic_stage (seq INTEGER PRIMARY KEY, "
                                   "doc_id INTEGER, corpus_id INTEGER, doc_token_id INTEGER, "
                                   "hit_size INTEGER, sort_key_1 BLOB, sort_key_2 BLOB, "
                                   "sort_key_3 BLOB, S1 INTEGER, S2 INTEGER, S3 INTEGER)"));
    return s;
}

Result<double> storeStagedHits(const KwicRunContext &ctx, const KwicParams &params, bool statuses)
{
    if (params.sortsByFrequency()) {
        if (statuses) {
            ctx.status(QStringLiteral("Step 2/3: Calculating pattern score groups"));
            ctx.status(QStringLiteral("Step 3/3: Updating S1/S2/S3 values"));
        }
        Status scored = scoreTable(ctx, QString::fromLatin1(kKwicStage), QStringLiteral("seq"),
                                   kScoreRowsPerPass);
        if (!scored)
            return scored.error();
        if (ctx.stopped())
            return makeError(QString::fromLatin1(kKwicRunStopped));
    }
    QElapsedTimer timer;
    timer.start();
    // The read order with the staged sequence in the place of kwic_id.
    QString order = readOrderTerms(get_sort_values(params));
    order.replace(QLatin1String("kwic_id"), QLatin1String("seq"));
    const QString columns = get_col_names().join(',') + QStringLiteral(",S1,S2,S3");
    if (Status begun = beginIfNeeded(ctx.db); !begun)
        return begun.error();
    Status s = execSql(ctx.db, QStringLiteral("INSERT INTO kwic (%1) SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(columns, QString::fromLatin1(kKwicStage), order));
    execSql(ctx.db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(kKwicStage));
    commitStep(ctx);
    if (!s) {
        Status handled = stepError(
            ctx, QStringLiteral("Error inserting KWIC rows. The error is shown below:"), s.error());
        if (!handled)
            return handled.error();
        return 0.0;
    }
    return timer.nsecsElapsed() / 1e9;
}

KwicReadShape readShapeOf(const KwicParams &params)
{
    KwicReadShape shape;
    shape.storedInOrder = true;
    shape.list_type = acceptedListType(params.list_type);
    // One column per context slot: a span is cut to the widest that a stored
    // result may have (the check of kwic_info), however the number got here.
    constexpr int kMaxReadSpan = 50;
    shape.span_size = std::clamp(params.span_size, 0, kMaxReadSpan);
    shape.sort_values = get_sort_values(params);
    shape.frequency = params.sortsByFrequency();
    return shape;
}

KwicReadShape readShapeOf(const KwicInfoView &info)
{
    KwicReadShape shape;
    shape.list_type = acceptedListType(info.list_type);
    shape.span_size = info.span_size;
    shape.sort_values = acceptedSortValues(info.sort_values);
    shape.frequency = shape.sort_values == QLatin1String(kOrderFreq);
    return shape;
}

Result<KwicRows> readKwicRows(SqliteDb &db, const KwicReadShape &shape, int64_t offset,
                              int64_t limit, const QString &table)
{
    const QStringList slotNames = get_slot_col_names(std::max(0, shape.span_size));
    QStringList columns{QStringLiteral("doc_id"), QStringLiteral("doc_token_id"),
                        QStringLiteral("doc_file_name"), QStringLiteral("hit_size")};
    QStringList selects{QStringLiteral("P.doc_id"), QStringLiteral("P.doc_token_id"),
                        QStringLiteral("D.doc_file_name"), QStringLiteral("P.hit_size")};
    if (shape.frequency) {
        columns << QStringLiteral("KPF") << QStringLiteral("sort_key_1")
                << QStringLiteral("sort_key_2") << QStringLiteral("sort_key_3");
        selects << QStringLiteral("COALESCE(P.S1, 0) + COALESCE(P.S2, 0) + COALESCE(P.S3, 0)")
                << QStringLiteral("P.sort_key_1") << QStringLiteral("P.sort_key_2")
                << QStringLiteral("P.sort_key_3");
    }
    QStringList joins{QStringLiteral("INNER JOIN docs AS D ON D.doc_id = P.doc_id"),
                      QStringLiteral("LEFT JOIN corpus AS R0 ON R0.id = P.corpus_id AND "
                                     "R0.doc_id = P.doc_id")};
    for (const QString &slot : slotNames) {
        columns << slot;
        const int offsetOfSlot = *slotOffset(slot);
        selects << (offsetOfSlot == 0
                        ? displayExpression(slot, shape.list_type)
                        : slotDisplaySubquery(slot, offsetOfSlot, QStringLiteral("P.doc_id"),
                                              shape.list_type));
    }
    QVariantList binds;
    QString page;
    QString order = readOrderTerms(shape.sort_values);
    QString outerOrder = readOrderTerms(shape.sort_values, "P");
    if (shape.storedInOrder) {
        // kwic_id is the position in the order: a page is a kwic_id range,
        // read through the primary key at any depth.
        order = QStringLiteral("kwic_id");
        outerOrder = QStringLiteral("P.kwic_id");
        if (limit > 0) {
            page = QStringLiteral(" WHERE kwic_id > ? ORDER BY kwic_id LIMIT ?");
            binds << QVariant::fromValue<qlonglong>(std::max<int64_t>(0, offset))
                  << QVariant::fromValue<qlonglong>(limit);
        }
    } else if (limit > 0) {
        page = QStringLiteral(" ORDER BY %1 LIMIT ? OFFSET ?").arg(order);
        binds << QVariant::fromValue<qlonglong>(limit)
              << QVariant::fromValue<qlonglong>(std::max<int64_t>(0, offset));
    }
    if (page.isEmpty())
        page = QStringLiteral(" ORDER BY ") + order;
    // The page is chosen on kwic alone, then only its rows are joined to
    // documents and context tokens.
    const QString sql =
        QStringLiteral("WITH P AS MATERIALIZED (SELECT kwic_id, doc_id, corpus_id, doc_token_id, "
                       "hit_size, sort_key_1, sort_key_2, sort_key_3, S1, S2, S3 FROM %5%1) "
                       "SELECT %2 FROM P %3 ORDER BY %4")
            .arg(page, selects.join(QStringLiteral(", ")), joins.join(QLatin1Char(' ')), outerOrder,
                 table);
    auto stmt = db.prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(binds);
    KwicRows rows;
    rows.columns = columns;
    const int n = columns.size();
    for (;;) {
        const auto step = stmt->step();
        if (step == Statement::Step::Done)
            break;
        if (step == Statement::Step::Error)
            return dbError(db);
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << stmt->value(i);
        rows.rows << row;
    }
    return rows;
}

Result<KwicRows> get_results(const KwicRunContext &ctx, const KwicParams &params, int64_t offset,
                             int64_t limit)
{
    auto rows = readKwicRows(ctx.db, readShapeOf(params), offset, limit);
    if (rows)
        return rows;
    Status handled = stepError(ctx,
                               QStringLiteral("Error creating the database entries. Check that "
                                              "your search query is valid. The error is shown "
                                              "below:"),
                               rows.error());
    if (!handled)
        return handled.error();
    KwicRows empty;
    return empty;
}

} // namespace kwic
} // namespace lexmera
