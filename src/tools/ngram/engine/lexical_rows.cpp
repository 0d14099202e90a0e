// Hits and the lexical rows around them; see lexical_rows.h.
#include "tools/ngram/engine/lexical_rows.h"

#include "search/worker_kit.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace lexmera {
namespace lexrows {

namespace {

// The name under which prepare registers the row function on the connection; the destructor
// unregisters it under the same name and argument count.
constexpr char kVisitFunction[] = "LEXMERA_READ_ROW";
// Rows read beyond the offsets on each side, for blank rows in between.
constexpr int64_t kSlack = 2;
// A merged read stops taking hits once its span reaches 65536 rows, which bounds the rows one
// readRange holds in memory.
constexpr int64_t kMaxRangeRows = 1 << 16;
// Hits whose ranges are at most this many rows apart share one read:
// reading the rows between costs less than a new search of the table.
constexpr int64_t kGap = 1;
// type_ids below 2^24 are cached in m_byTypeId, indexed by the id itself; negative or larger ids
// fall back to reading the value row by row, so the cache never exceeds 2^24 entries.
constexpr int64_t kDenseTypeIds = int64_t(1) << 24;
// Marks a type_id whose value has not been read yet; it stays apart from -1 (a NULL value) and
// from keys 0 and up.
constexpr int kUnknown = -2;

} // namespace

// The row function's side: every row of a range statement arrives here, with
// no API call (and no connection mutex) per column.
struct RowVisitor
{
    // The arguments come in the range statement's order: rowid, doc_id, doc_lex_token_id, id,
    // type_id, and type_ws only with SPACES. Only raw columns are stored here; keys and the spaced
    // flag are filled by finishRows after the statement has stepped.
    static void call(sqlite3_context *context, int argc, sqlite3_value **argv)
    {
        // The user data is the RowReader that prepare registered, so the reader must outlive the
        // registration, which its destructor ends.
        auto *reader = static_cast<RowReader *>(sqlite3_user_data(context));
        Row r;
        r.rowid = sqlite3_value_int64(argv[0]);
        r.doc = sqlite3_value_int64(argv[1]);
        // A NULL doc_lex_token_id marks a blank row, which is kept with kNoPosition so that walk
        // and forEachHit skip it.
        r.position = sqlite3_value_type(argv[2]) == SQLITE_NULL ? Row::kNoPosition
                                                                : sqlite3_value_int64(argv[2]);
        r.id = sqlite3_value_int64(argv[3]);
        reader->m_rows.push_back(r);
        // A NULL type_id is stored as -1, which sends keyOfTypeId to a read of that row alone.
        reader->m_typeIds.push_back(
            sqlite3_value_type(argv[4]) == SQLITE_NULL ? -1 : sqlite3_value_int64(argv[4]));
        // There are six arguments only when the function was registered with SPACES.
        if (argc > 5) {
            const char *ws = reinterpret_cast<const char *>(sqlite3_value_text(argv[5]));
            const int bytes = sqlite3_value_bytes(argv[5]);
            reader->m_wsKeys.push_back(reader->m_ws.keyOf(ws, bytes));
        }
        // The returned value is unused; the COUNT around the call only makes SQLite evaluate the
        // function once per row of the range.
        sqlite3_result_null(context);
    }
};

// Compares the common prefix with memcmp, then puts the shorter text first: "ab" against "abc" has
// two equal bytes, then 2 < 3 gives true. memcmp is skipped when either text is empty.
bool bytesBefore(const QByteArray &a, const QByteArray &b)
{
    const int n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    return c != 0 ? c < 0 : a.size() < b.size();
}

// Sorts indices by compared form and then hands out dense ranks. Example: {"b","a","b"} sorts to
// indices 1,0,2 and gives ranks {1,0,1}.
std::vector<int> textRanks(const std::vector<QByteArray> &texts, bool reversed)
{
    std::vector<QByteArray> compared(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        compared[i] =
            reversed ? reverseByCodePoint(QString::fromUtf8(texts[i])).toUtf8() : texts[i];
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return bytesBefore(compared[size_t(a)], compared[size_t(b)]); });
    std::vector<int> rank(texts.size());
    int r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        // The rank rises only where neighbouring compared forms differ, so equal forms share one
        // rank and no numbers are skipped.
        if (i > 0 && compared[size_t(order[i - 1])] != compared[size_t(order[i])])
            ++r;
        rank[size_t(order[i])] = r;
    }
    return rank;
}

// RANKS must be indexed by key, so every key that is not negative must be below ranks.size(). A
// NULL key (-1) maps to rank -1, which sorts before rank 0.
int compareKeys(const int32_t *a, const int32_t *b, int width, const std::vector<int> &ranks)
{
    for (int x = 0; x < width; ++x) {
        const int ra = a[x] < 0 ? -1 : ranks[size_t(a[x])];
        const int rb = b[x] < 0 ? -1 : ranks[size_t(b[x])];
        if (ra != rb)
            return ra < rb ? -1 : 1;
    }
    return 0;
}

RankedRows rankRows(const KeyedRows &rows, const std::vector<int> &textRanks, const QString &sortBy,
                    bool invert)
{
    const size_t count = rows.freq.size();
    const size_t width = size_t(rows.width);
    // Both text sorts compare keys through the ranks they are given; the caller supplies reversed
    // ranks for "type_end".
    const bool byText = sortBy == QLatin1String("type") || sortBy == QLatin1String("type_end");
    // Text sorts run ascending and numeric sorts descending, and INVERT flips either one; this is
    // an exclusive or.
    const bool ascending = byText != invert;
    // Any SORTBY other than "freq" that is not a text sort falls to the range column.
    const std::vector<int64_t> &column = sortBy == QLatin1String("freq") ? rows.freq : rows.range;
    const auto compare = [&](size_t a, size_t b) -> int {
        if (byText)
            return compareKeys(&rows.keys[a * width], &rows.keys[b * width], rows.width, textRanks);
        return column[a] == column[b] ? 0 : (column[a] < column[b] ? -1 : 1);
    };
    RankedRows out;
    out.order.resize(count);
    for (size_t i = 0; i < count; ++i)
        out.order[i] = i;
    // stable_sort keeps table order among equal keys, as RANK() ties do.
    std::stable_sort(out.order.begin(), out.order.end(), [&](size_t a, size_t b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
    out.ranks.resize(count);
    int64_t rank = 1;
    for (size_t i = 0; i < count; ++i) {
        // Competition ranking: where the key changes, the rank becomes the place plus one.
        // Example: frequencies 5,5,3 sorted descending rank 1,1,3.
        if (i > 0 && compare(out.order[i - 1], out.order[i]) != 0)
            rank = int64_t(i) + 1;
        out.ranks[i] = rank;
    }
    return out;
}

int rarestPosition(SqliteDb &db, const QueryPlan &plan)
{
    // Matches alias references such as "LEX2." or "R0." that do not follow an identifier
    // character; captured(0) includes the trailing dot.
    static const QRegularExpression alias(QStringLiteral("(?<![A-Za-z0-9_])(LEX|R)(\\d+)\\."));
    QMap<int, QStringList> conditions;
    QMap<int, QVariantList> values;
    for (int i = 0; i < plan.sql_where_elements.size(); ++i) {
        const QString &condition = plan.sql_where_elements.at(i);
        QSet<QString> seen;
        auto it = alias.globalMatch(condition);
        while (it.hasNext())
            seen.insert(it.next().captured(0));
        // Takes only a condition that names exactly one alias, a LEX alias, with exactly one
        // placeholder. Condition i is paired with bind value i, so a condition without a bind
        // value at its index is skipped.
        if (seen.size() != 1 || !seen.begin()->startsWith(QLatin1String("LEX")) ||
            condition.count(QLatin1Char('?')) != 1 || i >= plan.sql_bind_values.size())
            continue;
        // "LEX3." becomes "3." through mid(3), then "3" through chopped(1), then 3.
        const int position = seen.begin()->mid(3).chopped(1).toInt();
        conditions[position] << condition;
        values[position] << plan.sql_bind_values.at(i);
    }
    // A first "+" stands for every token: the hits are then found from the
    // rarest position with lexicon conditions, whose rows reach the first
    // through the (doc_id, doc_lex_token_id) index. Read from the first, each
    // of its rows would be tested against the later positions.
    const bool firstIsAnyToken = plan.query_components.value(0) == QLatin1String("+");
    // With no lexicon conditions at all, the search starts from the first position.
    if (conditions.isEmpty())
        return 0;
    // When the first component is "+" and only one position has lexicon conditions, that position
    // is used without an estimate.
    if (firstIsAnyToken && conditions.size() == 1)
        return conditions.firstKey();
    // When the first is not "+", at least two conditioned positions are needed so that one can be
    // compared with the first.
    if (!firstIsAnyToken && conditions.size() < 2)
        return 0;
    std::optional<int64_t> first;
    int best = 0;
    int64_t bestTokens = std::numeric_limits<int64_t>::max();
    for (auto it = conditions.constBegin(); it != conditions.constEnd(); ++it) {
        // Each position's estimate is the sum of lexicon freq over the entries its conditions
        // match, bound with that position's values. The LEX%1 alias keeps the condition text
        // valid.
        const Result<QVariant> tokens =
            db.scalar(QStringLiteral("SELECT IFNULL(SUM(LEX%1.freq), 0) FROM lexicon AS LEX%1 "
                                     "WHERE %2")
                          .arg(it.key())
                          .arg(and_joined_conditions(*it)),
                      values.value(it.key()));
        // Any failed estimate falls back to 0, a search from the first position.
        if (!tokens)
            return 0;
        const int64_t n = tokens->toLongLong();
        if (it.key() == 0)
            first = n;
        // The comparison is strict, so on equal estimates the lower position is kept.
        if (n < bestTokens) {
            best = it.key();
            bestTokens = n;
        }
    }
    if (firstIsAnyToken)
        return best;
    // Returns 0 when position 0 has no estimate. Example: with 1000 tokens at the first, a best of
    // 400 gives 800 < 1000 and that position is returned, while a best of 600 returns 0.
    return first && best != 0 && bestTokens * 2 < *first ? best : 0;
}

// The restrictions are appended after the plan's terms and bind nothing, so VALUES stays in step
// with the placeholders; the context's values come last, like its conditions.
QStringList planConditions(const QueryPlan &plan, const QStringList &sqlRestrictions,
                           const std::optional<ContextCondition> &context, QVariantList *values)
{
    QStringList where = plan.sql_where_elements;
    for (const QString &v : plan.sql_bind_values)
        *values << v;
    where << sqlRestrictions;
    if (context) {
        where << context->sql;
        for (const QString &v : context->bind_values)
            *values << v;
    }
    return where;
}

BoundSql hitStatement(const QueryPlan &plan, LastWildcard lastWildcard, int start,
                      const QStringList &sqlRestrictions,
                      const std::optional<ContextCondition> &context)
{
    BoundSql out;
    const QStringList where = planConditions(plan, sqlRestrictions, context, &out.values);
    QStringList from;
    // Start 0 reads the hits straight from R0 with the plan's position joins.
    if (start == 0) {
        from << QStringLiteral("corpus AS R0") << plan_position_joins(plan, lastWildcard);
    } else {
        // The start position is already joined at the head of FROM, so it is removed from both
        // later join lists.
        const auto without = [start](QVector<int> positions) {
            positions.removeAll(start);
            return positions;
        };
        // The rows come from the lexicon entries of position START, through their corpus tokens
        // R<start>, to R0 by the position join.
        const QString rarest = QStringLiteral("R%1").arg(start);
        from << QStringLiteral("lexicon AS LEX%1 CROSS JOIN corpus AS %2 ON %2.type_id = "
                               "LEX%1.type_id CROSS JOIN corpus AS R0 ON ")
                        .arg(start)
                        .arg(rarest) +
                    position_join_condition(rarest, start)
             << build_corpus_lex_position_joins(
                    without(plan_corpus_positions(plan.query_components, lastWildcard)))
             << build_lexicon_joins(
                    without(plan_sequential_query(plan.query_components).non_wildcard_positions));
    }
    const QString conditions = and_joined_conditions(where);
    // R0.rowid is selected whatever START is, so a hit is always its first token's row.
    out.sql = QStringLiteral("SELECT R0.rowid FROM ") + from.join(QLatin1Char(' '));
    if (!conditions.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + conditions;
    return out;
}

bool collectHits(SqliteDb &db, const BoundSql &bound, int q, std::vector<Hit> &hits)
{
    Result<Statement> statement = db.prepare(bound.sql);
    if (!statement)
        return false;
    statement->bindAll(bound.values);
    for (;;) {
        const Statement::Step step = statement->step();
        if (step == Statement::Step::Done)
            return true;
        if (step == Statement::Step::Error)
            return false;
        // Hits are appended to HITS without clearing it, so duplicates stay; on an error the hits
        // read so far also stay.
        hits.push_back({statement->int64(0), q});
    }
}

Status SpacedTexts::prepare()
{
    Result<Statement> test = m_db.prepare(QStringLiteral("SELECT REGEXP('^ +$', ?)"));
    if (!test)
        return test.error();
    m_test = std::move(*test);
    return Status();
}

Result<bool> SpacedTexts::spaced(int key)
{
    // A NULL text (-1) is not spaces, and no query is run for it.
    if (key < 0)
        return false;
    // keyOf pushes one entry per new key, so m_spaced always has an entry for every key it gave
    // out.
    int8_t &judged = m_spaced[size_t(key)];
    if (judged < 0) {
        // Resetting before the bind and again after the step leaves the statement holding no open
        // read.
        m_test.reset();
        m_test.bind(1, m_keys.texts()[size_t(key)]);
        if (m_test.step() != Statement::Step::Row)
            return makeError(m_db.errorMessage());
        judged = m_test.int64(0) != 0 ? 1 : 0;
        m_test.reset();
    }
    return judged == 1;
}

// Nothing is prepared here; prepare must succeed before any read.
RowReader::RowReader(SqliteDb &db, QString valueSql, bool spaces, bool statementRead)
    : m_db(db), m_valueSql(std::move(valueSql)), m_spaces(spaces), m_statementRead(statementRead),
      m_ws(db)
{
}

RowReader::~RowReader()
{
    // The range statement is finalized first because it calls the row function; only then is the
    // function unregistered, with null callbacks.
    m_range = Statement();
    if (m_registered)
        sqlite3_create_function_v2(m_db.handle(), kVisitFunction, m_spaces ? 6 : 5, SQLITE_UTF8,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
}

Status RowReader::prepare()
{
    const QString ws = m_spaces ? QStringLiteral(", type_ws") : QString();
    QString range;
    if (m_statementRead) {
        range = QStringLiteral("SELECT rowid, doc_id, doc_lex_token_id, id, type_id%1 FROM corpus "
                               "WHERE rowid BETWEEN ? AND ? ORDER BY rowid")
                    .arg(ws);
    } else {
        // SQLITE_DIRECTONLY keeps the function out of schema objects such as triggers and views;
        // the user data is this reader.
        if (sqlite3_create_function_v2(m_db.handle(), kVisitFunction, m_spaces ? 6 : 5,
                                       SQLITE_UTF8 | SQLITE_DIRECTONLY, this, &RowVisitor::call,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            return makeError(m_db.errorMessage());
        m_registered = true;
        // The COUNT wraps the function so that one step of the statement visits every row in the
        // range.
        range = QStringLiteral("SELECT COUNT(%1(rowid, doc_id, doc_lex_token_id, id, type_id%2)) "
                               "FROM corpus WHERE rowid BETWEEN ? AND ?")
                    .arg(QLatin1String(kVisitFunction), ws);
    }
    Result<Statement> rangeStatement = m_db.prepare(range);
    if (!rangeStatement)
        return rangeStatement.error();
    Result<Statement> point =
        m_db.prepare(QStringLiteral("SELECT rowid, doc_id, doc_lex_token_id, id, type_id%1 FROM "
                                    "corpus WHERE doc_id = ? AND doc_lex_token_id = ?")
                         .arg(ws));
    if (!point)
        return point.error();
    Result<Statement> valueOf =
        m_db.prepare(QStringLiteral("SELECT %1 FROM corpus WHERE rowid = ?").arg(m_valueSql));
    if (!valueOf)
        return valueOf.error();
    // The members are assigned only after all three statements prepared, so a failure leaves the
    // earlier ones in place.
    m_range = std::move(*rangeStatement);
    m_point = std::move(*point);
    m_valueOf = std::move(*valueOf);
    if (m_spaces) {
        const Status spaced = m_ws.prepare();
        if (!spaced)
            return spaced;
    }
    return Status();
}

// Evaluates VALUESQL on one row: NULL gives -1, and a text gets its key in m_texts. Every return
// path resets the statement first.
Result<int> RowReader::keyOfRowid(int64_t rowid)
{
    m_valueOf.reset();
    m_valueOf.bind(1, rowid);
    if (m_valueOf.step() != Statement::Step::Row)
        return makeError(m_db.errorMessage());
    sqlite3_stmt *h = m_valueOf.handle();
    if (sqlite3_column_type(h, 0) == SQLITE_NULL) {
        m_valueOf.reset();
        return -1;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(h, 0));
    const int key = m_texts.keyOf(text, sqlite3_column_bytes(h, 0));
    m_valueOf.reset();
    return key;
}

Result<int> RowReader::keyOfTypeId(int64_t typeId, int64_t rowid)
{
    // A token's value is that of its lexicon entry (type_id): it is read once
    // per type_id; a row without one is read on its own.
    if (typeId < 0 || typeId >= kDenseTypeIds)
        return keyOfRowid(rowid);
    // Grows the cache to typeId + 1 entries, the new ones kUnknown.
    if (size_t(typeId) >= m_byTypeId.size())
        m_byTypeId.resize(size_t(typeId) + 1, kUnknown);
    // Only successful reads are cached; a NULL value is cached as -1, so it is not read again
    // either.
    if (m_byTypeId[size_t(typeId)] == kUnknown) {
        Result<int> key = keyOfRowid(rowid);
        if (!key)
            return key;
        m_byTypeId[size_t(typeId)] = *key;
    }
    return m_byTypeId[size_t(typeId)];
}

// m_typeIds and m_wsKeys run parallel to m_rows; each row from FROM on gets its key and, with
// SPACES, its spaced flag.
Status RowReader::finishRows(size_t from)
{
    for (size_t i = from; i < m_rows.size(); ++i) {
        Result<int> key = keyOfTypeId(m_typeIds[i], m_rows[i].rowid);
        if (!key)
            return key.error();
        m_rows[i].key = *key;
        if (m_spaces) {
            Result<bool> spaced = m_ws.spaced(m_wsKeys[i]);
            if (!spaced)
                return spaced.error();
            m_rows[i].spaced = *spaced;
        }
    }
    return Status();
}

// Reads the rows with rowid FROM to TO inclusive, replacing everything the last read held.
Status RowReader::readRange(int64_t from, int64_t to)
{
    m_rows.clear();
    m_typeIds.clear();
    m_wsKeys.clear();
    m_range.reset();
    m_range.bind(1, from).bind(2, to);
    if (m_statementRead) {
        sqlite3_stmt *h = m_range.handle();
        for (;;) {
            const Statement::Step step = m_range.step();
            if (step == Statement::Step::Done)
                break;
            if (step == Statement::Step::Error)
                return makeError(m_db.errorMessage());
            Row r;
            r.rowid = sqlite3_column_int64(h, 0);
            r.doc = sqlite3_column_int64(h, 1);
            r.position = sqlite3_column_type(h, 2) == SQLITE_NULL ? Row::kNoPosition
                                                                  : sqlite3_column_int64(h, 2);
            r.id = sqlite3_column_int64(h, 3);
            m_rows.push_back(r);
            m_typeIds.push_back(
                sqlite3_column_type(h, 4) == SQLITE_NULL ? -1 : sqlite3_column_int64(h, 4));
            // Without SPACES m_wsKeys stays empty, so only finishRows' SPACES branch indexes it.
            if (m_spaces)
                m_wsKeys.push_back(
                    m_ws.keyOf(reinterpret_cast<const char *>(sqlite3_column_text(h, 5)),
                               sqlite3_column_bytes(h, 5)));
        }
    } else {
        // The single step yields the COUNT row; by then the function has already visited every
        // row.
        if (m_range.step() != Statement::Step::Row)
            return makeError(m_db.errorMessage());
        // A range of the rowid table is visited in rowid order; should it ever
        // not be, the rows are put in order here.
        if (!std::is_sorted(m_rows.begin(), m_rows.end(),
                            [](const Row &a, const Row &b) { return a.rowid < b.rowid; })) {
            std::vector<size_t> order(m_rows.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::sort(order.begin(), order.end(),
                      [&](size_t a, size_t b) { return m_rows[a].rowid < m_rows[b].rowid; });
            std::vector<Row> rows(m_rows.size());
            std::vector<int64_t> typeIds(m_rows.size());
            // wsKeys is sized from m_wsKeys, so it is empty without SPACES and the parallel
            // vectors stay aligned.
            std::vector<int> wsKeys(m_wsKeys.size());
            for (size_t i = 0; i < order.size(); ++i) {
                rows[i] = m_rows[order[i]];
                typeIds[i] = m_typeIds[order[i]];
                if (m_spaces)
                    wsKeys[i] = m_wsKeys[order[i]];
            }
            m_rows.swap(rows);
            m_typeIds.swap(typeIds);
            m_wsKeys.swap(wsKeys);
        }
    }
    // The range read is ended before finishRows runs the value and REGEXP statements on the same
    // connection.
    m_range.reset();
    return finishRows(0);
}

Status RowReader::forEachHit(std::vector<Hit> hits, int minOffset, int maxOffset,
                             const std::function<Status(const Hit &, const Token &, size_t)> &visit,
                             const std::function<bool()> &stop)
{
    // Sorting by rowid puts neighbouring hits, and duplicates, next to each other so that they can
    // share a read.
    std::sort(hits.begin(), hits.end(),
              [](const Hit &a, const Hit &b) { return a.rowid < b.rowid; });
    // Rows read before the hit: the deepest negative offset plus slack, so minOffset -3 reads 5
    // rows before it.
    const int64_t before = minOffset < 0 ? -int64_t(minOffset) + kSlack : 0;
    // The last row needed reaches the hit's own q-1 tokens or maxOffset, whichever is further,
    // with slack only past the tokens. Example: rowid 100 and q 2 give 100+4+2 = 106 with
    // maxOffset 4, and 101 with maxOffset 0.
    const auto lastRow = [&](const Hit &h) {
        const int64_t last = std::max<int64_t>(h.q - 1, maxOffset);
        return h.rowid + last + (maxOffset > h.q - 1 ? kSlack : 0);
    };
    size_t first = 0;
    while (first < hits.size()) {
        if (stop())
            return makeError(QStringLiteral("stopped"));
        const int64_t from = hits[first].rowid - before;
        int64_t to = lastRow(hits[first]);
        size_t last = first + 1;
        // A hit joins the group while its first row is within kGap of the group's end and the span
        // is below kMaxRangeRows. Example: with before 0 and a group ending at 101, a hit at 103
        // starts a new read, since 103 > 102.
        while (last < hits.size() && hits[last].rowid - before <= to + kGap &&
               to - from < kMaxRangeRows) {
            to = std::max(to, lastRow(hits[last]));
            ++last;
        }
        // rows() holds this group's read only while its hits are visited; the next group's read
        // replaces it.
        Status s = readRange(from, to);
        // The loop stops at the first failed read or failed visit, and that status is returned.
        for (size_t h = first; s && h < last; ++h) {
            const auto at =
                std::lower_bound(m_rows.begin(), m_rows.end(), hits[h].rowid,
                                 [](const Row &r, int64_t rowid) { return r.rowid < rowid; });
            // A hit whose row was not read, or is blank, is skipped without a visit.
            if (at == m_rows.end() || at->rowid != hits[h].rowid ||
                at->position == Row::kNoPosition)
                continue;
            s = visit(hits[h], Token{at->doc, at->position, hits[h].q},
                      size_t(at - m_rows.begin()));
        }
        if (!s)
            return s;
        first = last;
    }
    return Status();
}

// The fast path uses only the rows read. It steps back from INDEX for negative offsets and forward
// from it for the others, skips blank rows, and needs consecutive positions within one document.
// It gives false when the layout breaks or the read ends before the last offset is reached.
bool RowReader::walk(const Token &token, size_t index, int first, int last, std::vector<Row> &out)
{
    out.clear();
    if (first < 0) {
        m_before.clear();
        // Going back, only offsets from FIRST up to min(LAST, -1) are kept, so a range lying
        // wholly before the token keeps no row past LAST.
        const int lastBefore = std::min(last, -1);
        int64_t want = token.position - 1;
        bool whole = false;
        for (ptrdiff_t j = ptrdiff_t(index) - 1; j >= 0; --j) {
            const Row &r = m_rows[size_t(j)];
            if (r.doc != token.doc)
                return false;
            if (r.position == Row::kNoPosition)
                continue;
            if (r.position != want)
                return false;
            const int64_t offset = want - token.position;
            if (offset <= lastBefore)
                m_before.push_back(r);
            if (offset == first) {
                whole = true;
                break;
            }
            --want;
        }
        if (!whole)
            return false;
        // The backward rows were gathered nearest first, so they are reversed to ascend. Example:
        // FIRST -2 and LAST 1 gather -1, -2, reversed to -2, -1, then 0 and 1 going forward.
        out.assign(m_before.rbegin(), m_before.rend());
    }
    if (last >= 0) {
        // The forward walk starts at the token's own row, offset 0, and keeps offsets from
        // max(FIRST, 0) on.
        const int firstAfter = std::max(first, 0);
        int64_t want = token.position;
        bool whole = false;
        for (size_t j = index; j < m_rows.size(); ++j) {
            const Row &r = m_rows[j];
            if (r.doc != token.doc)
                return false;
            if (r.position == Row::kNoPosition)
                continue;
            if (r.position != want)
                return false;
            const int64_t offset = want - token.position;
            if (offset >= firstAfter)
                out.push_back(r);
            if (offset == last) {
                whole = true;
                break;
            }
            ++want;
        }
        if (!whole)
            return false;
    }
    return true;
}

// Finds a row by document and position plus offset with the point statement; no row gives false,
// and only the first matching row is read.
Result<bool> RowReader::lookUp(const Token &token, int offset, Row &out)
{
    m_point.reset();
    m_point.bind(1, token.doc).bind(2, token.position + offset);
    const Statement::Step step = m_point.step();
    if (step == Statement::Step::Error)
        return makeError(m_db.errorMessage());
    if (step == Statement::Step::Done) {
        m_point.reset();
        return false;
    }
    sqlite3_stmt *h = m_point.handle();
    out.rowid = sqlite3_column_int64(h, 0);
    out.doc = sqlite3_column_int64(h, 1);
    // The position is read without a NULL check, because the lookup matched it by equality.
    out.position = sqlite3_column_int64(h, 2);
    out.id = sqlite3_column_int64(h, 3);
    const int64_t typeId =
        sqlite3_column_type(h, 4) == SQLITE_NULL ? -1 : sqlite3_column_int64(h, 4);
    int ws = -1;
    if (m_spaces)
        ws = m_ws.keyOf(reinterpret_cast<const char *>(sqlite3_column_text(h, 5)),
                        sqlite3_column_bytes(h, 5));
    // The point read is ended before keyOfTypeId and spaced run their own statements.
    m_point.reset();
    Result<int> key = keyOfTypeId(typeId, out.rowid);
    if (!key)
        return key.error();
    out.key = *key;
    if (m_spaces) {
        Result<bool> spaced = m_ws.spaced(ws);
        if (!spaced)
            return spaced.error();
        out.spaced = *spaced;
    }
    return true;
}

Result<bool> RowReader::rowsAt(const Token &token, size_t index, int first, int last,
                               std::vector<Row> &out)
{
    // When the rows read are not laid out consecutively, the rows are looked up one offset at a
    // time, so the result does not depend on the layout.
    if (walk(token, index, first, last, out))
        return true;
    out.clear();
    for (int offset = first; offset <= last; ++offset) {
        Row r;
        Result<bool> found = lookUp(token, offset, r);
        // The first missing offset ends the lookup with false, and an error is passed on; m_rows
        // is never changed here.
        if (!found || !*found)
            return found;
        out.push_back(r);
    }
    return true;
}

} // namespace lexrows
} // namespace lexmera
