// Frequency scores and the page read of stored KWIC hits.
#include "tools/kwic/engine/kwic_results.h"

#include "tools/kwic/engine/kwic_sort.h"

#include <QElapsedTimer>

namespace lexmera {
namespace kwic {

namespace {

// Stored keys compare as SQLite groups them: NULLs equal each other, values
// of different types never match.
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.userType() != b.userType())
        return false;
    return a == b;
}

struct ScoreRow
{
    int64_t kwicId;
    int64_t s2 = 0;
    int64_t s3 = 0;
};

} // namespace

Status calculate_kwic_scores(const KwicRunContext &ctx)
{
    QElapsedTimer timer;
    timer.start();
    const QString message = QStringLiteral(
        "Error calculating KWIC scores. Check that the database is correct. The error is shown "
        "below:");
    // One pass over the hits in key order: the rows of one level-1 group are
    // held until the group ends, when all three counts are known, and are
    // then written by kwic_id. Memory grows with the largest group only.
    auto read = ctx.db.prepare(QStringLiteral(
        "SELECT kwic_id, sort_key_1, sort_key_2, sort_key_3 FROM kwic ORDER BY sort_key_1, "
        "sort_key_2, sort_key_3"));
    auto write =
        ctx.db.prepare(QStringLiteral("UPDATE kwic SET S1 = ?, S2 = ?, S3 = ? WHERE kwic_id = ?"));
    if (!read || !write) {
        Error e = !read ? read.error() : write.error();
        return stepError(ctx, message, e);
    }
    // The writes go to kwic in key order, that is all over the table: a page
    // cache that holds the table for the pass (at most 64 MiB) keeps them in
    // memory until the commit.
    execSql(ctx.db, QStringLiteral("PRAGMA cache_size = -65536"));
    beginIfNeeded(ctx.db);
    QVector<ScoreRow> group; // rows of the current level-1 group
    int s2Start = 0, s3Start = 0;
    QVariant k1, k2, k3;
    Status status;
    auto closeS3 = [&] {
        for (int i = s3Start; i < group.size(); ++i)
            group[i].s3 = group.size() - s3Start;
        s3Start = group.size();
    };
    auto closeS2 = [&] {
        for (int i = s2Start; i < group.size(); ++i)
            group[i].s2 = group.size() - s2Start;
        s2Start = group.size();
    };
    auto flushGroup = [&]() -> bool {
        closeS3();
        closeS2();
        for (const ScoreRow &row : qAsConst(group)) {
            write->reset();
            write->bind(1, int64_t(group.size())).bind(2, row.s2).bind(3, row.s3);
            write->bind(4, row.kwicId);
            if (!write->run()) {
                status = dbError(ctx.db);
                return false;
            }
        }
        group.clear();
        s2Start = s3Start = 0;
        return true;
    };
    for (;;) {
        const auto step = read->step();
        if (step == Statement::Step::Error) {
            status = dbError(ctx.db);
            break;
        }
        if (step == Statement::Step::Done) {
            flushGroup();
            break;
        }
        const QVariant a = read->value(1), b = read->value(2), c = read->value(3);
        if (!group.isEmpty()) {
            if (!sameKey(a, k1)) {
                if (!flushGroup())
                    break;
            } else if (!sameKey(b, k2)) {
                closeS3();
                closeS2();
            } else if (!sameKey(c, k3)) {
                closeS3();
            }
        }
        k1 = a;
        k2 = b;
        k3 = c;
        group.push_back(ScoreRow{read->int64(0)});
    }
    commitStep(ctx);
    execSql(ctx.db, QStringLiteral("PRAGMA cache_size = -2000"));
    if (!status)
        return stepError(ctx, message, status.error());
    ctx.time(QStringLiteral("Time taken (calculate_kwic_scores):"), timer.nsecsElapsed() / 1e9);
    return Status::success();
}

KwicReadShape readShapeOf(const KwicParams &params)
{
    KwicReadShape shape;
    shape.list_type = acceptedListType(params.list_type);
    shape.span_size = params.span_size;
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
                              int64_t limit)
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
        selects << displayExpression(slot, shape.list_type);
        const int offsetOfSlot = *slotOffset(slot);
        if (offsetOfSlot != 0)
            joins << slotJoin(slot, offsetOfSlot, QStringLiteral("P.doc_id"));
    }
    QVariantList binds;
    QString page;
    if (limit > 0) {
        page = QStringLiteral(" LIMIT ? OFFSET ?");
        binds << QVariant::fromValue<qlonglong>(limit)
              << QVariant::fromValue<qlonglong>(std::max<int64_t>(0, offset));
    }
    // The page is chosen on kwic alone (walking the order index), then only
    // its rows are joined to documents and context tokens.
    const QString sql =
        QStringLiteral("WITH P AS MATERIALIZED (SELECT kwic_id, doc_id, corpus_id, doc_token_id, "
                       "hit_size, sort_key_1, sort_key_2, sort_key_3, S1, S2, S3 FROM kwic "
                       "ORDER BY %1%2) SELECT %3 FROM P %4 ORDER BY %5")
            .arg(readOrderTerms(shape.sort_values), page, selects.join(QStringLiteral(", ")),
                 joins.join(QLatin1Char(' ')), readOrderTerms(shape.sort_values, "P"));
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
