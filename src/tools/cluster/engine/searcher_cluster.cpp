// The Cluster run: tables, the grouped statement of each plan and side, the
// ranked read and the file count.
#include "tools/cluster/engine/searcher_cluster.h"

#include "base/global.h"
#include "base/json_writer.h"
#include "corpus/store/connection.h"
#include "search/query_planner.h"
#include "search/query_processor_ast.h"
#include "search/sql_term_guard.h"
#include "tools/ngram/engine/batch_insert.h"
#include "tools/ngram/engine/lexical_rows.h"
#include "tools/ngram/engine/lexical_slots.h"
#include "tools/ngram/engine/tuple_index.h"

#include <algorithm>
#include <set>

namespace lexmera {

namespace {

const QString kTool = QStringLiteral("Cluster");
// Shown by reportFailure when a failure has no more specific text.
const QString kOtherError = QStringLiteral("Error creating the cluster database entries.");
const QString kSideError = QStringLiteral("Error creating the database entries. Check that your "
                                          "search query is valid. See the error below:");
// The error message that marks a refusal. start compares against it to send the error's detail as
// a warning instead of reporting a failure.
const char kRefused[] = "cluster run refused";

// The refusal text becomes the error's detail, which is what start shows.
Error refused(const QString &text)
{
    return makeError(QString::fromLatin1(kRefused), text);
}

Error dbError(SqliteDb &db)
{
    return makeError(db.errorMessage());
}

// The corpus alias of a slot or query position OFFSET lexical tokens from
// the hit's first token (R0): Rn after it, RBn before it.
QString alias(int offset)
{
    // For example, 2 gives "R2", -3 gives "RB3", and 0 gives "R0", the alias of the FROM table
    // itself.
    return offset >= 0 ? QStringLiteral("R%1").arg(offset) : QStringLiteral("RB%1").arg(-offset);
}

QString slotColumn(int i)
{
    return QStringLiteral("S%1").arg(i);
}

// The ORDER BY of the ranked read, from the closed table of sort keys; none
// for any other text.
std::optional<QString> orderSql(const QString &sortBy, bool invert, int size)
{
    // For "type_end" with size 2, not inverted, this gives "CASE WHEN S0 IS NULL THEN NULL ELSE
    // STR_REV(S0) END ASC, CASE WHEN S1 IS NULL THEN NULL ELSE STR_REV(S1) END ASC". For "freq"
    // inverted, it gives "\"freq\" ASC". The text sorts ascend, and the count sorts descend unless
    // inverted.
    bool ascending;
    QStringList keys;
    if (sortBy == QLatin1String("type") || sortBy == QLatin1String("type_end")) {
        ascending = true;
        for (int i = 0; i < size; ++i) {
            const QString column = slotColumn(i);
            keys << (sortBy == QLatin1String("type")
                         ? column
                         : QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE STR_REV(%1) END")
                               .arg(column));
        }
    } else if (sortBy == QLatin1String("freq") || sortBy == QLatin1String("range")) {
        ascending = false;
        // The column name is quoted in the same way as in the CREATE TABLE of recreateTables.
        keys << QLatin1Char('"') + sortBy + QLatin1Char('"');
    } else {
        return std::nullopt;
    }
    if (invert)
        ascending = !ascending;
    const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    for (QString &key : keys)
        key += direction;
    return keys.join(QStringLiteral(", "));
}

bool isPosition(const QString &position)
{
    return position == QLatin1String("left") || position == QLatin1String("right") ||
           position == QLatin1String("leftright");
}

// The INSERT ... SELECT of PLAN on one side. SQLRESTRICTIONS (no bind values)
// and CONTEXT (with its own) come from the run.
lexrows::BoundSql sideStatement(const QueryPlan &plan, bool rightSide, const ClusterParams &p,
                                const QStringList &sqlRestrictions,
                                const std::optional<ContextCondition> &context)
{
    // The left side takes the query's first s positions as slots, and the right side takes its
    // last s. For q = 3 and s = 2, the left slots are 0 and 1 and the right slots are 1 and 2. For
    // q = 1 and s = 3 on the right, the slots are -2, -1 and 0 (RB2, RB1, R0), the words before
    // the term.
    const int q = plan.query_components.size();
    const int s = p.size;
    const int first = rightSide ? q - s : 0;
    QVector<int> slotOffsets;
    for (int k = 0; k < s; ++k)
        slotOffsets << first + k;

    // Every position of the query is a token, a last "+" included.
    std::set<int> offsets(slotOffsets.begin(), slotOffsets.end());
    for (int position : plan_corpus_positions(plan.query_components, LastWildcard::NeedsToken))
        offsets.insert(position);
    QStringList joins;
    for (int offset : offsets) {
        // Offset 0 is R0, the FROM table, which needs no join.
        if (offset != 0)
            joins << build_relative_lex_corpus_join(alias(offset), offset);
    }
    QVector<int> constrained;
    for (int i = 0; i < q; ++i) {
        // A "+" position matches any token, so it gets no lexicon join; only the constrained
        // positions are joined to the lexicon.
        if (plan.query_components.at(i) != QLatin1String("+"))
            constrained << i;
    }
    joins << build_lexicon_joins(constrained);

    QStringList values;
    for (int offset : slotOffsets) {
        // build has already checked list_type with isPlainListType before any side runs, and each
        // slot reads its value through its own alias.
        values << *lexslots::slotValueSql(
            p.list_type, p.search_with_case,
            [&](const QString &column) { return alias(offset) + QLatin1Char('.') + column; });
    }

    lexrows::BoundSql out;
    // planConditions appends its bind values first. The HAVING values below follow them, which
    // matches the order of the ? marks, since HAVING comes after WHERE in the statement.
    QStringList where = lexrows::planConditions(plan, sqlRestrictions, context, &out.values);
    if (p.only_true_clusters) {
        // With s = 3, slots 0 and 1 must each be followed by whitespace; the last slot has no
        // condition.
        for (int i = 0; i + 1 < slotOffsets.size(); ++i)
            where << lexslots::whitespaceSeparatorCondition(alias(slotOffsets.at(i)) +
                                                            QStringLiteral(".type_ws"));
    }
    where << QStringLiteral("R0.doc_lex_token_id IS NOT NULL");

    QStringList columns;
    for (int i = 0; i < s; ++i)
        columns << slotColumn(i);
    // Each group of equal slot values becomes one row: freq is its number of hits and range is its
    // number of distinct documents.
    out.sql = QStringLiteral("INSERT INTO clusters (\"freq\", \"range\", %1) SELECT COUNT(*), "
                             "COUNT(DISTINCT R0.doc_id), %2 FROM corpus AS R0 %3 WHERE %4 "
                             "GROUP BY %2")
                  .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                       joins.join(QLatin1Char(' ')), and_joined_conditions(where));
    QStringList having;
    // Every group has at least one hit in at least one document, so a minimum of 1 needs no HAVING
    // and adds no bind value.
    if (p.min_freq > 1) {
        having << QStringLiteral("COUNT(*) >= ?");
        out.values << p.min_freq;
    }
    if (p.min_range > 1) {
        having << QStringLiteral("COUNT(DISTINCT R0.doc_id) >= ?");
        out.values << p.min_range;
    }
    if (!having.isEmpty())
        out.sql += QStringLiteral(" HAVING ") + having.join(QStringLiteral(" AND "));
    return out;
}

// The clusters of PLAN on one side, counted in memory by the value keys of
// their slots from the rows around the plan's hits, and inserted in the order
// in which the grouped statement gives its groups: by the slot values in
// slot order, NULL first and texts by their bytes. The same rows and
// numbers as sideStatement's. A failure leaves the rows inserted before it.
Status countSide(SqliteDb &db, lexrows::RowReader &reader, const QueryPlan &plan, bool rightSide,
                 const ClusterParams &p, const QStringList &sqlRestrictions,
                 const std::optional<ContextCondition> &context, const std::function<bool()> &stop,
                 lexrows::KeyedRows &written)
{
    const int q = plan.query_components.size();
    const int s = p.size;
    const int first = rightSide ? q - s : 0;
    // Uses the same slot window as sideStatement, so both routes count the same clusters.
    const int last = first + s - 1;
    std::vector<lexrows::Hit> hits;
    // Hits are read from position 0 only when the bench option is set and the query starts with
    // "+"; otherwise they are read from the plan's rarest position.
    const int start =
        p.hits_from_leading_wildcard && plan.query_components.value(0) == QLatin1String("+")
            ? 0
            : lexrows::rarestPosition(db, plan);
    // Every hit is collected into memory before any counting starts.
    if (!lexrows::collectHits(
            db,
            lexrows::hitStatement(plan, LastWildcard::NeedsToken, start, sqlRestrictions, context),
            q, hits))
        return dbError(db);

    // groups gives each distinct s-key tuple a running id. freq and lastDoc grow by one entry per
    // new id and are indexed by it.
    TupleIndex groups(s);
    std::vector<int64_t> freq, lastDoc;
    std::vector<std::pair<int64_t, int64_t>> docs; // (group, document), repeats possible
    std::vector<lexrows::Row> slotRows;
    std::vector<int32_t> tuple(size_t(s), 0);
    // The window always includes the hit's own position 0, even when every slot lies on one side
    // of it. For slots -2..0 the window is -2..0; for slots 1..2 it is 0..2.
    Status status = reader.forEachHit(
        std::move(hits), std::min(first, 0), std::max(last, 0),
        [&](const lexrows::Hit &, const lexrows::Token &token, size_t index) -> Status {
            Result<bool> found = reader.rowsAt(token, index, first, last, slotRows);
            if (!found)
                return found.error();
            // A hit for which rowsAt finds no rows adds nothing to any group.
            if (!*found)
                return Status();
            if (p.only_true_clusters) {
                for (int i = 0; i + 1 < s; ++i) {
                    // The same rule as sideStatement's whitespace condition: any slot but the last
                    // that is not spaced drops the hit.
                    if (!slotRows[size_t(i)].spaced)
                        return Status();
                }
            }
            for (int i = 0; i < s; ++i)
                tuple[size_t(i)] = slotRows[size_t(i)].key;
            bool inserted = false;
            const int64_t g = groups.insert(tuple.data(), inserted);
            if (inserted) {
                freq.push_back(0);
                lastDoc.push_back(-1);
            }
            ++freq[size_t(g)];
            // lastDoc only skips repeats of the same document in consecutive hits of a group; hits
            // that return to an earlier document still add a pair, so the pairs are deduplicated
            // below.
            if (lastDoc[size_t(g)] != token.doc) {
                docs.emplace_back(g, token.doc);
                lastDoc[size_t(g)] = token.doc;
            }
            return Status();
        },
        stop);
    if (!status)
        return status;
    // From here on, groups is only read through at(), never searched.
    groups.dropLookup();
    lastDoc = {};

    std::vector<int64_t> range(freq.size(), 0);
    // After sorting and unique, each (group, document) pair is counted once. For example, (0,5),
    // (0,7), (0,5) becomes (0,5), (0,7), so range[0] = 2.
    std::sort(docs.begin(), docs.end());
    docs.erase(std::unique(docs.begin(), docs.end()), docs.end());
    for (const auto &d : docs)
        ++range[size_t(d.first)];
    docs = {};

    // Texts in byte order; NULL (-1) before every text.
    const std::vector<QByteArray> &texts = reader.texts();
    // Ranks of the texts in byte order; the comparison places the NULL key (-1) before them.
    const std::vector<int> byBytes = lexrows::textRanks(texts, false);
    std::vector<int64_t> order;
    for (int64_t g = 0; g < groups.size(); ++g) {
        // The same minimums as sideStatement's HAVING clause, applied before sorting.
        if ((p.min_freq > 1 && freq[size_t(g)] < p.min_freq) ||
            (p.min_range > 1 && range[size_t(g)] < p.min_range))
            continue;
        order.push_back(g);
    }
    // Sorts by the slot keys in slot order, using the byte ranks, which gives the order in which
    // the grouped statement returns its groups.
    std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
        return lexrows::compareKeys(groups.at(a), groups.at(b), s, byBytes) < 0;
    });

    QStringList columns = {QStringLiteral("\"freq\""), QStringLiteral("\"range\"")};
    for (int i = 0; i < s; ++i)
        columns << slotColumn(i);
    // The columns are bound in the listed order: freq, range, then S0 onwards.
    BatchInsert insert(db, QStringLiteral("clusters"), columns);
    for (const int64_t g : order) {
        insert.bindInt(freq[size_t(g)]);
        insert.bindInt(range[size_t(g)]);
        const int32_t *t = groups.at(g);
        for (int i = 0; i < s; ++i) {
            // A negative key has no value in the database and is written as NULL.
            if (t[i] < 0) {
                insert.bindNull();
            } else {
                const QByteArray &text = texts[size_t(t[i])];
                insert.bindText(text.constData(), text.size());
            }
        }
        status = insert.endRow();
        if (!status)
            return status;
    }
    // A failed flush fails the side, and written then stays without this side's rows.
    status = insert.flush();
    if (!status)
        return status;
    // written receives the rows only after the whole side has reached the table. Its keys are
    // stored flat, s per row.
    for (const int64_t g : order) {
        written.freq.push_back(freq[size_t(g)]);
        written.range.push_back(range[size_t(g)]);
        written.keys.insert(written.keys.end(), groups.at(g), groups.at(g) + s);
    }
    return Status();
}

// The rows of WRITTEN ranked as readRankedRows ranks the table (see
// lexrows::rankRows), each slot's text from TEXTS.
QVector<ClusterRow> rankWrittenRows(const lexrows::KeyedRows &written,
                                    const std::vector<QByteArray> &texts, const ClusterParams &p)
{
    const int s = p.size;
    const size_t n = written.freq.size();
    // Text ranks are built only for the two type sorts, by reversed text for "type_end". The count
    // sorts pass an empty vector.
    const lexrows::RankedRows ranked = lexrows::rankRows(
        written,
        p.sort_by == QLatin1String("type") || p.sort_by == QLatin1String("type_end")
            ? lexrows::textRanks(texts, p.sort_by == QLatin1String("type_end"))
            : std::vector<int>(),
        p.sort_by, p.invert_order);
    // Each text is decoded once, and every row that uses it shares the result.
    std::vector<QString> words(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        words[i] = QString::fromUtf8(texts[i].constData(), texts[i].size());
    QVector<ClusterRow> rows;
    rows.reserve(int(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t r = ranked.order[i];
        ClusterRow row;
        row.rank = ranked.ranks[i];
        row.freq = written.freq[r];
        row.range = written.range[r];
        row.words.reserve(s);
        for (int x = 0; x < s; ++x) {
            // Row r's slot x sits at r * s + x; with s = 2, row 3, slot 1 is at index 7.
            const int32_t key = written.keys[r * size_t(s) + size_t(x)];
            row.words << (key < 0 ? QString() : words[size_t(key)]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Drops and rebuilds both tables in one transaction, with one TEXT column per slot (S0 to
// S{size-1}); build keeps size between 1 and 25.
Status recreateTables(SqliteDb &db, int size)
{
    QStringList slotColumns;
    for (int i = 0; i < size; ++i)
        slotColumns << slotColumn(i) + QStringLiteral(" TEXT");
    Transaction transaction(db, true);
    if (Status begun = transactionBegun(transaction, db); !begun)
        return begun;
    Status s = db.exec(QStringLiteral("DROP TABLE IF EXISTS clusters; "
                                      "DROP TABLE IF EXISTS clusters_info;"));
    // Each step runs only if the previous one succeeded, and the commit is reached only if all of
    // them did.
    if (s)
        s = db.exec(QStringLiteral("CREATE TABLE clusters (\"freq\" INTEGER, \"range\" INTEGER, "
                                   "%1)")
                        .arg(slotColumns.join(QStringLiteral(", "))));
    if (s)
        s = db.exec(QStringLiteral(
            "CREATE TABLE clusters_info (search_query TEXT, search_with_words INTEGER NOT NULL, "
            "search_with_case INTEGER NOT NULL, search_with_regex INTEGER NOT NULL, "
            "size INTEGER NOT NULL, min_freq INTEGER NOT NULL, min_range INTEGER NOT NULL, "
            "position TEXT NOT NULL, only_true_clusters INTEGER NOT NULL, "
            "use_context INTEGER NOT NULL, use_sql INTEGER NOT NULL, list_type TEXT NOT NULL, "
            "context_search_query TEXT, context_search_with_words INTEGER, "
            "context_search_with_case INTEGER, context_search_with_regex INTEGER, "
            "context_span_left INTEGER, context_span_right INTEGER, "
            "context_not_in_context INTEGER, context_or_condition INTEGER, "
            "search_sql_query TEXT)"));
    if (s)
        s = transaction.commit();
    return s;
}

Status writeInfo(SqliteDb &db, const ClusterParams &p, const ContextParams &c, const SQLParams &sql)
{
    Transaction transaction(db, true);
    if (Status begun = transactionBegun(transaction, db); !begun)
        return begun;
    Result<Statement> insert = db.prepare(QStringLiteral(
        "INSERT INTO clusters_info VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    if (!insert)
        return insert.error();
    const auto flag = [](bool on) { return on ? 1 : 0; };
    // Binds the 21 values in the column order of clusters_info. Flags are stored as 0 or 1, and
    // the SQL search query as JSON text.
    insert->bindAll({p.search_query,
                     flag(p.search_with_words),
                     flag(p.search_with_case),
                     flag(p.search_with_regex),
                     p.size,
                     p.min_freq,
                     p.min_range,
                     p.position,
                     flag(p.only_true_clusters),
                     flag(p.use_context),
                     flag(p.use_sql),
                     p.list_type,
                     c.search_query,
                     flag(c.search_with_words),
                     flag(c.search_with_case),
                     flag(c.search_with_regex),
                     c.span_left,
                     c.span_right,
                     flag(c.not_in_context),
                     flag(c.or_condition),
                     toJsonString(sql.search_query)});
    if (!insert->run())
        return dbError(db);
    return transaction.commit();
}

Result<QVector<ClusterRow>> readRankedRows(SqliteDb &db, const QString &order, int size)
{
    QStringList columns;
    for (int i = 0; i < size; ++i)
        columns << slotColumn(i);
    // RANK gives tied rows the same rank and then skips ranks, so freq values 10, 10 and 7 get
    // ranks 1, 1 and 3 under "freq". Ordering by rowid keeps tied rows in insertion order.
    Result<Statement> read = db.prepare(
        QStringLiteral("SELECT RANK() OVER (ORDER BY %1) AS rank, \"freq\", \"range\", %2 FROM "
                       "clusters ORDER BY rank, rowid")
            .arg(order, columns.join(QStringLiteral(", "))));
    if (!read)
        return read.error();
    QVector<ClusterRow> rows;
    for (;;) {
        const Statement::Step step = read->step();
        if (step == Statement::Step::Done)
            break;
        if (step == Statement::Step::Error)
            return dbError(db);
        ClusterRow row;
        row.rank = read->int64(0);
        row.freq = read->int64(1);
        row.range = read->int64(2);
        row.words.reserve(size);
        for (int i = 0; i < size; ++i)
            row.words << (read->isNull(3 + i) ? QString() : read->text(3 + i));
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

void takeClusterRunCopies(ClusterParams &params)
{
    // Without a stored value, useQueryAST counts as on. The filters are snapshotted here, so the
    // worker does not read the live manager during the run.
    params.use_query_ast = Global::General().toBool(QStringLiteral("useQueryAST"), true);
    params.doc_filters = doc_filter_manager().snapshot();
}

SearcherCluster::SearcherCluster(ClusterParams params, ContextParams context, SQLParams sql)
    : m_params(std::move(params)), m_context(std::move(context)), m_sql(std::move(sql))
{
    // Registered so that signalResult can carry the record through a queued connection between
    // threads.
    qRegisterMetaType<ClusterResult>();
}

std::optional<ClusterResult> SearcherCluster::start()
{
    // endRun runs on every outcome. A refusal reaches the user only as a warning; any other error
    // goes through reportFailure. The result is returned only on success.
    beginRun();
    std::optional<ClusterResult> result;
    Result<ClusterResult> built = build();
    if (built) {
        result = std::move(*built);
        emit signalResult(*result);
    } else if (built.error().message == QLatin1String(kRefused)) {
        emit signalWarning(built.error().detail);
    } else {
        reportFailure(built.error(), kTool, QStringLiteral("complete this task"), kOtherError);
    }
    endRun(QStringLiteral("Time taken (creating cluster list)"));
    return result;
}

Result<ClusterResult> SearcherCluster::build()
{
    const ClusterParams &p = m_params;
    // Every refusal happens before the corpus is opened, so a refused run leaves the tables as
    // they were.
    if (!lexslots::isPlainListType(p.list_type))
        return refused(QStringLiteral("Unknown list type: \"%1\". The cluster list was not built.")
                           .arg(p.list_type));
    if (!isPosition(p.position))
        return refused(QStringLiteral("Unknown search term position: \"%1\". The cluster list "
                                      "was not built.")
                           .arg(p.position));
    if (p.size < 1 || p.size > 25)
        return refused(QStringLiteral("The cluster size must be a whole number from 1 to 25. "
                                      "The cluster list was not built."));
    const std::optional<QString> order = orderSql(p.sort_by, p.invert_order, p.size);
    if (!order)
        return refused(QStringLiteral("Unknown sort order: \"%1\". The cluster list was not "
                                      "built.")
                           .arg(p.sort_by));

    Status s = openConnection(p.corpus_path, p.search_with_case);
    if (!s)
        return s.error();
    // An empty status clears the previous status text.
    emit signalStatus(QString());
    // The tables are replaced before any side runs, so a run that fails later leaves an empty or
    // partial list.
    s = recreateTables(db(), p.size);
    if (!s)
        return s.error();

    QStringList sqlRestrictions;
    if (p.use_sql) {
        // Only the restrictions are used; each warning from the guard is passed on.
        const GuardedSqlTerms guarded = guardSqlSearchTerms(db(), m_sql.search_query);
        for (const QString &w : guarded.warnings)
            emit signalWarning(w);
        sqlRestrictions = guarded.fragments.restrictions;
    }

    // A blank query yields no plans: each side still opens and commits a transaction but inserts
    // nothing.
    const bool emptyQuery = p.search_query.trimmed().isEmpty();
    QStringList sides;
    // "left" runs only the left side, "right" only the right side, and "leftright" runs both, left
    // first, into the same table.
    if (p.position != QLatin1String("right"))
        sides << QStringLiteral("left");
    if (p.position != QLatin1String("left"))
        sides << QStringLiteral("right");
    // The rows around the hits, read once per value text (the in-memory
    // route), and the rows it wrote; a side that failed leaves the table to
    // the ranked read.
    std::optional<lexrows::RowReader> reader;
    lexrows::KeyedRows written;
    written.width = p.size;
    bool sideFailed = false;
    for (const QString &side : sides) {
        // Plans are made anew for each side, so a fallback is reported per side.
        QVector<QueryPlan> plans;
        // A side whose plans cannot be made is skipped with a warning, and the other side still
        // runs.
        if (!emptyQuery) {
            FallbackReporter reporter;
            reporter.status = [this](const QString &t) { emit signalStatus(t); };
            reporter.warning = [this](const QString &t) { emit signalWarning(t); };
            Result<QVector<QueryPlan>> made = get_main_query_plans(p, p.use_query_ast, reporter);
            if (!made) {
                emit signalWarning(kSideError + QStringLiteral("\n\n") + made.error().text());
                continue;
            }
            plans = std::move(*made);
        }
        std::optional<ContextCondition> context;
        // The context filter is built only when there are plans to apply it to, and an invalid
        // context query skips the side.
        if (p.use_context && !plans.isEmpty()) {
            QueryProcessorASTProcessor facade{QueryRecord(m_context)};
            facade.set_fallback_reporter(this);
            Result<ContextCondition> built = facade.build_context_filter_fragment();
            if (!built) {
                emit signalWarning(QStringLiteral("Invalid context query:\n\n") +
                                   built.error().text());
                continue;
            }
            context = *built;
        }
        // One transaction per side. The commit below also keeps the rows a failed plan left
        // behind.
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun.error();
        for (const QueryPlan &plan : plans) {
            // A plan with no components is skipped.
            if (plan.query_components.isEmpty())
                continue;
            const bool right = side == QLatin1String("right");
            QString failure;
            if (p.reference_route) {
                const lexrows::BoundSql statementSql =
                    sideStatement(plan, right, p, sqlRestrictions, context);
                Result<Statement> statement = db().prepare(statementSql.sql);
                if (statement && statement->bindAll(statementSql.values).run())
                    continue;
                failure = db().errorMessage();
            } else {
                // The reader is built once, at its first use, and is shared by every later plan
                // and side. rankWrittenRows uses its texts. If its preparation fails, it is
                // dropped and this plan fails.
                if (!reader) {
                    reader.emplace(db(),
                                   *lexslots::slotValueSql(p.list_type, p.search_with_case,
                                                           [](const QString &c) { return c; }),
                                   p.only_true_clusters);
                    const Status prepared = reader->prepare();
                    if (!prepared) {
                        reader.reset();
                        failure = prepared.error().text();
                    }
                }
                if (reader) {
                    const Status counted = countSide(
                        db(), *reader, plan, right, p, sqlRestrictions, context,
                        [this] { return stopRequested(); }, written);
                    if (counted)
                        continue;
                    failure = counted.error().text();
                }
            }
            // A stop ends the build at once with the database's error.
            if (stopRequested())
                return dbError(db());
            // If endsWorkerRun accepts the failure, the run ends. Otherwise the failure becomes a
            // warning, this side's remaining plans are skipped, and the next side still runs.
            if (endsWorkerRun(makeError(failure)))
                return makeError(failure);
            emit signalWarning(kSideError + QStringLiteral("\n\n") + failure);
            sideFailed = true;
            break;
        }
        s = transaction.commit();
        if (!s)
            return s.error();
    }

    {
        Transaction transaction(db(), true);
        if (Status begun = transactionBegun(transaction, db()); !begun)
            return begun.error();
        // The indexes and statistics come after all sides are filled, in their own transaction.
        s = db().exec(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS clusters_freq_idx ON clusters (\"freq\" DESC); "
            "CREATE INDEX IF NOT EXISTS clusters_range_idx ON clusters (\"range\" DESC); "
            "ANALYZE clusters;"));
        if (s)
            s = transaction.commit();
        if (!s)
            return s.error();
    }
    // The replaced list's pages that the new one did not take go back to the
    // file system (after the fill, so that it reuses them first).
    freeDroppedPages(db());

    // A failed info write ends the run only on a stop or when endsWorkerRun accepts it; otherwise
    // it is only a warning and the rows are still returned.
    s = writeInfo(db(), p, m_context, m_sql);
    if (!s) {
        if (stopRequested() || endsWorkerRun(s.error()))
            return s.error();
        emit signalWarning(QStringLiteral("Error inserting data into the info database. Check "
                                          "that the database is correct. The error is shown "
                                          "below:\n") +
                           s.error().text());
    }

    // The in-memory route ranks the rows it wrote itself; a failed side, the
    // other sides' warnings aside, leaves the table as the only record.
    Result<QVector<ClusterRow>> rows =
        !p.reference_route && !sideFailed
            ? Result<QVector<ClusterRow>>(
                  rankWrittenRows(written, reader ? reader->texts() : std::vector<QByteArray>(), p))
            : readRankedRows(db(), *order, p.size);
    if (!rows)
        return rows.error();
    ClusterResult result;
    result.rows = std::move(*rows);
    // type_count is the number of rows and token_count is the sum of their freq values;
    // float_precision keeps its default here.
    result.type_count = result.rows.size();
    for (const ClusterRow &row : result.rows)
        result.token_count += row.freq;
    result.cluster_size = p.size;

    // A blank role reads as the target role; any other role is trimmed and lower-cased, so "
    // Reference " becomes "reference".
    const QString role = p.doc_filter_role.trimmed().isEmpty()
                             ? QString::fromLatin1(kDocFilterRoleTarget)
                             : p.doc_filter_role.trimmed().toLower();
    const DocsWhereClause filter = p.doc_filters.get_docs_where_clause_and_params(
        p.corpus_path, role, role != QLatin1String(kDocFilterRoleReference));
    // With no filter clause, the count comes from corpus_info; otherwise the matching rows of docs
    // are counted with the filter's bind values.
    Result<QVariant> files =
        filter.clause.isEmpty()
            ? db().scalar(QStringLiteral("SELECT file_count FROM corpus_info LIMIT 1"))
            : db().scalar(QStringLiteral("SELECT COUNT(*) FROM docs ") + filter.clause,
                          filter.params);
    if (!files)
        return files.error();
    // A NULL value counts as 0 files.
    result.file_count = files->isNull() ? 0 : files->toLongLong();
    return result;
}

} // namespace lexmera
